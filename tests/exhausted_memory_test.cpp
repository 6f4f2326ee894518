// SPDX-License-Identifier: MIT
// Every allocation an operation makes is failed in turn, until it completes;
// at each point the operation must report exhausted memory, keep its written
// promise about its outputs and the array, and leak nothing.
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
#include "reference.h"
#include "test_support.h"

using failing_alloc::Outcome;
using failing_alloc::runFailing;
using failing_alloc::runFailingC;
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
        DnsArray array = DnsArray::fromValues(kElements.begin(), kElements.end());
        const Outcome outcome = runFailing(k, [&] { array.add(kLong + "new"); });
        std::vector<std::string> expected = kElements;
        if (!outcome.threw) {
            expected.push_back(kLong + "new");
        }
        EXPECT_THAT(values(array), ElementsAreArray(expected));
        return outcome;
    });
    EXPECT_GE(points, 2);  // the caller's copy and the node
}

// An exported block as strings, each up to its first NUL byte; a null slot
// shows as "(null)".
std::vector<std::string> exported(char** block, std::size_t count) {
    std::vector<std::string> strings;
    for (std::size_t i = 0; i < count; ++i) {
        strings.emplace_back(block[i] == nullptr ? "(null)" : block[i]);
    }
    return strings;
}

std::vector<std::string> upToNul(const std::vector<std::string>& elements) {
    std::vector<std::string> strings;
    for (const std::string& element : elements) {
        strings.emplace_back(element.c_str());
    }
    return strings;
}

TEST(ExhaustedMemory, ExportsAreAllOrNothing) {
    struct Export {
        const char* name;
        bool nullSlot;
        char** (*make)(DnsArray& array);
    };
    const Export exports[] = {
        {"toArray", false, [](DnsArray& array) { return array.toArray(); }},
        {"const toArray", false,
         [](DnsArray& array) { return static_cast<const DnsArray&>(array).toArray(); }},
        {"toNullTerminatedArray", true, [](DnsArray& array) { return array.toNullTerminatedArray(); }},
    };
    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        const long points = sweep([&e](long k) {
            DnsArray array = DnsArray::fromValues(kElements.begin(), kElements.end());
            char** block = nullptr;
            const Outcome outcome = runFailing(k, [&] { block = e.make(array); });
            if (!outcome.threw) {
                EXPECT_THAT(exported(block, kElements.size()), ElementsAreArray(upToNul(kElements)));
                if (e.nullSlot) {
                    EXPECT_EQ(block[kElements.size()], nullptr);
                }
                DnsArray::freeArray(block, kElements.size());
            }
            EXPECT_THAT(values(array), ElementsAreArray(kElements));
            return outcome;
        });
        EXPECT_EQ(points, static_cast<long>(kElements.size()) + 1);  // the block and each copy
    }
}

TEST(ExhaustedMemory, FromValuesLeavesNothing) {
    const long points = sweep([](long k) {
        return runFailing(k, [] {
            DnsArray list = DnsArray::fromValues({kLong + "1", kLong + "2"});
            DnsArray range = DnsArray::fromValues(kElements.begin(), kElements.end());
        });
    });
    EXPECT_GE(points, 2 + static_cast<long>(kElements.size()));
}

TEST(ExhaustedMemory, CopyConstructionLeavesTheSourceIntact) {
    const long points = sweep([](long k) {
        DnsArray source = DnsArray::fromValues(kElements.begin(), kElements.end());
        const Outcome outcome = runFailing(k, [&] { DnsArray copy(source); });
        EXPECT_THAT(values(source), ElementsAreArray(kElements));
        return outcome;
    });
    EXPECT_GE(points, static_cast<long>(kElements.size()));
}

TEST(ExhaustedMemory, CopyAssignmentLeavesTheTargetUnchanged) {
    const long points = sweep([](long k) {
        DnsArray source = DnsArray::fromValues(kElements.begin(), kElements.end());
        DnsArray target = DnsArray::fromValues({"old"});
        const Outcome outcome = runFailing(k, [&] { target = source; });
        EXPECT_THAT(values(source), ElementsAreArray(kElements));
        if (outcome.threw) {
            EXPECT_THAT(values(target), ElementsAreArray({"old"}));
        } else {
            EXPECT_THAT(values(target), ElementsAreArray(kElements));
        }
        return outcome;
    });
    EXPECT_GE(points, static_cast<long>(kElements.size()));
}

const char* const kText =
    "{ a; vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv1; ; b c; {vvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvvv2}; }";
const std::vector<std::string> kRead = {"a", kLong + "1", "bc", kLong + "2"};

TEST(ExhaustedMemory, ConstructorReleasesWhatItRead) {
    const long points = sweep([](long k) { return runFailing(k, [] { DnsArray array(kText); }); });
    EXPECT_GE(points, static_cast<long>(kRead.size()));
}

