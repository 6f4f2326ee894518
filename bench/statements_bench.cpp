// SPDX-License-Identifier: MIT
// Reading one list by path from a whole file of statements, beside reading the
// same bytes as one list under the configuration rules (the goal: within
// 1.5x), listing every list's path, and reading every list at once.
#include <DnsArray.h>
#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

#include "counting_alloc.h"
#include "texts.h"

namespace {

// A named.conf of many statements with lists: an options block, then zones
// (one with a class, every fourth reverse and classless) and ACLs, with
// comments of every kind, tabs and elements of several words.
std::string makeFile(std::size_t size) {
    std::string text =
        "// generated\noptions {\n\tdirectory \"/var/cache/named\";\n"
        "\tallow-query { trusted; localhost; };\n\tforwarders { 192.0.2.53 port 53; 198.51.100.53; };\n};\n";
    for (std::size_t i = 0; text.size() < size; ++i) {
        const std::string n = std::to_string(i);
        text += i % 4 == 3 ? "zone \"" + n + "/26.2.0.192.in-addr.arpa\" IN {\n"
                           : "zone \"z" + n + ".example\" {\n";
        text += "\ttype primary;\n\tfile \"/etc/named/db." + n + "\";\n";
        text +=
            "\tallow-transfer { key \"xfr-key\"; " + bench_texts::typicalValue(i) + "; };  # secondaries\n";
        text += "\talso-notify { " + bench_texts::typicalValue(i + 1) + " port 53; /* lab */ " +
                bench_texts::typicalValue(i + 2) + "; };\n};\n";
        if (i % 8 == 0) {
            text += "acl \"a" + n + "\" {\n\t192.0.2.0/24;\t// office\n\t!192.0.2.66;\n\tlocalhost;\n};\n";
        }
    }
    return text + "zone \"last.example\" { allow-transfer { key \"xfr-key\"; 192.0.2.2; }; };\n";
}

const std::string& file() {
    static const std::string text = makeFile(std::size_t{4} << 20);
    return text;
}

template <typename Op>
void measure(benchmark::State& state, Op op) {
    const std::size_t allocationsBefore = counting_alloc::allocations();
    for (auto _ : state) {
        op();
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file().size()));
    state.counters["allocs"] = static_cast<double>(counting_alloc::allocations() - allocationsBefore) /
                               static_cast<double>(state.iterations());
}

// The yardstick: the same bytes read as one list.
void statementsConfigurationRead(benchmark::State& state) {
    const DnsArray::ReadRules rules = DnsArray::ReadRules::configuration();
    measure(state, [&] {
        DnsArray array;
        array.read(file(), rules);
        benchmark::DoNotOptimize(array);
    });
}

// The last zone's allow-transfer: the whole file is read either way.
void statementsReadList(benchmark::State& state) {
    const std::string path = "zone last.example allow-transfer";
    measure(state, [&] {
        DnsArray array;
        benchmark::DoNotOptimize(array.readList(file(), path));
        benchmark::DoNotOptimize(array);
    });
}

void statementsListPaths(benchmark::State& state) {
    measure(state, [&] { benchmark::DoNotOptimize(DnsArray::listPaths(file())); });
}

// Every value of every list, in one read (the goal: within 1.5x of one list by path).
void statementsReadEveryList(benchmark::State& state) {
    measure(state, [&] { benchmark::DoNotOptimize(DnsArray::readLists(file(), "**")); });
}

// The same, handed out list by list as views (the goal: within 1.5x of one list by path).
void statementsVisitEveryList(benchmark::State& state) {
    std::size_t values = 0;
    measure(state, [&] {
        DnsArray::visitLists(file(), "**", [&](const DnsArray::ListView& l) {
            values += l.size;
            return true;
        });
    });
    benchmark::DoNotOptimize(values);
}

// Every value counted, the paths' `#N` left out (one read, as `--at '**' --count` reads).
void statementsVisitEveryListUnnumbered(benchmark::State& state) {
    std::size_t values = 0;
    measure(state, [&] {
        DnsArray::visitLists(
            file().data(), file().size(), "**", 2,
            [](void* context, const DnsArray::ListView& l) {
                *static_cast<std::size_t*>(context) += l.size;
                return true;
            },
            &values, DnsArray::StatementRules(), false);
    });
    benchmark::DoNotOptimize(values);
}

// listPaths' lists handed out one at a time, as `--paths` lists them.
void statementsVisitBlocks(benchmark::State& state) {
    std::size_t lists = 0;
    measure(state, [&] {
        DnsArray::visitBlocks(
            file().data(), file().size(), nullptr, 0, false,
            [](void* context, const DnsArray::StatementBlock&) {
                ++*static_cast<std::size_t*>(context);
                return true;
            },
            &lists, DnsArray::StatementRules());
    });
    benchmark::DoNotOptimize(lists);
}

BENCHMARK(statementsConfigurationRead)
    ->Name("statements_configuration_read/4MiB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(statementsReadList)->Name("statements_read_list/4MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(statementsListPaths)->Name("statements_list_paths/4MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(statementsReadEveryList)->Name("statements_read_lists_all/4MiB")->Unit(benchmark::kMillisecond);

BENCHMARK(statementsVisitEveryList)->Name("statements_visit_lists_all/4MiB")->Unit(benchmark::kMillisecond);
BENCHMARK(statementsVisitEveryListUnnumbered)
    ->Name("statements_visit_lists_unnumbered/4MiB")
    ->Unit(benchmark::kMillisecond);
BENCHMARK(statementsVisitBlocks)->Name("statements_visit_blocks/4MiB")->Unit(benchmark::kMillisecond);

}  // namespace
