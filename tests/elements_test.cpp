// SPDX-License-Identifier: MIT
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using namespace std::string_literals;

TEST(Elements, NewArrayIsEmpty) {
    // Both probes run with no element stored, so looking for "" has to tell "holds nothing" apart
    // from "holds an empty string".
    DnsArray array;
    EXPECT_EQ(array.size(), 0U);
    EXPECT_TRUE(array.begin() == array.end());
    EXPECT_FALSE(array.isPresent(""));
    EXPECT_FALSE(array.isPresent("a"));
}

TEST(Elements, IsPresentComparesWholeBytes) {
    struct Case {
        std::vector<std::string> elements;
        std::string probe;
        bool present;
    };
    // Each row gives the elements, the probe and the expected answer. The s suffix takes the
    // length from the literal, so "a\0b"s holds three bytes; without it the string would end at
    // the NUL and the last rows would only test "a".
    const Case cases[] = {
        {{"a", "b"}, "b", true},      {{"ns1.example.net"}, "NS1.example.net", false},  // no case folding
        {{"example"}, "exam", false},  // a prefix of an element
        {{"exam"}, "example", false},  // an element that is a prefix
        {{" a"}, "a", false},          // no trimming
        {{"", "x"}, "", true},        {{"x"}, "", false},
        {{"a\0b"s}, "a", false},  // the full length counts, not the C string
        {{"a\0b"s}, "a\0b"s, true},   {{"a\0b"s}, "a\0c"s, false},
    };
    for (const Case& c : cases) {
        // All rows share one expectation, so the trace is what tells which row failed.
        SCOPED_TRACE(::testing::PrintToString(c.elements) + " probe " + ::testing::PrintToString(c.probe));
        DnsArray array = DnsArray::fromValues(c.elements.begin(), c.elements.end());
        EXPECT_EQ(array.isPresent(c.probe), c.present);
    }
}

TEST(Elements, RemoveErasesEveryEqualElementAndKeepsOrder) {
    struct Case {
        std::vector<std::string> elements;
        std::string value;
        std::vector<std::string> after;
    };
    // In the first row both "x" entries go, first and fourth, and "a", "b", "c" stay in their old
    // order. The last two rows end empty, one by removing everything and one by starting with
    // nothing.
    const Case cases[] = {
        {{"x", "a", "b", "x", "c"}, "x", {"a", "b", "c"}},
        {{"a", "b"}, "z", {"a", "b"}},  // equal to none: unchanged
        {{"a", "A", "ab"}, "a", {"A", "ab"}},
        {{"", "a", ""}, "", {"a"}},
        {{"a\0b"s, "a"}, "a", {"a\0b"s}},
        {{"a\0b"s, "a"}, "a\0b"s, {"a"}},
        {{"x", "x"}, "x", {}},
        {{}, "x", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.elements) + " remove " + ::testing::PrintToString(c.value));
        DnsArray array = DnsArray::fromValues(c.elements.begin(), c.elements.end());
        array.remove(c.value);
        EXPECT_THAT(values(array), ElementsAreArray(c.after));
        // The size is checked apart from the walk, so a count that drifts from the stored elements
        // shows up.
        EXPECT_EQ(array.size(), c.after.size());
    }
}

TEST(Elements, AddKeepsInsertionOrderDuplicatesAndEmptyStrings) {
    DnsArray array;
    array.add("b");
    array.add("");
    array.add("a");
    array.add("b");
    // Four adds give four elements: the second "b" is not merged with the first, and "" counts
    // like any other.
    EXPECT_EQ(array.size(), 4U);
    EXPECT_TRUE(array.isPresent(""));
    EXPECT_THAT(values(array), ElementsAre("b", "", "a", "b"));
}

TEST(Elements, AddStoresACopy) {
    DnsArray array;
    std::string value = "ns1";
    array.add(value);
    // Had the array kept a reference to the caller's string, it would now read "Xs1".
    value[0] = 'X';
    EXPECT_THAT(values(array), ElementsAre("ns1"));
}

TEST(Elements, IteratorsWalkBothWaysAndReachTheElementsThemselves) {
    DnsArray array = DnsArray::fromValues({"a", "b", "c"});
    // A reverse iterator steps back before it reads, so this needs an end() that can be
    // decremented as well as elements that can be walked backwards.
    std::vector<std::string> backwards(std::make_reverse_iterator(array.end()),
                                       std::make_reverse_iterator(array.begin()));
    EXPECT_THAT(backwards, ElementsAre("c", "b", "a"));
    *array.begin() = "z";
    // The write through begin() must have replaced the stored "a"; an iterator that handed out
    // copies would leave "a" present and "z" absent.
    EXPECT_TRUE(array.isPresent("z"));
    EXPECT_FALSE(array.isPresent("a"));
}

