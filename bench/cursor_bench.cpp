// SPDX-License-Identifier: MIT
// Walking every value: the C cursor beside the C++ iterator, over arrays built
// alike from the same values, so that both chase nodes laid out the same way.
// Each step reads the value's length and first byte, as a binding copying the
// value out would.
#include <DnsArray.h>
#include <benchmark/benchmark.h>
#include <dnsarray/c.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

namespace {

std::string value(std::size_t i) {
    switch (i % 3) {
        case 0:
            return "192.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256);
        case 1:
            return "2001:db8::" + std::to_string(i % 65536);
        default:
            return "ns" + std::to_string(i) + ".example.net";
    }
}

struct Arrays {
    DnsArray cxx;
    std::unique_ptr<dnsarray, void (*)(dnsarray*)> c{dnsarray_new(), dnsarray_free};
};

// Built once per count, the two interleaved, so that neither gets the
// allocator's fresher memory.
const Arrays& arrays(std::size_t count) {
    static std::map<std::size_t, Arrays> made;
    auto found = made.find(count);
    if (found == made.end()) {
        found = made.emplace(std::piecewise_construct, std::forward_as_tuple(count), std::forward_as_tuple())
                    .first;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string v = value(i);
            found->second.cxx.add(v);
            dnsarray_add(found->second.c.get(), v.data(), v.size());
        }
    }
    return found->second;
}

void iteratorWalk(benchmark::State& state) {
    const DnsArray& array = arrays(static_cast<std::size_t>(state.range(0))).cxx;
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const std::string& v : array) {
            sum += v.size() + static_cast<unsigned char>(v[0]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}

void cursorWalk(benchmark::State& state) {
    const dnsarray* array = arrays(static_cast<std::size_t>(state.range(0))).c.get();
    for (auto _ : state) {
        std::size_t sum = 0;
        dnsarray_cursor cursor;
        const char* v;
        std::size_t length;
        for (dnsarray_cursor_init(&cursor, array); dnsarray_cursor_next(&cursor, &v, &length);) {
            sum += length + static_cast<unsigned char>(v[0]);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}

}  // namespace

BENCHMARK(iteratorWalk)->Name("walk_iterator")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(cursorWalk)->Name("walk_cursor")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
