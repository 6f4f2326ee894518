// SPDX-License-Identifier: MIT
// Every allocation an operation makes is failed in turn, until it completes;
// at each point the operation must throw std::bad_alloc, keep its promise about
// the array's state, and leak nothing.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "failing_alloc.h"
#include "test_support.h"

using failing_alloc::Outcome;
using failing_alloc::runFailing;
using failing_alloc::sweep;
using ::testing::ElementsAreArray;

namespace {

// Long enough that no value fits in the small-string buffer.
const std::string kLong(40, 'v');
const std::vector<std::string> kElements = {"a", kLong + "1", "", kLong + "2"};

TEST(ExhaustedMemory, TheAllocatorReallyFails) {
    // Guards the sweeps below: were the hooks bypassed, they would pass vacuously.
    DnsArray array;
    const Outcome outcome = runFailing(1, [&] { array.add(kLong); });
    EXPECT_TRUE(outcome.threw);
    EXPECT_TRUE(outcome.failed);
    EXPECT_EQ(array.size(), 0U);
}

TEST(ExhaustedMemory, AddLeavesTheArrayUnchanged) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        DnsArray array = arrayOf(kElements);
        const Outcome outcome = runFailing(k, [&] { array.add(kLong + "new"); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        if (outcome.threw) {
            EXPECT_EQ(outcome.live, 0);
            EXPECT_THAT(values(array), ElementsAreArray(kElements));
        }
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_GE(points, 2);  // the caller's copy and the node
}

TEST(ExhaustedMemory, ToArrayReleasesEverythingAndLeavesTheArrayUnchanged) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        DnsArray array = arrayOf(kElements);
        char** block = nullptr;
        const Outcome outcome = runFailing(k, [&] { block = array.toArray(); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        if (outcome.threw) {
            EXPECT_EQ(outcome.live, 0);
        } else {
            for (std::size_t i = 0; i < array.size(); ++i) {
                std::free(block[i]);
            }
            std::free(block);
        }
        EXPECT_THAT(values(array), ElementsAreArray(kElements));
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_EQ(points, static_cast<long>(kElements.size()) + 1);  // the block and each copy
}

TEST(ExhaustedMemory, NullTerminatedExportIsAllOrNothing) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        const DnsArray array = arrayOf(kElements);
        char** block = nullptr;
        const Outcome outcome = runFailing(k, [&] { block = array.toNullTerminatedArray(); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        if (outcome.threw) {
            EXPECT_EQ(outcome.live, 0);
        } else {
            EXPECT_EQ(block[kElements.size()], nullptr);
            DnsArray::freeArray(block);
        }
        EXPECT_THAT(values(DnsArray(array)), ElementsAreArray(kElements));
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_EQ(points, static_cast<long>(kElements.size()) + 1);  // the block and each copy
}

TEST(ExhaustedMemory, FromValuesLeavesNothing) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        const Outcome outcome = runFailing(k, [] {
            DnsArray list = DnsArray::fromValues({kLong + "1", kLong + "2"});
            DnsArray range = DnsArray::fromValues(kElements.begin(), kElements.end());
        });
        EXPECT_EQ(outcome.threw, outcome.failed);
        EXPECT_EQ(outcome.live, 0);
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_GE(points, 2 + static_cast<long>(kElements.size()));
}

TEST(ExhaustedMemory, CopyConstructionLeavesTheSourceIntact) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        DnsArray source = arrayOf(kElements);
        const Outcome outcome = runFailing(k, [&] { DnsArray copy(source); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        EXPECT_EQ(outcome.live, 0);
        EXPECT_THAT(values(source), ElementsAreArray(kElements));
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_GE(points, static_cast<long>(kElements.size()));
}

TEST(ExhaustedMemory, CopyAssignmentLeavesTheTargetUnchanged) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        DnsArray source = arrayOf(kElements);
        DnsArray target = arrayOf({"old"});
        const Outcome outcome = runFailing(k, [&] { target = source; });
        EXPECT_EQ(outcome.threw, outcome.failed);
        EXPECT_THAT(values(source), ElementsAreArray(kElements));
        if (outcome.threw) {
            EXPECT_EQ(outcome.live, 0);
            EXPECT_THAT(values(target), ElementsAreArray({"old"}));
        } else {
            EXPECT_THAT(values(target), ElementsAreArray(kElements));
        }
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_GE(points, static_cast<long>(kElements.size()));
}

const char* const kText =
    "{ a; vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv1; ; b c; {vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv2}; }";
const std::vector<std::string> kRead = {"a", kLong + "1", "bc", kLong + "2"};

TEST(ExhaustedMemory, ConstructorReleasesWhatItRead) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        const Outcome outcome = runFailing(k, [] { DnsArray array(kText); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        EXPECT_EQ(outcome.live, 0);
        return outcome.failed;
    });
    ::testing::Test::RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_GE(points, static_cast<long>(kRead.size()));
}

// splitArrayStr and populate keep, in order, the values read before the failure.
template <typename Read>
void expectPrefixKept(Read read) {
    const long points = sweep([&read](long k) {
        SCOPED_TRACE(k);
        DnsArray array;
        const Outcome outcome = runFailing(k, [&] { read(array); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        const std::vector<std::string> got = values(array);
        const std::size_t expected = outcome.threw ? std::min(got.size(), kRead.size()) : kRead.size();
        EXPECT_THAT(got, ElementsAreArray(kRead.begin(), kRead.begin() + static_cast<long>(expected)));
        return outcome.failed;
    });
    ::testing::Test::RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_GE(points, static_cast<long>(kRead.size()));
}

TEST(ExhaustedMemory, SplitArrayStrKeepsWhatItAppended) {
    const std::string text = kText;
    expectPrefixKept([&text](DnsArray& array) { array.splitArrayStr(text); });
}

TEST(ExhaustedMemory, PopulateKeepsWhatItAppended) {
    bool gaveTrue = false;
    expectPrefixKept([&gaveTrue](DnsArray& array) { gaveTrue = array.populate(kText); });
    EXPECT_TRUE(gaveTrue);
}

TEST(ExhaustedMemory, ToStringLeaksNothing) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        DnsArray array = arrayOf(kElements);
        const Outcome outcome = runFailing(k, [&] { (void)array.toString(); });
        EXPECT_EQ(outcome.threw, outcome.failed);
        EXPECT_EQ(outcome.live, 0);
        return outcome.failed;
    });
    RecordProperty("failure_points", static_cast<int>(points));
    EXPECT_EQ(points, 1);  // the result is allocated once
}

// The C interface: every allocating function reports -ENOMEM (or NULL) at each
// failing allocation, with the same state promises as the members it wraps.
namespace c_interface {

using failing_alloc::Scope;

dnsarray* filled() {
    dnsarray* a = dnsarray_new();
    for (const std::string& element : kElements) {
        dnsarray_add(a, element.data(), element.size());
    }
    return a;
}

// Whether the elements are `expected`'s first ones, without allocating.
bool holdsPrefixOf(const dnsarray* a, const std::vector<std::string>& expected) {
    struct Walk {
        const std::vector<std::string>* expected;
        std::size_t at;
    } walk{&expected, 0};
    const int rc = dnsarray_foreach(
        a,
        [](const char* value, std::size_t length, void* user) {
            auto* w = static_cast<Walk*>(user);
            const bool same = w->at < w->expected->size() &&
                              (*w->expected)[w->at].compare(0, std::string::npos, value, length) == 0;
            ++w->at;
            return same ? 0 : 1;
        },
        &walk);
    return rc == 0;
}

TEST(ExhaustedMemoryC, NewGivesNull) {
    const long points = sweep([](long k) {
        Scope scope(k);
        dnsarray* a = dnsarray_new();
        EXPECT_EQ(a == nullptr, scope.failed());
        dnsarray_free(a);
        EXPECT_EQ(scope.live(), 0);
        return scope.failed();
    });
    EXPECT_EQ(points, 1);
}

TEST(ExhaustedMemoryC, ReadKeepsWhatItAppended) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        dnsarray* a = dnsarray_new();
        Scope scope(k);
        const int rc = dnsarray_read(a, kText, DNSARRAY_NUL_TERMINATED);
        EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0);
        EXPECT_TRUE(holdsPrefixOf(a, kRead));
        EXPECT_EQ(dnsarray_size(a) == kRead.size(), rc == 0);
        dnsarray_free(a);
        EXPECT_EQ(scope.live(), 0);
        return scope.failed();
    });
    EXPECT_GE(points, static_cast<long>(kRead.size()));
}

