// SPDX-License-Identifier: MIT
// Every operation beside what it cannot beat (the cost of building the same
// list, generically and with the cheapest construction; classifying the text;
// one scan of it) and what a user would write instead, on the same
// deterministic inputs. A counting allocator reports allocations per operation.
#include <DnsArray.h>
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <map>
#include <new>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "Classify.h"
#include "counting_alloc.h"
#include "reference.h"
#include "texts.h"

namespace {

using List = std::list<std::string>;

// The longest string that allocates nothing.
constexpr std::size_t kFixed = 15;

// Inputs are made once per (shape, size): 8 MiB texts are not cheap to build.
// Read-only operations and their counterparts share `array`, so that both walk
// the same nodes in the same places in memory.
struct Input {
    std::string text;
    std::vector<std::string> values;  // what the reader makes of the text
    DnsArray array;
    // The values again, back to back and followed by kFixed spare bytes, for
    // the floor that builds short strings with a constant length.
    std::string packed;
    std::vector<std::pair<std::size_t, std::size_t>> places;  // offset and length in `packed`
};

Input& input(const std::string& shape, std::size_t size) {
    static std::map<std::pair<std::string, std::size_t>, Input> cache;
    Input& in = cache[{shape, size}];
    if (in.text.empty()) {
        in.text = bench_texts::make(shape, size);
        in.array = DnsArray(in.text.c_str());
        in.values.assign(in.array.begin(), in.array.end());
        for (const std::string& value : in.values) {
            in.places.emplace_back(in.packed.size(), value.size());
            in.packed += value;
        }
        in.packed.append(kFixed, '\0');
    }
    return in;
}

// Reports rates and per-operation allocations for `op`, run once an iteration.
template <typename Op>
void measure(benchmark::State& state, Input& in, Op op) {
    const std::size_t allocationsBefore = counting_alloc::allocations();
    const std::size_t bytesBefore = counting_alloc::bytes();
    for (auto _ : state) {
        op();
    }
    const auto iterations = static_cast<double>(state.iterations());
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.text.size()));
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * in.values.size()));
    state.counters["allocs"] =
        static_cast<double>(counting_alloc::allocations() - allocationsBefore) / iterations;
    state.counters["alloc_bytes"] = static_cast<double>(counting_alloc::bytes() - bytesBefore) / iterations;
}

// What a user would write with the standard library alone.
List plainRead(const std::string& text) {
    std::string kept = text;
    kept.erase(std::remove_if(kept.begin(), kept.end(), reference::isDropped), kept.end());
    std::istringstream stream(kept);
    List list;
    std::string piece;
    while (std::getline(stream, piece, ';')) {
        if (!piece.empty()) {
            list.push_back(piece);
        }
    }
    return list;
}

std::string plainJoin(DnsArray::iterator first, DnsArray::iterator last) {
    std::size_t length = 3;
    for (auto it = first; it != last; ++it) {
        length += it->size() + 2;
    }
    std::string text;
    text.reserve(length);
    text += "{ ";
    for (auto it = first; it != last; ++it) {
        const std::string& value = *it;
        text += value;
        text += "; ";
    }
    text += '}';
    return text;
}

char** plainExport(DnsArray::iterator first, DnsArray::iterator last, std::size_t count) {
    auto** block = static_cast<char**>(std::malloc(count * sizeof(char*)));
    std::size_t i = 0;
    for (auto it = first; it != last; ++it) {
        block[i++] = ::strdup(it->c_str());
    }
    return block;
}

void release(char** block, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) {
        std::free(block[i]);
    }
    std::free(block);
}

// The cheapest standard construction of a short string: a constant length,
// copied in two moves, then shortened. flatten keeps that inlined.
__attribute__((flatten)) void appendFixed(List& list, const char* from, std::size_t length) {
    list.emplace_back(from, kFixed).erase(length);
}

// The bodies, each named as it is registered.

void readCtor(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        DnsArray array(in.text.c_str());
        benchmark::DoNotOptimize(array);
    });
}

void readSplit(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        DnsArray array;
        array.splitArrayStr(in.text);
        benchmark::DoNotOptimize(array);
    });
}

