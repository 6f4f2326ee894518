// SPDX-License-Identifier: MIT
// The driver of bench/instruction_gate.py: reads or writes one of the
// benchmark's texts inside a function of its own, which the gate has callgrind
// count alone, and prints how many values that was.
//
// usage: instruction_counts read|write|floor SHAPE SIZE
// ("floor": the same list built from values split beforehand, for comparison)
#include <DnsArray.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "texts.h"

// Counted: the constructor from text, building every element.
extern "C" __attribute__((noinline)) void dnsarray_counted_read(const char* text, DnsArray* out) {
    *out = DnsArray(text);
}

// Counted: the written form of the whole array.
extern "C" __attribute__((noinline)) void dnsarray_counted_write(const DnsArray* array, std::string* out) {
    *out = array->toString();
}

// Counted: the allocation floor of the benchmark, building the same list.
extern "C" __attribute__((noinline)) void dnsarray_counted_floor(const std::vector<std::string>* values,
                                                                 std::list<std::string>* out) {
    for (const std::string& value : *values) {
        out->emplace_back(value.data(), value.size());
    }
}

int main(int argc, char** argv) {
    const std::string operation = argc == 4 ? argv[1] : "";
    if (operation != "read" && operation != "write" && operation != "floor") {
        std::fprintf(stderr, "usage: %s read|write|floor SHAPE SIZE\n", argv[0]);
        return 2;
    }
    const std::string text = bench_texts::make(argv[2], std::strtoul(argv[3], nullptr, 10));
    DnsArray array;
    if (operation == "read") {
        dnsarray_counted_read(text.c_str(), &array);
    } else if (operation == "floor") {
        array = DnsArray(text.c_str());
        const std::vector<std::string> values(array.begin(), array.end());
        std::list<std::string> list;
        dnsarray_counted_floor(&values, &list);
        if (list.size() != values.size()) {
            return 1;
        }
    } else {
        array = DnsArray(text.c_str());
        std::string written;
        dnsarray_counted_write(&array, &written);
        if (written.empty()) {
            return 1;
        }
    }
    std::printf("%zu\n", array.size());
    return 0;
}