// A read that keeps, in order, the values it appended before the failure:
// exactly as many as the array had gained when the failing allocation came.
// `size` counts the elements without allocating; `got` lists them.
template <typename Array, typename Read, typename Size, typename Got>
void expectAppendedKept(Array make, Read read, Size size, Got got) {
    std::size_t mostKept = 0;
    const long points = sweep([&](long k) {
        auto array = make();
        std::size_t appendedThen = 0;
        const Outcome outcome = runFailing(
            k, [&] { read(array); }, [&] { appendedThen = size(array); });
        const std::size_t kept = outcome.threw ? appendedThen : kRead.size();
        EXPECT_THAT(got(array), ElementsAreArray(kRead.begin(), kRead.begin() + static_cast<long>(kept)));
        if (outcome.threw) {
            mostKept = std::max(mostKept, kept);
        }
        return outcome;
    });
    EXPECT_GE(points, static_cast<long>(kRead.size()));
    // The last value's allocations come last: a sweep that never saw a value
    // kept would hold "the values appended stay" only of empty arrays.
    EXPECT_EQ(mostKept, kRead.size() - 1);
}

template <typename Read>
void expectAppendedKept(Read read) {
    expectAppendedKept([] { return DnsArray(); }, read, [](const DnsArray& array) { return array.size(); },
                       [](const DnsArray& array) { return values(array); });
}

TEST(ExhaustedMemory, SplitArrayStrKeepsWhatItAppended) {
    const std::string text = kText;
    expectAppendedKept([&text](DnsArray& array) { array.splitArrayStr(text); });
}

TEST(ExhaustedMemory, PopulateKeepsWhatItAppended) {
    bool gaveTrue = false;
    expectAppendedKept([&gaveTrue](DnsArray& array) { gaveTrue = array.populate(kText); });
    EXPECT_TRUE(gaveTrue);
}

TEST(ExhaustedMemory, ToStringLeaksNothing) {
    for (const bool viaConst : {false, true}) {
        SCOPED_TRACE(viaConst ? "const toString" : "toString");
        const long points = sweep([viaConst](long k) {
            DnsArray array = DnsArray::fromValues(kElements.begin(), kElements.end());
            std::string text;
            const Outcome outcome = runFailing(k, [&] {
                text = viaConst ? static_cast<const DnsArray&>(array).toString() : array.toString();
            });
            EXPECT_EQ(text, outcome.threw ? "" : reference::write(kElements));
            return outcome;
        });
        EXPECT_EQ(points, 1);  // the result is allocated once
    }
}