// The view reader counting, and writing each value out to a buffer, a line
// each: what a consumer that needs no list does.
void viewsCount(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        std::size_t count = DnsArray::Views::count(in.text.data(), in.text.size());
        benchmark::DoNotOptimize(count);
    });
}

void viewsWrite(benchmark::State& state, Input& in) {
    std::vector<char> out(2 * in.text.size() + 1);
    measure(state, in, [&] {
        DnsArray::Views views(in.text.data(), in.text.size());
        char* to = out.data();
        for (DnsArray::View v : views) {
            std::memcpy(to, v.data, v.size);
            to += v.size;
            *to++ = '\n';
        }
        benchmark::DoNotOptimize(to);
        benchmark::ClobberMemory();
    });
}

void floorBuild(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        List list;
        for (const std::string& value : in.values) {
            list.emplace_back(value.data(), value.size());
        }
        benchmark::DoNotOptimize(list);
    });
}

void floorCheap(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        List list;
        const char* const packed = in.packed.data();
        for (const auto& place : in.places) {
            if (place.second <= kFixed) {
                appendFixed(list, packed + place.first, place.second);
            } else {
                list.emplace_back(packed + place.first, place.second);
            }
        }
        benchmark::DoNotOptimize(list);
    });
}

// What the reader does before it builds anything: classify each block and
// find the value ends in it.
void floorClassify(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        const char* const text = in.text.data();
        const std::size_t length = in.text.size();
        std::size_t count = 0;
        for (std::size_t base = 0; base < length; base += dnsarray_internal::kBlock) {
            const char* block = text + base;
            char tail[dnsarray_internal::kBlock] = {};
            std::uint64_t inText = ~std::uint64_t{0};
            if (length - base < dnsarray_internal::kBlock) {
                std::memcpy(tail, block, length - base);
                block = tail;
                inText = (std::uint64_t{1} << (length - base)) - 1;
            }
            const dnsarray_internal::Classes classes = dnsarray_internal::classify(block);
            const std::uint64_t kept = ~(classes.semicolons | classes.dropped) & inText;
            for (std::uint64_t ends = (~classes.semicolons + kept) & classes.semicolons; ends != 0;
                 ends &= ends - 1) {
                ++count;
            }
        }
        benchmark::DoNotOptimize(count);
    });
}

void floorScan(benchmark::State& state, Input& in) {
    measure(state, in, [&] {
        const char* p = in.text.data();
        const char* const stop = p + in.text.size();
        std::size_t count = 0;
        while ((p = static_cast<const char*>(std::memchr(p, ';', static_cast<std::size_t>(stop - p)))) !=
               nullptr) {
            ++count;
            ++p;
        }
        benchmark::DoNotOptimize(count);
    });
}

void plainReadBody(benchmark::State& state, Input& in) {
    measure(state, in, [&] { benchmark::DoNotOptimize(plainRead(in.text)); });
}

void literalRead(benchmark::State& state, Input& in) {
    measure(state, in, [&] { benchmark::DoNotOptimize(reference::read<List>(in.text)); });
}

void writeText(benchmark::State& state, Input& in) {
    measure(state, in, [&] { benchmark::DoNotOptimize(in.array.toString()); });
}

void plainJoinBody(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    measure(state, in, [&] { benchmark::DoNotOptimize(plainJoin(array.begin(), array.end())); });
}

void containsHit(benchmark::State& state, Input& in) {
    const std::string last = in.values.back();
    measure(state, in, [&] { benchmark::DoNotOptimize(in.array.isPresent(last)); });
}

void containsMiss(benchmark::State& state, Input& in) {
    measure(state, in, [&] { benchmark::DoNotOptimize(in.array.isPresent("absent.example")); });
}

void plainFindHit(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    const std::string last = in.values.back();
    measure(state, in, [&] { benchmark::DoNotOptimize(std::find(array.begin(), array.end(), last)); });
}

void plainFindMiss(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    const std::string absent = "absent.example";
    measure(state, in, [&] { benchmark::DoNotOptimize(std::find(array.begin(), array.end(), absent)); });
}

void removeLast(benchmark::State& state, Input& in) {
    DnsArray array;
    for (const std::string& value : in.values) {
        array.add(value);
    }
    const std::string last = in.values.back();
    measure(state, in, [&] {
        array.remove(last);  // a full pass that erases the last element,
        array.add(last);     // which is put back for the next round
    });
}