TEST(ExhaustedMemoryC, AddLeavesTheArrayUnchanged) {
    const std::string value = kLong + "new";
    const long points = sweep([&value](long k) {
        SCOPED_TRACE(k);
        dnsarray* a = filled();
        Scope scope(k);
        const int rc = dnsarray_add(a, value.data(), value.size());
        EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0);
        if (rc != 0) {
            EXPECT_EQ(scope.live(), 0);
            EXPECT_EQ(dnsarray_size(a), kElements.size());
            EXPECT_TRUE(holdsPrefixOf(a, kElements));
        }
        dnsarray_free(a);
        return scope.failed();
    });
    EXPECT_EQ(points, 2);  // the node and the string: no temporary
}

TEST(ExhaustedMemoryC, ExportsAreAllOrNothing) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        dnsarray* a = filled();
        char* text = nullptr;
        char** strv = nullptr;
        bool failed = false;
        {
            Scope scope(k);
            const int rc = dnsarray_to_text(a, &text, nullptr);
            EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0);
            EXPECT_EQ(text == nullptr, rc != 0);
            std::free(text);
            EXPECT_EQ(scope.live(), 0);
            failed = scope.failed();
        }
        {
            Scope scope(k);
            const int rc = dnsarray_to_strv(a, &strv);
            EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0);
            EXPECT_EQ(strv == nullptr, rc != 0);
            dnsarray_strv_free(strv);
            EXPECT_EQ(scope.live(), 0);
            failed = failed || scope.failed();
        }
        EXPECT_TRUE(holdsPrefixOf(a, kElements));
        dnsarray_free(a);
        return failed;
    });
    EXPECT_EQ(points, static_cast<long>(kElements.size()) + 1);  // to_strv's block and copies; to_text's 1
}

TEST(ExhaustedMemoryC, QueriesAllocateNothing) {
    dnsarray* a = filled();
    const std::vector<std::string> kept = {"a", kLong + "1", ""};
    Scope scope(1);  // the first allocation would fail, and show
    EXPECT_EQ(dnsarray_size(a), kElements.size());
    EXPECT_TRUE(dnsarray_contains(a, kElements[1].data(), kElements[1].size()));
    EXPECT_FALSE(dnsarray_contains(a, kLong.data(), kLong.size()));
    EXPECT_EQ(dnsarray_remove(a, kElements[3].data(), kElements[3].size()), 1U);
    EXPECT_EQ(dnsarray_remove(a, kLong.data(), kLong.size()), 0U);
    EXPECT_TRUE(holdsPrefixOf(a, kept));
    EXPECT_FALSE(scope.failed());
    dnsarray_free(a);
}

}  // namespace c_interface

}  // namespace
