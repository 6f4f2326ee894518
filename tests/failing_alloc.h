// SPDX-License-Identifier: MIT
// A test-only allocator that fails on request. The test executable replaces the
// global operator new and interposes malloc, free and strdup, so the library's
// own allocations go through it too.
#ifndef DNSARRAY_TESTS_FAILING_ALLOC_H
#define DNSARRAY_TESTS_FAILING_ALLOC_H

#include <new>

namespace failing_alloc {

// While alive, counts allocations and makes number `failAt` (from 1) fail;
// 0 fails none. Scopes do not nest.
class Scope {
public:
    explicit Scope(long failAt);
    ~Scope();
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

    // Whether the failing allocation was reached.
    bool failed() const;
    // Allocations made in this scope and not released yet.
    long live() const;
};

// What became of an operation run with one allocation failing.
struct Outcome {
    bool threw = false;   // std::bad_alloc escaped
    bool failed = false;  // the failing allocation was reached
    long live = 0;        // blocks it allocated and did not release
};

// Runs `op` with its k-th allocation failing. Any exception but std::bad_alloc
// escapes.
template <typename Op>
Outcome runFailing(long k, Op op) {
    Outcome outcome;
    Scope scope(k);
    try {
        op();
    } catch (const std::bad_alloc&) {
        outcome.threw = true;
    }
    outcome.failed = scope.failed();
    outcome.live = scope.live();
    return outcome;
}

// Calls attempt(k) for k = 1, 2, ... while it reports that its k-th allocation
// failed, i.e. until the operation runs to completion. Gives the number of
// failure points exercised.
template <typename Attempt>
long sweep(Attempt attempt) {
    long k = 1;
    while (attempt(k)) {
        ++k;
    }
    return k - 1;
}

}  // namespace failing_alloc

#endif