void plainRemove(benchmark::State& state, Input& in) {
    // Built as the array in "remove" is, node by node, so that memory is laid out alike.
    List list;
    for (const std::string& value : in.values) {
        list.push_back(value);
    }
    const std::string last = in.values.back();
    measure(state, in, [&] {
        list.remove(last);
        list.push_back(last);
    });
}

void exportArray(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    measure(state, in, [&] { release(array.toArray(), array.size()); });
}

void plainExportBody(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    const std::size_t count = array.size();
    measure(state, in, [&] { release(plainExport(array.begin(), array.end(), count), count); });
}

void copyArray(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    measure(state, in, [&] {
        DnsArray copied(array);
        benchmark::DoNotOptimize(copied);
    });
}

void plainCopy(benchmark::State& state, Input& in) {
    DnsArray& array = in.array;
    measure(state, in, [&] {
        List copied(array.begin(), array.end());
        benchmark::DoNotOptimize(copied);
    });
}

using Body = void (*)(benchmark::State&, Input&);

const std::pair<const char*, Body> kBenchmarks[] = {
    {"read_ctor", readCtor},
    {"read_split", readSplit},
    {"views_count", viewsCount},
    {"views_write", viewsWrite},
    {"floor_build", floorBuild},
    {"floor_cheap", floorCheap},
    {"floor_classify", floorClassify},
    {"floor_scan", floorScan},
    {"plain_read", plainReadBody},
    {"literal_read", literalRead},
    {"write", writeText},
    {"plain_join", plainJoinBody},
    {"contains_hit", containsHit},
    {"contains_miss", containsMiss},
    {"plain_find_hit", plainFindHit},
    {"plain_find_miss", plainFindMiss},
    {"remove", removeLast},
    {"plain_remove", plainRemove},
    {"export", exportArray},
    {"plain_export", plainExportBody},
    {"copy", copyArray},
    {"plain_copy", plainCopy},
};

constexpr std::size_t KiB = 1024;
constexpr std::size_t MiB = 1024 * KiB;

// Growth cases: each linear operation at a size and at eight times it, beside
// the allocation floor, for bench/growth_check.py to hold the promise of linear
// time. Sizes stay where the list still fits the caches, so that the floor and
// the operations grow alike.
constexpr std::size_t kGrowthSizes[] = {128 * KiB, MiB};

// Values spread among others, `every` apart, all equal to `value`.
DnsArray withMatches(const Input& in, const std::string& value, std::size_t every) {
    DnsArray array;
    std::size_t i = 0;
    for (const std::string& kept : in.values) {
        array.add(i++ % every == 0 ? value : kept);
    }
    return array;
}

const std::pair<const char*, Body> kGrowth[] = {
    {"floor", floorBuild},
    {"read_typical", readCtor},
    {"write", writeText},
    {"contains", containsMiss},
    {"remove",
     [](benchmark::State& state, Input& in) {
         const DnsArray source = withMatches(in, "x", 2);
         for (auto _ : state) {
             state.PauseTiming();
             DnsArray array = source;
             state.ResumeTiming();
             array.remove("x");
             benchmark::DoNotOptimize(array);
             state.PauseTiming();  // the copy's destruction is not the operation's
             array.clear();
             state.ResumeTiming();
         }
     }},
    // The same erasure from the standard list itself: the floor of "remove",
    // which walks and frees memory the allocation floor never touches again,
    // so that a cache cliff between the two sizes is no false alarm.
    {"list_remove",
     [](benchmark::State& state, Input& in) {
         const DnsArray array = withMatches(in, "x", 2);
         const List source(array.begin(), array.end());
         for (auto _ : state) {
             state.PauseTiming();
             List list = source;
             state.ResumeTiming();
             list.remove("x");
             benchmark::DoNotOptimize(list);
             state.PauseTiming();
             list.clear();
             state.ResumeTiming();
         }
     }},
    {"remove_chars",
     [](benchmark::State& state, Input& in) {
         std::string source;
         while (source.size() < in.text.size()) {
             source += "a b c ";
         }
         DnsArray array;
         for (auto _ : state) {
             state.PauseTiming();
             std::string text = source;
             state.ResumeTiming();
             array.removeChars(text, " ");
             benchmark::DoNotOptimize(text);
         }
     }},
};

