// SPDX-License-Identifier: MIT
// The driver of bench/instruction_gate.py: reads or writes one of the
// benchmark's texts inside a function of its own, which the gate has callgrind
// count alone, and prints how many values that was.
//
// usage: instruction_counts read|write SHAPE SIZE
#include <DnsArray.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "texts.h"

// Counted: the constructor from text, building every element.
extern "C" __attribute__((noinline)) void dnsarray_counted_read(const char* text, DnsArray* out) {
    *out = DnsArray(text);
}

// Counted: the written form of the whole array.
extern "C" __attribute__((noinline)) void dnsarray_counted_write(const DnsArray* array, std::string* out) {
    *out = array->toString();
}

int main(int argc, char** argv) {
    if (argc != 4 || (std::strcmp(argv[1], "read") != 0 && std::strcmp(argv[1], "write") != 0)) {
        std::fprintf(stderr, "usage: %s read|write SHAPE SIZE\n", argv[0]);
        return 2;
    }
    const std::string text = bench_texts::make(argv[2], std::strtoul(argv[3], nullptr, 10));
    DnsArray array;
    if (std::strcmp(argv[1], "read") == 0) {
        dnsarray_counted_read(text.c_str(), &array);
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
