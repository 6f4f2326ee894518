// SPDX-License-Identifier: MIT
// A test-only allocator that fails on request. The test executable replaces the
// global operator new and interposes malloc, free and strdup, so the library's
// own allocations go through it too.
//
// A failure sweep fails each allocation of an operation in turn, from the
// first, until the operation completes without reaching the one set to fail:
//
//   const long points = failing_alloc::sweep([](long k) {
//       DnsArray array = ...;                      // a fresh fixture per point
//       const Outcome outcome = runFailing(k, [&] { array.add("x"); });
//       if (outcome.threw) { ... the promise about `array` on failure ... }
//       else { ... the result, and releasing it ... }
//       return outcome;
//   });
//   EXPECT_EQ(points, 2);                          // where the operation allocates
//
// `sweep` itself checks what every operation owes at every point: exhausted
// memory reported exactly when the failing allocation was reached, and, once
// the attempt has released its fixture and what the operation gave, nothing
// left allocated.
#ifndef DNSARRAY_TESTS_FAILING_ALLOC_H
#define DNSARRAY_TESTS_FAILING_ALLOC_H

#include <gtest/gtest.h>

#include <cerrno>
#include <new>
#include <string>
#include <type_traits>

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
    // As live(), also after the scope ended, until the next one begins.
    static long unreleased();
    // Calls `call(context)` at the failing allocation, just before it fails.
    // It must not allocate.
    void atFailure(void (*call)(void* context), void* context);
};

// What became of an operation run with one allocation failing.
struct Outcome {
    bool threw = false;   // it reported exhausted memory: std::bad_alloc escaped it,
                          // or, under runFailingC, it gave -ENOMEM
    bool failed = false;  // the failing allocation was reached
    long live = 0;        // blocks it allocated and did not release
};

// Runs `op` with its k-th allocation failing; `atFailure()` (if given) runs
// just before that allocation fails, to see what the operation had done by
// then, and must not allocate. Any exception but std::bad_alloc escapes.
template <typename Op, typename AtFailure>
Outcome runFailing(long k, Op op, AtFailure atFailure) {
    Outcome outcome;
    Scope scope(k);
    scope.atFailure([](void* context) { (*static_cast<AtFailure*>(context))(); }, &atFailure);
    try {
        op();
    } catch (const std::bad_alloc&) {
        outcome.threw = true;
    }
    outcome.failed = scope.failed();
    outcome.live = scope.live();
    return outcome;
}

template <typename Op>
Outcome runFailing(long k, Op op) {
    return runFailing(k, op, [] {});
}

// As runFailing, for a C function: `op` gives its result, and -ENOMEM is the
// report of exhausted memory.
template <typename Op, typename AtFailure>
Outcome runFailingC(long k, Op op, AtFailure atFailure) {
    bool reported = false;
    Outcome outcome = runFailing(
        k, [&] { reported = op() == -ENOMEM; }, atFailure);
    outcome.threw = reported;
    return outcome;
}

template <typename Op>
Outcome runFailingC(long k, Op op) {
    return runFailingC(k, op, [] {});
}

// The failure sweep: attempt(k) for k = 1, 2, ..., each making its own fixture,
// running the operation with its k-th allocation failing (runFailing,
// runFailingC), checking its promise, releasing everything and giving the
// Outcome; until an attempt completes without reaching its failing
// allocation. Gives the number of failure points, also recorded as the test's
// "failure_points" property. An attempt that checks the report itself may give
// just whether its failing allocation was reached.
template <typename Attempt>
long sweep(Attempt attempt) {
    long k = 1;
    for (;; ++k) {
        SCOPED_TRACE("allocation " + std::to_string(k) + " fails");
        bool failed;
        if constexpr (std::is_same_v<decltype(attempt(k)), bool>) {
            failed = attempt(k);
        } else {
            const Outcome outcome = attempt(k);
            EXPECT_EQ(outcome.threw, outcome.failed) << "exhausted memory reported exactly when it happened";
            failed = outcome.failed;
        }
        EXPECT_EQ(Scope::unreleased(), 0) << "blocks allocated under the failure and never released";
        if (!failed || ::testing::Test::HasFatalFailure()) {
            break;
        }
    }
    ::testing::Test::RecordProperty("failure_points", static_cast<int>(k - 1));
    return k - 1;
}

// While alive, every block allocated ends where a page with no access rights
// begins, once its size is rounded up to the 16 bytes that keep it aligned: a
// write or read past a block whose size is a multiple of 16 faults at once.
// Blocks may outlive it. Combines with Scope; does not nest with itself.
class GuardPages {
public:
    GuardPages();
    ~GuardPages();
    GuardPages(const GuardPages&) = delete;
    GuardPages& operator=(const GuardPages&) = delete;
};

}  // namespace failing_alloc

#endif