#ifdef DNSARRAY_TOOL
// The command against the library's own read-and-write of the same text: the
// command also drops white space, streams in blocks and writes to a file.
void toolThroughput(benchmark::State& state, Input& in) {
    char path[] = "/tmp/dnsarray-bench-XXXXXX";
    const int fd = mkstemp(path);
    if (fd < 0 || write(fd, in.text.data(), in.text.size()) != static_cast<ssize_t>(in.text.size())) {
        state.SkipWithError("cannot write the input file");
        return;
    }
    close(fd);
    // posix_spawn, not fork: copying this large process's page tables would
    // cost more than the command itself.
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    char* const argv[] = {const_cast<char*>(DNSARRAY_TOOL), const_cast<char*>("-f"), path, nullptr};
    for (auto _ : state) {
        pid_t pid = 0;
        if (posix_spawn(&pid, DNSARRAY_TOOL, &actions, nullptr, argv, environ) != 0) {
            state.SkipWithError("cannot start the command");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("the command failed");
            break;
        }
    }
    posix_spawn_file_actions_destroy(&actions);
    std::remove(path);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.text.size()));
}

void libraryReadWrite(benchmark::State& state, Input& in) {
    std::FILE* out = std::fopen("/dev/null", "w");
    for (auto _ : state) {
        const DnsArray array(in.text.c_str());
        const std::string text = array.toString();
        std::fwrite(text.data(), 1, text.size(), out);
    }
    std::fclose(out);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * in.text.size()));
}
#endif

}  // namespace

int main(int argc, char** argv) {
#ifdef DNSARRAY_TOOL
    for (const char* shape : {"typical", "dense", "short", "long"}) {
        for (const std::size_t size : {MiB, 8 * MiB}) {
            const std::string suffix = std::string("/") + shape + "/" + std::to_string(size);
            benchmark::RegisterBenchmark(
                ("tool_command" + suffix).c_str(),
                [shape, size](benchmark::State& state) { toolThroughput(state, input(shape, size)); })
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("tool_library" + suffix).c_str(), [shape,
                                                                             size](benchmark::State& state) {
                libraryReadWrite(state, input(shape, size));
            })->Unit(benchmark::kMillisecond);
        }
    }
#endif
    for (const char* shape : {"typical", "dense", "short", "long"}) {
        for (const std::size_t size : {std::size_t{64}, KiB, 64 * KiB, MiB, 8 * MiB}) {
            for (const auto& benchmark : kBenchmarks) {
                const std::string name = benchmark.first;
                if (name == "literal_read" && size > 64 * KiB) {
                    continue;  // quadratic: minutes per run beyond this
                }
                const Body body = benchmark.second;
                benchmark::RegisterBenchmark(
                    (name + "/" + shape + "/" + std::to_string(size)).c_str(),
                    [body, shape, size](benchmark::State& state) { body(state, input(shape, size)); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    // Linear time: reading a text that is half spaces and braces, from 512 KiB to 8 MiB.
    for (const std::size_t size : {512 * KiB, MiB, 2 * MiB, 4 * MiB, 8 * MiB}) {
        benchmark::RegisterBenchmark(
            ("read_ctor/half/" + std::to_string(size)).c_str(),
            [size](benchmark::State& state) { readCtor(state, input("half", size)); })
            ->Unit(benchmark::kMillisecond);
    }
    for (const std::size_t size : kGrowthSizes) {
        for (const char* shape : {"typical", "dense"}) {
            for (const auto& growth : kGrowth) {
                const std::string name = growth.first;
                if (std::string(shape) == "dense" && name != "floor" && name != "read_typical") {
                    continue;  // the dense shape matters to the reader alone
                }
                const Body body = growth.second;
                benchmark::RegisterBenchmark(
                    ("growth/" + (name == "read_typical" ? "read_" + std::string(shape) : name) + "/" +
                     shape + "/" + std::to_string(size))
                        .c_str(),
                    [body, shape, size](benchmark::State& state) { body(state, input(shape, size)); })
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) {
        return 1;
    }
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
