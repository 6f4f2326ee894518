// SPDX-License-Identifier: MIT
// The exhausted-memory sweep for the container members and the C additions:
// each allocation is failed in turn; at every point the operation reports it,
// leaves the array as promised (unchanged, here, for every one) and leaks
// nothing.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "failing_alloc.h"
#include "test_support.h"

using failing_alloc::Outcome;
using failing_alloc::runFailing;
using failing_alloc::Scope;
using failing_alloc::sweep;
using ::testing::ElementsAreArray;

namespace {

const std::string kLong(40, 'v');  // no small-string buffer holds it
// A repeat before a later distinct value: an operation that erased as it went
// would be caught half done.
const std::vector<std::string> kElements = {kLong + "1", "", kLong + "1", kLong + "2", ""};

struct Addition {
    const char* name;
    std::function<void(DnsArray&)> run;
    long points;  // the allocations it makes, each failed in turn
};

TEST(ExhaustedMemoryMembers, EachAdditionLeavesTheArrayUnchanged) {
    const std::string value = kLong + "new";
    const Addition additions[] = {
        {"push_back copy", [&](DnsArray& a) { a.push_back(value); }, 2},
        {"push_back move", [&](DnsArray& a) { a.push_back(std::string(value)); }, 2},
        {"push_back view", [&](DnsArray& a) { a.push_back(std::string_view(value)); }, 2},
        {"add view", [&](DnsArray& a) { a.add(std::string_view(value)); }, 2},
        {"emplace_back", [](DnsArray& a) { a.emplace_back(50, 'e'); }, 2},
        {"insert", [&](DnsArray& a) { a.insert(std::next(a.begin()), value); }, 2},
        // The set's buckets, the list of repeats, and a node for each distinct value.
        {"removeDuplicates", [](DnsArray& a) { a.removeDuplicates(); }, 0},
    };
    for (const Addition& addition : additions) {
        SCOPED_TRACE(addition.name);
        const long points = sweep([&](long k) {
            SCOPED_TRACE(k);
            DnsArray array = DnsArray::fromValues(kElements.begin(), kElements.end());
            const Outcome outcome = runFailing(k, [&] { addition.run(array); });
            EXPECT_EQ(outcome.threw, outcome.failed);
            if (outcome.threw) {
                EXPECT_EQ(outcome.live, 0);
                EXPECT_THAT(values(array), ElementsAreArray(kElements));
            }
            return outcome.failed;
        });
        if (addition.points != 0) {
            EXPECT_EQ(points, addition.points);  // the string and the node: no temporary copy
        } else {
            EXPECT_GE(points, 3);
        }
    }
}

TEST(ExhaustedMemoryC, CopyLeavesNothingAndTheOutputUntouched) {
    dnsarray* source = dnsarray_new();
    for (const std::string& element : kElements) {
        ASSERT_EQ(dnsarray_add(source, element.data(), element.size()), 0);
    }
    dnsarray* const untouched = reinterpret_cast<dnsarray*>(&source);
    const long points = sweep([&](long k) {
        SCOPED_TRACE(k);
        dnsarray* copy = untouched;
        Scope scope(k);
        const int rc = dnsarray_copy(source, &copy);
        EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0);
        if (rc == 0) {
            EXPECT_TRUE(dnsarray_equal(copy, source));
            dnsarray_free(copy);
        } else {
            EXPECT_EQ(copy, untouched);
        }
        EXPECT_EQ(scope.live(), 0);
        return scope.failed();
    });
    EXPECT_EQ(points, 1 + 2 * 3 + 2);  // the object, then a node for each, a block for each long one
    dnsarray_free(source);
}

TEST(ExhaustedMemoryC, RemoveDuplicatesLeavesTheArrayUnchanged) {
    const long points = sweep([](long k) {
        SCOPED_TRACE(k);
        dnsarray* a = dnsarray_new();
        for (const std::string& element : kElements) {
            dnsarray_add(a, element.data(), element.size());
        }
        dnsarray* const expected = dnsarray_new();
        for (const std::string& element : kElements) {
            dnsarray_add(expected, element.data(), element.size());
        }
        std::size_t removed = 99;
        Scope scope(k);
        const int rc = dnsarray_remove_duplicates(a, &removed);
        EXPECT_EQ(rc, scope.failed() ? -ENOMEM : 0);
        if (rc == 0) {
            EXPECT_EQ(removed, 2U);
            EXPECT_EQ(dnsarray_size(a), 3U);
        } else {
            EXPECT_EQ(removed, 99U);
            EXPECT_TRUE(dnsarray_equal(a, expected));
        }
        EXPECT_EQ(scope.live(), 0);
        const bool failed = scope.failed();
        dnsarray_free(a);
        dnsarray_free(expected);
        return failed;
    });
    EXPECT_GE(points, 3);
}

TEST(ExhaustedMemoryC, NewQueriesAllocateNothing) {
    dnsarray* a = dnsarray_new();
    dnsarray* b = dnsarray_new();
    for (const std::string& element : kElements) {
        dnsarray_add(a, element.data(), element.size());
        dnsarray_add(b, element.data(), element.size());
    }
    Scope scope(1);  // the first allocation would fail, and show
    EXPECT_TRUE(dnsarray_equal(a, b));
    EXPECT_FALSE(dnsarray_equal(a, nullptr));
    dnsarray_cursor cursor;
    const char* value = nullptr;
    std::size_t length = 0;
    std::size_t walked = 0;
    for (dnsarray_cursor_init(&cursor, a); dnsarray_cursor_next(&cursor, &value, &length);) {
        EXPECT_TRUE(std::string_view(value, length) == kElements[walked]);
        ++walked;
    }
    EXPECT_EQ(walked, kElements.size());
    dnsarray_clear(b);
    EXPECT_EQ(dnsarray_size(b), 0U);
    EXPECT_FALSE(scope.failed());
    EXPECT_EQ(scope.live(), 0);
    dnsarray_free(a);
    dnsarray_free(b);
}

}  // namespace
