// SPDX-License-Identifier: MIT
// Reading under rules beside the text form's own reader, on the same texts:
// "typical" (addresses and host names on one line, as the other rows read) and
// "config" (the same values a line each, indented by tabs, with a comment every
// few lines, as configuration files hold them), and "findings" (the values a
// line each, each followed by an empty one: a finding a value).
#include <DnsArray.h>
#include <benchmark/benchmark.h>
#include <dnsarray/c.h>

#include <cstddef>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "counting_alloc.h"
#include "texts.h"

namespace {

std::string makeText(const std::string& shape, std::size_t size) {
    std::string text = shape == "config" ? "options {\n\tlisten-on {\n" : "{ ";
    for (unsigned i = 0; text.size() < size - 4; ++i) {
        if (shape == "config") {
            if (i % 8 == 0) {
                text += "\t\t# server group " + std::to_string(i / 8) + "\n";
            }
            text += "\t\t" + bench_texts::typicalValue(i) + ";" + (i % 5 == 0 ? " // primary\n" : "\n");
        } else if (shape == "findings") {
            text += bench_texts::typicalValue(i) + ";;\n";
        } else {
            text += bench_texts::typicalValue(i) + "; ";
        }
    }
    return text + (shape == "config" ? "\t};\n};\n" : "}");
}

const std::string& text(const std::string& shape, std::size_t size) {
    static std::map<std::pair<std::string, std::size_t>, std::string> cache;
    std::string& in = cache[{shape, size}];
    if (in.empty()) {
        in = makeText(shape, size);
    }
    return in;
}

// Rates, and allocations per read: a read under rules should make those of
// the values alone, as the text form's reader does.
template <typename Op>
void measure(benchmark::State& state, const std::string& in, Op op) {
    const std::size_t allocationsBefore = counting_alloc::allocations();
    for (auto _ : state) {
        op();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.size()));
    state.counters["allocs"] = static_cast<double>(counting_alloc::allocations() - allocationsBefore) /
                               static_cast<double>(state.iterations());
}

using Body = void (*)(benchmark::State&, const std::string&);

const std::pair<const char*, Body> kRows[] = {
    // The text form's reader: the yardstick.
    {"rules_ctor",
     [](benchmark::State& state, const std::string& in) {
         measure(state, in, [&] {
             DnsArray array(in.c_str());
             benchmark::DoNotOptimize(array);
         });
     }},
    {"rules_read",
     [](benchmark::State& state, const std::string& in) {
         const DnsArray::ReadRules rules = DnsArray::ReadRules::configuration();
         measure(state, in, [&] {
             DnsArray array;
             array.read(in, rules);
             benchmark::DoNotOptimize(array);
         });
     }},
    {"rules_checked",
     [](benchmark::State& state, const std::string& in) {
         const DnsArray::ReadRules rules = DnsArray::ReadRules::configuration();
         measure(state, in, [&] {
             DnsArray array;
             benchmark::DoNotOptimize(array.readChecked(in, rules));
             benchmark::DoNotOptimize(array);
         });
     }},
    // The C interface's checked read, its block of findings freed: what a binding calls.
    {"rules_checked_c",
     [](benchmark::State& state, const std::string& in) {
         const dnsarray_rules rules{DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
         measure(state, in, [&] {
             dnsarray* a = dnsarray_new();
             dnsarray_finding* found = nullptr;
             std::size_t count = 0;
             benchmark::DoNotOptimize(dnsarray_read_checked(a, in.data(), in.size(), &rules, &found, &count));
             std::free(found);
             dnsarray_free(a);
         });
     }},
    // As the command reads: every white space dropped, no comments, 64 KiB pieces.
    {"rules_reader",
     [](benchmark::State& state, const std::string& in) {
         DnsArray::ReadRules rules;
         rules.whiteSpace = DnsArray::WhiteSpace::ascii;
         measure(state, in, [&] {
             DnsArray array;
             DnsArray::Reader reader(rules);
             constexpr std::size_t kPiece = 64 * 1024;
             for (std::size_t at = 0; at < in.size(); at += kPiece) {
                 reader.feed(array, in.data() + at, in.size() - at < kPiece ? in.size() - at : kPiece);
             }
             reader.finish(array);
             benchmark::DoNotOptimize(array);
         });
     }},
};

const bool kRegistered = [] {
    for (const char* shape : {"typical", "config", "findings"}) {
        for (const std::size_t size : {std::size_t{64} * 1024, std::size_t{1024} * 1024}) {
            for (const auto& row : kRows) {
                const Body body = row.second;
                benchmark::RegisterBenchmark(
                    (std::string(row.first) + "/" + shape + "/" + std::to_string(size)).c_str(),
                    [body, shape, size](benchmark::State& state) { body(state, text(shape, size)); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

}  // namespace
