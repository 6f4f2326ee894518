// SPDX-License-Identifier: MIT
// Every allocation an operation makes is failed in turn, until it completes;
// at each point the operation must throw std::bad_alloc, keep its promise about
// the array's state, and leak nothing.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