TEST(Elements, IteratorsSurviveAddAndRemovalOfOtherElements) {
    DnsArray array = DnsArray::fromValues({"a", "b", "c"});
    // Taken before any change and used after all of them. The list goes a b c, a b c d, b c d,
    // then b d, so both neighbours of b are erased while the iterator is held. Contiguous storage
    // would not keep this rule.
    DnsArray::iterator b = std::next(array.begin());
    array.add("d");
    array.remove("a");
    array.remove("c");
    EXPECT_EQ(*b, "b");
    EXPECT_TRUE(array.begin() == b);
    EXPECT_EQ(*std::next(b), "d");
}

// Frees what toArray returned, as a caller must.
std::vector<std::string> takeArray(char** block, std::size_t count) {
    // The count must be the number of strings in the block, as nothing here looks for an end
    // marker. Zero is fine: the loop is skipped and only the block is freed.
    std::vector<std::string> copies;
    for (std::size_t i = 0; i < count; ++i) {
        // Reads up to the first NUL, and has to come before the free of the same string.
        copies.emplace_back(block[i]);
        std::free(block[i]);
    }
    // Last, because the loop still reads the string pointers out of this block.
    std::free(block);
    return copies;
}

TEST(ToArray, CopiesInListOrderAndLeavesTheArrayAlone) {
    DnsArray array = DnsArray::fromValues({"c", "a", "b", "a"});
    array.remove("c");
    char** block = array.toArray();
    // An ASSERT, not an EXPECT: it leaves the test before the next line indexes a null block.
    ASSERT_NE(block, nullptr);
    block[0][0] = 'X';  // the copies are the caller's, not the elements
    EXPECT_THAT(takeArray(block, array.size()), ElementsAre("X", "b", "a"));
    EXPECT_THAT(values(array), ElementsAre("a", "b", "a"));
}

TEST(ToArray, StopsEachCopyAtItsFirstNul) {
    DnsArray array = DnsArray::fromValues({"a\0b"s, "", "c"});
    EXPECT_THAT(takeArray(array.toArray(), array.size()), ElementsAre("a", "", "c"));
    // Only the copy was cut to "a"; the element keeps its three bytes.
    EXPECT_TRUE(array.isPresent("a\0b"s));
}

TEST(ToArray, EmptyArrayGivesAFreeableBlock) {
    DnsArray array;
    std::free(array.toArray());  // malloc(0)'s result, null or not
    EXPECT_EQ(array.size(), 0U);
}

TEST(CopyAndMove, CopiesAreIndependent) {
    DnsArray original = DnsArray::fromValues({"a", "b"});
    DnsArray copy(original);
    copy.add("c");
    original.remove("a");
    EXPECT_THAT(values(original), ElementsAre("b"));
    EXPECT_THAT(values(copy), ElementsAre("a", "b", "c"));

    // Starts with "z" to show that assignment replaces the old elements instead of appending to
    // them.
    DnsArray assigned = DnsArray::fromValues({"z"});
    assigned = copy;
    copy.remove("b");
    EXPECT_THAT(values(assigned), ElementsAre("a", "b", "c"));

    // Going through a reference makes this a self-assignment. One that cleared the target before
    // copying would lose all three elements.
    DnsArray& alias = assigned;
    assigned = alias;
    EXPECT_THAT(values(assigned), ElementsAre("a", "b", "c"));
}

TEST(CopyAndMove, MovingLeavesTheSourceEmptyAndUsable) {
    DnsArray source = DnsArray::fromValues({"a", "b"});
    // Taken before the move, to show that the elements are handed over in place and not copied
    // into new ones.
    DnsArray::iterator b = std::next(source.begin());
    DnsArray target(std::move(source));
    EXPECT_EQ(source.size(), 0U);  // a moved-from array is promised empty
    EXPECT_TRUE(source.begin() == source.end());
    EXPECT_EQ(*b, "b");  // now refers into target
    EXPECT_THAT(values(target), ElementsAre("a", "b"));

    source.add("c");
    // The target still holds "a" and "b" here, and both must be gone afterwards, leaving just "c".
    target = std::move(source);
    EXPECT_THAT(values(target), ElementsAre("c"));
    EXPECT_THAT(values(source), IsEmpty());

    // A self-move must keep "c", although a move from another array empties its source.
    DnsArray& alias = target;
    target = std::move(alias);
    EXPECT_THAT(values(target), ElementsAre("c"));
}

}  // namespace
