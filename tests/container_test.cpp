// SPDX-License-Identifier: MIT
// The const reads and container members that let a DnsArray go wherever a
// standard container goes.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <sstream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using namespace std::string_literals;

// Brace-initialising from one text must keep reading the text; a constructor
// from an initializer list would silently turn it into one element.
static_assert(!std::is_constructible<DnsArray, std::initializer_list<std::string>>::value,
              "no initializer-list constructor");
// A plain string passed where a DnsArray is expected must not compile, so text is read only where
// the code asks for it.
static_assert(!std::is_convertible<const char*, DnsArray>::value, "the text constructor stays explicit");
// declval with an lvalue reference picks the overload that a named, non-const array would get.
static_assert(std::is_same<decltype(std::declval<DnsArray&>().begin()), DnsArray::iterator>::value,
              "a non-const array keeps its mutable iterators");
static_assert(
    std::is_same<decltype(std::declval<const DnsArray&>().begin()), DnsArray::const_iterator>::value,
    "a const array walks with const iterators");
// This works because noexcept is part of a function's type since C++17; taking the address also
// requires that clear has no overloads.
static_assert(std::is_nothrow_invocable<decltype(&DnsArray::clear), DnsArray&>::value, "clear is noexcept");

// The const reference makes begin and end give const iterators, so this reads by another path than
// a mutable walk.
std::vector<std::string> constValues(const DnsArray& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

TEST(Container, BraceInitialisationFromOneTextReadsIt) {
    DnsArray array{"{ a; b; }"};
    EXPECT_THAT(values(array), ElementsAre("a", "b"));
}

TEST(Container, ConstReadsMatchTheMutableOnes) {
    // The s suffix keeps the byte after the NUL: "a\0b"s has three characters, where the plain
    // literal would be cut to "a".
    const std::vector<std::string> cases[] = {{}, {"a"}, {"a", "b", "a"}, {"", "x y", "a\0b"s}};
    for (const std::vector<std::string>& elements : cases) {
        SCOPED_TRACE(::testing::PrintToString(elements));
        DnsArray mutableArray = DnsArray::fromValues(elements.begin(), elements.end());
        // A second name for the same object, so that the calls below resolve to the const
        // overloads.
        const DnsArray& array = mutableArray;
        EXPECT_EQ(array.size(), elements.size());
        EXPECT_EQ(array.empty(), elements.empty());
        EXPECT_EQ(array.toString(), mutableArray.toString());
        EXPECT_THAT(constValues(array), ElementsAreArray(elements));
        EXPECT_THAT(std::vector<std::string>(array.cbegin(), array.cend()), ElementsAreArray(elements));
        EXPECT_THAT(std::vector<std::string>(array.rbegin(), array.rend()),
                    ElementsAreArray(elements.rbegin(), elements.rend()));
        // Near misses matter here: "xy" must not match the stored "x y", nor "a\0" the longer
        // "a\0b". The empty string is found only in the last case.
        for (const std::string& probe : {"a"s, "b"s, ""s, "x"s, "xy"s, "a\0b"s, "a\0"s}) {
            EXPECT_EQ(array.isPresent(probe),
                      std::find(elements.begin(), elements.end(), probe) != elements.end())
                << ::testing::PrintToString(probe);
        }
        char** plain = array.toArray();
        for (std::size_t i = 0; i < elements.size(); ++i) {
            // A C string ends at its first NUL, so "a\0b" is compared as "a" on both sides.
            EXPECT_STREQ(plain[i], elements[i].c_str());
        }
        // The count goes along with the pointer, just as the loop above needed it to know where to
        // stop.
        DnsArray::freeArray(plain, elements.size());
    }
}

TEST(Container, StandardAlgorithmsAndMemberTypes) {
    const DnsArray array = DnsArray::fromValues({"b", "a", "b", "c"});
    EXPECT_EQ(std::count(array.begin(), array.end(), "b"), 2);
    EXPECT_EQ(*std::find(array.begin(), array.end(), "a"), "a");
    const std::vector<std::string> copy(array.begin(), array.end());
    // The four-iterator form also checks the lengths, so a missing or extra element fails.
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), array.begin(), array.end()));
    std::vector<DnsArray::value_type> seen;
    for (DnsArray::const_reference value : array) {
        seen.push_back(value);
    }
    EXPECT_EQ(seen, copy);
    const DnsArray::size_type n = array.size();
    const DnsArray::difference_type distance = std::distance(array.begin(), array.end());
    EXPECT_EQ(static_cast<DnsArray::size_type>(distance), n);

    DnsArray edited = array;
    // Writing through the reference changes the stored strings: b, a, b, c become b!, a!, b!, c!,
    // and the reverse iterator below then replaces c! with last.
    for (DnsArray::reference value : edited) {
        value += "!";
    }
    *edited.rbegin() = "last";
    EXPECT_THAT(values(edited), ElementsAre("b!", "a!", "b!", "last"));
    // The element just before rend is the first one in forward order.
    EXPECT_EQ(std::string(*std::prev(edited.rend())), "b!");
}

