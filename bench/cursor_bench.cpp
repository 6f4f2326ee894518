// SPDX-License-Identifier: MIT
// Walking every value: the C cursor and its bulk exports beside the C++ iterator (the element
// list's own, which DnsArray hands out), over the very same list, so that both
// chase the same nodes in the same places. Each step reads the value's length
// and first byte, as a binding copying the value out would.
#include <benchmark/benchmark.h>
#include <dnsarray/c.h>

#include <cstddef>
#include <map>
#include <memory>
#include <string>

#include "internal.h"
#include "texts.h"

namespace {

// Built once per count.
const dnsarray* array(std::size_t count) {
    static std::map<std::size_t, std::unique_ptr<dnsarray, void (*)(dnsarray*)>> made;
    auto found = made.find(count);
    if (found == made.end()) {
        found =
            made.emplace(count, std::unique_ptr<dnsarray, void (*)(dnsarray*)>(dnsarray_new(), dnsarray_free))
                .first;
        for (std::size_t i = 0; i < count; ++i) {
            const std::string v = bench_texts::typicalValue(i);
            dnsarray_add(found->second.get(), v.data(), v.size());
        }
    }
    return found->second.get();
}

// `copyOut`: each step also copies the value into a buffer, as a binding
// handing the value to its own language does; else it reads the length and the
// first byte only.
template <bool copyOut>
void iteratorWalk(benchmark::State& state) {
    const dnsarray_internal::Elements& elements = array(static_cast<std::size_t>(state.range(0)))->elements;
    std::string buffer;
    for (auto _ : state) {
        std::size_t sum = 0;
        for (const std::string& v : elements) {
            if (copyOut) {
                buffer.assign(v.data(), v.size());
                sum += buffer.size();
            } else {
                sum += v.size() + static_cast<unsigned char>(v[0]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}

template <bool copyOut>
void cursorWalk(benchmark::State& state) {
    const dnsarray* walked = array(static_cast<std::size_t>(state.range(0)));
    std::string buffer;
    for (auto _ : state) {
        std::size_t sum = 0;
        dnsarray_cursor cursor;
        const char* v;
        std::size_t length;
        for (dnsarray_cursor_init(&cursor, walked); dnsarray_cursor_next(&cursor, &v, &length);) {
            if (copyOut) {
                buffer.assign(v, length);
                sum += buffer.size();
            } else {
                sum += length + static_cast<unsigned char>(v[0]);
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}

// The bulk export: `batch` values a call into the caller's arrays, as a
// binding walks through a foreign-function layer.
template <bool copyOut, std::size_t batch = 64>
void manyWalk(benchmark::State& state) {
    const dnsarray* walked = array(static_cast<std::size_t>(state.range(0)));
    std::string buffer;
    for (auto _ : state) {
        std::size_t sum = 0;
        dnsarray_cursor cursor;
        dnsarray_cursor_init(&cursor, walked);
        const char* values[batch];
        std::size_t lengths[batch];
        for (std::size_t got; (got = dnsarray_cursor_next_many(&cursor, values, lengths, batch)) != 0;) {
            for (std::size_t i = 0; i < got; ++i) {
                if (copyOut) {
                    buffer.assign(values[i], lengths[i]);
                    sum += buffer.size();
                } else {
                    sum += lengths[i] + static_cast<unsigned char>(values[i][0]);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}

// The same walk into one array of views.
template <bool copyOut, std::size_t batch>
void viewsWalk(benchmark::State& state) {
    const dnsarray* walked = array(static_cast<std::size_t>(state.range(0)));
    std::string buffer;
    for (auto _ : state) {
        std::size_t sum = 0;
        dnsarray_cursor cursor;
        dnsarray_cursor_init(&cursor, walked);
        dnsarray_view views[batch];
        for (std::size_t got; (got = dnsarray_cursor_next_views(&cursor, views, batch)) != 0;) {
            for (std::size_t i = 0; i < got; ++i) {
                if (copyOut) {
                    buffer.assign(views[i].data, views[i].size);
                    sum += buffer.size();
                } else {
                    sum += views[i].size + static_cast<unsigned char>(views[i].data[0]);
                }
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * state.range(0)));
}

}  // namespace

// 32 a call beside 64: a smaller batch lets the caller's pass run while the
// walk of the next batch still waits on its nodes.
BENCHMARK(manyWalk<false, 32>)->Name("walk_many_32")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(viewsWalk<false, 32>)->Name("walk_views")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(viewsWalk<false, 64>)->Name("walk_views_64")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(viewsWalk<true, 32>)->Name("walk_copy_views")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(manyWalk<false>)->Name("walk_many")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(manyWalk<true>)->Name("walk_copy_many")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(iteratorWalk<false>)->Name("walk_iterator")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(cursorWalk<false>)->Name("walk_cursor")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(iteratorWalk<true>)->Name("walk_copy_iterator")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
BENCHMARK(cursorWalk<true>)->Name("walk_copy_cursor")->Arg(1024)->Arg(64 * 1024)->Arg(1024 * 1024);