// The C interface: every allocating function reports -ENOMEM (or NULL) at each
// failing allocation, with the same state promises as the members it wraps, and
// leaves its outputs untouched.
namespace c_interface {

using failing_alloc::Scope;

dnsarray* filled() {
    dnsarray* a = dnsarray_new();
    for (const std::string& element : kElements) {
        dnsarray_add(a, element.data(), element.size());
    }
    return a;
}

// Holds a dnsarray for the sweeps, so that each point releases its own.
struct Owned {
    dnsarray* a;
    Owned() : a(dnsarray_new()) {}
    explicit Owned(dnsarray* adopted) : a(adopted) {}
    ~Owned() { dnsarray_free(a); }
    Owned(const Owned&) = delete;
    Owned& operator=(const Owned&) = delete;
};

TEST(ExhaustedMemoryC, NewGivesNull) {
    const long points = sweep([](long k) {
        dnsarray* a = nullptr;
        const Outcome outcome = runFailingC(k, [&] {
            a = dnsarray_new();
            return a == nullptr ? -ENOMEM : 0;
        });
        dnsarray_free(a);
        return outcome;
    });
    EXPECT_EQ(points, 1);
}

TEST(ExhaustedMemoryC, ReadKeepsWhatItAppended) {
    std::size_t mostKept = 0;
    const long points = sweep([&mostKept](long k) {
        Owned owned;
        std::size_t appendedThen = 0;
        const Outcome outcome = runFailingC(
            k, [&] { return dnsarray_read(owned.a, kText, DNSARRAY_NUL_TERMINATED); },
            [&] { appendedThen = dnsarray_size(owned.a); });
        const std::size_t kept = outcome.threw ? appendedThen : kRead.size();
        EXPECT_THAT(values(owned.a),
                    ElementsAreArray(kRead.begin(), kRead.begin() + static_cast<long>(kept)));
        if (outcome.threw) {
            mostKept = std::max(mostKept, kept);
        }
        return outcome;
    });
    EXPECT_GE(points, static_cast<long>(kRead.size()));
    EXPECT_EQ(mostKept, kRead.size() - 1);  // as for the members: a kept value was seen
}

TEST(ExhaustedMemoryC, AddLeavesTheArrayUnchanged) {
    const std::string value = kLong + "new";
    const long points = sweep([&value](long k) {
        Owned owned(filled());
        const Outcome outcome =
            runFailingC(k, [&] { return dnsarray_add(owned.a, value.data(), value.size()); });
        std::vector<std::string> expected = kElements;
        if (!outcome.threw) {
            expected.push_back(value);
        }
        EXPECT_THAT(values(owned.a), ElementsAreArray(expected));
        return outcome;
    });
    EXPECT_EQ(points, 2);  // the node and the string: no temporary
}

TEST(ExhaustedMemoryC, ToTextLeavesItsOutputsUntouched) {
    const long points = sweep([](long k) {
        Owned owned(filled());
        char untouched = 0;
        char* text = &untouched;
        std::size_t length = 12345;
        const Outcome outcome = runFailingC(k, [&] { return dnsarray_to_text(owned.a, &text, &length); });
        if (outcome.threw) {
            EXPECT_EQ(text, &untouched);
            EXPECT_EQ(length, 12345U);
        } else {
            EXPECT_EQ(std::string(text, length), reference::write(kElements));
            EXPECT_EQ(text[length], '\0');
            std::free(text);
        }
        EXPECT_THAT(values(owned.a), ElementsAreArray(kElements));
        return outcome;
    });
    EXPECT_EQ(points, 1);  // written straight into its one block
}

TEST(ExhaustedMemoryC, ToStrvIsAllOrNothingAndLeavesItsOutputUntouched) {
    const long points = sweep([](long k) {
        Owned owned(filled());
        char* untouched[1] = {nullptr};
        char** strv = untouched;
        const Outcome outcome = runFailingC(k, [&] { return dnsarray_to_strv(owned.a, &strv); });
        if (outcome.threw) {
            EXPECT_EQ(strv, untouched);
        } else {
            EXPECT_THAT(exported(strv, kElements.size()), ElementsAreArray(upToNul(kElements)));
            EXPECT_EQ(strv[kElements.size()], nullptr);
            dnsarray_strv_free(strv);
        }
        EXPECT_THAT(values(owned.a), ElementsAreArray(kElements));
        return outcome;
    });
    EXPECT_EQ(points, static_cast<long>(kElements.size()) + 1);  // the block and each copy
}

TEST(ExhaustedMemoryC, QueriesAllocateNothing) {
    Owned owned(filled());
    {
        Scope scope(1);  // the first allocation would fail, and show
        EXPECT_EQ(dnsarray_size(owned.a), kElements.size());
        EXPECT_TRUE(dnsarray_contains(owned.a, kElements[1].data(), kElements[1].size()));
        EXPECT_FALSE(dnsarray_contains(owned.a, kLong.data(), kLong.size()));
        EXPECT_EQ(dnsarray_remove(owned.a, kElements[3].data(), kElements[3].size()), 1U);
        EXPECT_EQ(dnsarray_remove(owned.a, kLong.data(), kLong.size()), 0U);
        EXPECT_FALSE(scope.failed());
    }
    EXPECT_THAT(values(owned.a), ElementsAreArray(std::vector<std::string>{"a", kLong + "1", ""}));
}

}  // namespace c_interface

// Every export writes within the blocks it allocates, its NUL and its null
// slot included: each block ends before a page with no access rights, and the
// sizes below make every block's size a multiple of 16 somewhere, where one
// byte too far faults.
TEST(GuardedBlocks, ExportsWriteWithinTheirBlocks) {
    for (std::size_t count = 0; count <= 3; ++count) {
        for (std::size_t length = 0; length < 32; ++length) {
            SCOPED_TRACE(std::to_string(count) + " elements of " + std::to_string(length) + " bytes");
            const std::vector<std::string> elements(count, std::string(length, 'x'));
            DnsArray array = DnsArray::fromValues(elements.begin(), elements.end());
            dnsarray* a = dnsarray_new();
            for (const std::string& element : elements) {
                dnsarray_add(a, element.data(), element.size());
            }
            char* text = nullptr;
            std::size_t written = 0;
            char** strv = nullptr;
            std::string string;
            char** block = nullptr;
            char** terminated = nullptr;
            {
                failing_alloc::GuardPages guard;
                ASSERT_EQ(dnsarray_to_text(a, &text, &written), 0);
                ASSERT_EQ(dnsarray_to_strv(a, &strv), 0);
                string = array.toString();
                block = array.toArray();
                terminated = array.toNullTerminatedArray();
            }
            const std::string expected = reference::write(elements);
            EXPECT_EQ(std::string(text, written), expected);
            EXPECT_EQ(string, expected);
            EXPECT_THAT(exported(strv, count), ElementsAreArray(elements));
            EXPECT_THAT(exported(block, count), ElementsAreArray(elements));
            EXPECT_THAT(exported(terminated, count), ElementsAreArray(elements));
            std::free(text);
            dnsarray_strv_free(strv);
            DnsArray::freeArray(block, count);
            DnsArray::freeArray(terminated);
            dnsarray_free(a);
        }
    }
}

}  // namespace