TEST(Container, EqualityIsSameValuesInTheSameOrder) {
    struct Case {
        std::vector<std::string> left;
        std::vector<std::string> right;
        bool equal;
    };
    const Case cases[] = {
        {{}, {}, true},
        {{"a", "b"}, {"a", "b"}, true},
        {{"a", "b"}, {"b", "a"}, false},  // order counts
        {{"a"}, {"a", "a"}, false},       // so does the count
        {{"a\0b"s}, {"a\0c"s}, false},    // the whole bytes, past a NUL
        {{"a"}, {"A"}, false},
        {{""}, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.left) + " vs " + ::testing::PrintToString(c.right));
        const DnsArray left = DnsArray::fromValues(c.left.begin(), c.left.end());
        const DnsArray right = DnsArray::fromValues(c.right.begin(), c.right.end());
        // Each pair is compared in both directions, so an operator that looked only at the left
        // side's length would fail on {"a"} against {"a", "a"}.
        EXPECT_EQ(left == right, c.equal);
        EXPECT_EQ(right == left, c.equal);
        EXPECT_EQ(left != right, !c.equal);
    }
}

TEST(Container, EraseDuringAWalkTakesJustThatElement) {
    DnsArray array = DnsArray::fromValues({"x", "a", "x", "b", "x"});
    // Taken before anything is erased, to be dereferenced after the walk. They point to a and b,
    // which both stay in the array.
    const DnsArray::iterator a = std::next(array.begin());
    const DnsArray::iterator b = std::next(array.begin(), 3);
    int erased = 0;
    // The loop header has no increment, since each branch moves the iterator itself.
    for (DnsArray::iterator it = array.begin(); it != array.end();) {
        if (*it == "x" && erased < 2) {  // only the first two: remove("x") would take all three
            // The erased iterator is no longer usable, so the walk goes on from the returned one,
            // which points to the next element. Incrementing as well would skip it: erasing the
            // first x gives a, then the second x gives b, and the last x is kept.
            it = array.erase(it);
            ++erased;
        } else {
            ++it;
        }
    }
    EXPECT_THAT(values(array), ElementsAre("a", "b", "x"));
    EXPECT_EQ(*a, "a");  // iterators to the others stayed valid
    EXPECT_EQ(*b, "b");
    // Erasing through a const iterator is allowed, and taking the last element gives back end().
    EXPECT_TRUE(array.erase(std::prev(array.cend())) == array.end());
    EXPECT_THAT(values(array), ElementsAre("a", "b"));

    array.clear();
    EXPECT_TRUE(array.empty());
    EXPECT_TRUE(array.begin() == array.end());
    array.add("after");  // still usable
    EXPECT_THAT(values(array), ElementsAre("after"));
}

TEST(Container, FromValuesTakesValuesAsAddDoes) {
    // Spaces, braces and semicolons are separators when text is read, but here each string has to
    // stay one unchanged element, the empty one included.
    const std::vector<std::string> source = {"a b", "{c}", "", "d;e", "a\0b"s};
    EXPECT_THAT(values(DnsArray::fromValues({"a b", "{c}", "", "d;e", "a\0b"s})), ElementsAreArray(source));
    EXPECT_THAT(values(DnsArray::fromValues(source.begin(), source.end())), ElementsAreArray(source));
    // Iterating yields char pointers, so each must be turned into a string on its own.
    const char* const texts[] = {"x", "y"};  // converted, not read
    EXPECT_THAT(values(DnsArray::fromValues(std::begin(texts), std::end(texts))), ElementsAre("x", "y"));
    // Such a range can't be walked once to count and again to copy, so the values have to be taken
    // as they come.
    std::istringstream words("p q r");  // a single-pass range
    EXPECT_THAT(values(DnsArray::fromValues(std::istream_iterator<std::string>(words),
                                            std::istream_iterator<std::string>())),
                ElementsAre("p", "q", "r"));
    EXPECT_TRUE(DnsArray::fromValues({}).empty());
}

TEST(Container, NullTerminatedExport) {
    // The empty case still needs a real array whose first pointer is null. An empty string is a
    // non-null pointer, so it must not end the walk early.
    const std::vector<std::string> cases[] = {{}, {"a"}, {"a", "", "a\0b"s}};
    for (const std::vector<std::string>& elements : cases) {
        SCOPED_TRACE(::testing::PrintToString(elements));
        const DnsArray array = DnsArray::fromValues(elements.begin(), elements.end());
        char** plain = array.toNullTerminatedArray();
        ASSERT_NE(plain, nullptr);
        std::size_t i = 0;
        for (; plain[i] != nullptr; ++i) {
            // If the final null were missing, this stops the test before elements is indexed past
            // its end.
            ASSERT_LT(i, elements.size());
            EXPECT_STREQ(plain[i], elements[i].c_str());  // up to the first NUL, as toArray
        }
        EXPECT_EQ(i, elements.size());
        // No count is passed here, unlike for the result of toArray.
        DnsArray::freeArray(plain);
    }
    DnsArray::freeArray(nullptr);  // both forms take null
    DnsArray::freeArray(nullptr, 3);
}

TEST(Container, StreamsTheWrittenForm) {
    struct Case {
        std::vector<std::string> elements;
        std::string written;
    };
    // The written form cuts a value at its first NUL, so "a\0b" appears as a, and an empty array
    // still gets its braces.
    const Case cases[] = {{{}, "{ }"}, {{"a", "b"}, "{ a; b; }"}, {{"a\0b"s, "c"}, "{ a; c; }"}};
    for (const Case& c : cases) {
        std::ostringstream out;
        // The bar proves that the operator returns the stream for chaining and that nothing, such
        // as a newline, follows the closing brace.
        out << DnsArray::fromValues(c.elements.begin(), c.elements.end()) << '|';
        EXPECT_EQ(out.str(), c.written + "|");
    }
}

}  // namespace
