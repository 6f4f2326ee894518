// SPDX-License-Identifier: MIT
// The members named as std::list names them run the same code on a DnsArray
// and on a std::list<std::string>, and must leave both alike.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <list>
#include <numeric>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "test_support.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

namespace {

using namespace std::string_literals;
using Model = std::list<std::string>;

// Checked at compile time. The second assertion names swap without std:: and with no
// using-declaration in scope, so it needs a free swap that a plain call on two DnsArrays finds.
static_assert(noexcept(std::declval<DnsArray&>().swap(std::declval<DnsArray&>())), "member swap is noexcept");
static_assert(noexcept(swap(std::declval<DnsArray&>(), std::declval<DnsArray&>())), "free swap is noexcept");
// The type must match exactly: a front() that returned a copy, or a non-const reference, would
// stop the build here.
static_assert(std::is_same<decltype(std::declval<const DnsArray&>().front()), const std::string&>::value,
              "a const array's front cannot change it");

const std::string kLong(40, 'v');  // no small-string buffer holds it

// Each operation is one generic lambda, run on both containers; what it gives
// (a summary of returned values) must be the same too.
struct Operation {
    const char* name;
    // True where the body calls front() or back() or steps past begin(). On an empty container
    // that is undefined behaviour for std::list, so RunAsOnAStdList skips the empty start for
    // these entries.
    bool needsElement;
    // Plain function pointers, so the lambdas stored here must capture nothing. A body can use its
    // parameter c, its own locals and namespace-scope constants such as kLong.
    std::string (*onArray)(DnsArray&);
    std::string (*onModel)(Model&);
};

// The body is pasted twice, once with c as a DnsArray and once as a std::list, so it must compile
// for both. The preprocessor shields commas inside parentheses but not inside braces: a body
// declaring two variables with one comma would be split into an extra macro argument.
#define OPERATION(name, needsElement, body) \
    Operation { name, needsElement, [](DnsArray & c) -> std::string body, [](Model & c) -> std::string body }

// Each body changes c and returns a string describing what its calls gave back. For example, the
// insert entry run on {"a"} leaves "first", kLong, "a", "" and returns "first", the forty v's,
// nothing for the empty element, then the size "4". The swap entry swaps three times, so c ends up
// holding just "s" and its final contents differ from the start.
const Operation kOperations[] = {
    OPERATION("push_back copy", false,
              {
                  const std::string value = kLong;
                  c.push_back(value);
                  return value;  // the caller's string is untouched
              }),
    OPERATION("push_back move", false,
              {
                  std::string value = kLong + "m";
                  c.push_back(std::move(value));
                  return c.back();
              }),
    OPERATION("emplace_back", false,
              {
                  std::string& made = c.emplace_back(3, 'x');
                  made += "!";  // the reference is to the element itself
                  c.emplace_back();
                  c.emplace_back("lit");
                  return made;
              }),
    OPERATION("insert at begin, middle, end", false,
              {
                  std::string seen = *c.insert(c.begin(), "first");
                  seen += *c.insert(std::next(c.cbegin()), kLong);
                  seen += *c.insert(c.end(), "");
                  return seen + std::to_string(c.size());
              }),
    OPERATION("front and back", true,
              {
                  std::string seen = c.front() + "|" + c.back();
                  c.front() = "F";
                  c.back() += "B";
                  const auto& constant = c;
                  return seen + constant.front() + constant.back();
              }),
    OPERATION("erase an empty range", false,
              { return std::to_string(std::distance(c.begin(), c.erase(c.cbegin(), c.cbegin()))); }),
    OPERATION("erase all but the first", true,
              {
                  auto after = c.erase(std::next(c.cbegin()), c.cend());
                  return std::to_string(after == c.end());
              }),
    OPERATION("erase all", false,
              {
                  auto after = c.erase(c.cbegin(), c.cend());
                  return std::to_string(after == c.end());
              }),
    OPERATION("erase-remove idiom", false,
              {
                  c.erase(std::remove(c.begin(), c.end(), "a"), c.end());
                  return "";
              }),
    OPERATION("swap, member and free", false,
              {
                  std::remove_reference_t<decltype(c)> other;
                  other.push_back("s");
                  const auto kept = std::next(c.begin(), 0);  // begin() of the original elements
                  c.swap(other);
                  std::string seen = std::to_string(other.size()) + c.front();
                  using std::swap;
                  swap(c, other);
                  seen += std::to_string(c.begin() == kept);  // the same nodes came back
                  swap(c, other);
                  return seen;
              }),
};

#undef OPERATION

TEST(Members, RunAsOnAStdList) {
    // The starts cover no element, one, a repeated value, and a mix of empty, spaced, long and
    // NUL-holding strings. The s suffix on "a\0b" keeps all three bytes; without it the string
    // would end at the NUL.
    const std::vector<std::string> starts[] = {{}, {"a"}, {"a", "b", "a"}, {"", "x y", "a\0b"s, kLong}};
    for (const Operation& operation : kOperations) {
        for (const std::vector<std::string>& start : starts) {
            if (operation.needsElement && start.empty()) {
                continue;
            }
            SCOPED_TRACE(std::string(operation.name) + " on " + ::testing::PrintToString(start));
            // Both containers are built afresh for each operation and start, so no operation sees
            // what an earlier one left behind.
            DnsArray array = DnsArray::fromValues(start.begin(), start.end());
            Model model(start.begin(), start.end());
            // This runs the operation on both containers as well as comparing the summaries, so
            // the contents can be compared only after it.
            EXPECT_EQ(operation.onArray(array), operation.onModel(model));
            EXPECT_THAT(values(array), ElementsAreArray(model));
        }
    }
}

TEST(Members, RemoveDuplicatesKeepsTheFirstOfEach) {
    struct Case {
        std::vector<std::string> elements;
        std::vector<std::string> kept;
    };
    const Case cases[] = {
        {{}, {}},
        {{"a"}, {"a"}},
        {{"b", "a", "b", "a", "c"}, {"b", "a", "c"}},  // not neighbours: unique() would keep all
        {{"x", "x", "x", "x"}, {"x"}},
        {{"", "y", ""}, {"", "y"}},
        {{"a\0b"s, "a\0c"s, "a\0b"s, "a"}, {"a\0b"s, "a\0c"s, "a"}},  // whole bytes, past a NUL
        {{"a", "A", kLong, kLong + "x", kLong}, {"a", "A", kLong, kLong + "x"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.elements));
        DnsArray array = DnsArray::fromValues(c.elements.begin(), c.elements.end());
        // The address is taken before the call because the first element is the first of its value
        // and must survive. An empty array has no front() to point to, hence the null.
        const std::string* first = array.empty() ? nullptr : &array.front();
        // The return value is the number of elements removed: b, a, b, a, c keeps three of five,
        // so it must be 2.
        EXPECT_EQ(array.removeDuplicates(), c.elements.size() - c.kept.size());
        EXPECT_THAT(values(array), ElementsAreArray(c.kept));
        if (first != nullptr) {
            EXPECT_EQ(&array.front(), first);  // kept elements are not copies
        }
        // A second pass finds nothing left to remove and must report zero.
        EXPECT_EQ(array.removeDuplicates(), 0U);
    }
}

// Every call form picks one overload, and they agree: a literal and a
// std::string go to the std::string members, a view to its own.
TEST(Members, StringViewCallsAgreeWithTheStringOnes) {
    const std::string backing = "a\0bcd"s;
    // The second view covers the first three of backing's five bytes: a, NUL, b. The byte after it
    // is c, not a terminator, so its length alone tells where it ends.
    const std::string_view views[] = {"a", std::string_view(backing).substr(0, 3), "ab", "", "zz"};
    // Of the views above, "a", the three-byte one and "" are present, while "ab" and "zz" are
    // absent, so the two overloads must agree on both answers.
    DnsArray array = DnsArray::fromValues({"a", "a\0b"s, ""});
    const DnsArray& constant = array;
    for (const std::string_view view : views) {
        SCOPED_TRACE(::testing::PrintToString(std::string(view)));
        const std::string s(view);
        EXPECT_EQ(array.isPresent(view), array.isPresent(s));
        EXPECT_EQ(constant.isPresent(view), constant.isPresent(s));
    }
    EXPECT_TRUE(array.isPresent("a"));
    EXPECT_TRUE(constant.isPresent("a"));
    EXPECT_FALSE(constant.isPresent(std::string_view("ab")));
    EXPECT_TRUE(constant.isPresent(std::string_view(backing).substr(0, 3)));  // a view is not read to a NUL

    DnsArray byView;
    DnsArray byString;
    for (const std::string_view view : views) {
        byView.add(view);
        byView.push_back(view);
        byString.add(std::string(view));
        byString.push_back(std::string(view));
    }
    EXPECT_TRUE(byView == byString);
    // Each view went in twice, through add and through push_back, so remove has to take out both
    // copies of "a" for isPresent to turn false below. "ab" must stay, since only whole values
    // match.
    byView.remove(std::string_view("a"));
    byString.remove("a");
    EXPECT_TRUE(byView == byString);
    EXPECT_FALSE(byView.isPresent(std::string_view("a")));
    EXPECT_TRUE(byView.isPresent(std::string_view("ab")));
}

// What the README names: the inserters and the algorithms that a
// std::list<std::string> takes.
TEST(Members, StandardInsertersAndAlgorithms) {
    const std::vector<std::string> source = {"b", "a", "b", "", "c"};
    DnsArray array;
    std::copy(source.begin(), source.end(), std::back_inserter(array));
    EXPECT_THAT(values(array), ElementsAreArray(source));

    // The inserter starts before the second element and moves on after each insertion, so "b", "a"
    // land in order: b, then b a, then a b "" c.
    std::copy(source.begin(), source.begin() + 2, std::inserter(array, std::next(array.begin())));
    EXPECT_THAT(values(array), ElementsAre("b", "b", "a", "a", "b", "", "c"));

    // remove_if only moves the kept values forward and returns the new end; erase then drops the
    // leftover tail. That leaves b b a a b c, which unique reduces to b a b c.
    array.erase(std::remove_if(array.begin(), array.end(), [](const std::string& v) { return v.empty(); }),
                array.end());
    array.erase(std::unique(array.begin(), array.end()), array.end());  // neighbours only
    EXPECT_THAT(values(array), ElementsAre("b", "a", "b", "c"));

    DnsArray upper;
    // The lambda takes its string by value, so upper-casing changes a copy and array keeps its own
    // elements. The letter arithmetic holds because the values left here are lower-case letters
    // only.
    std::transform(array.begin(), array.end(), std::back_inserter(upper), [](std::string v) {
        std::transform(v.begin(), v.end(), v.begin(),
                       [](char ch) { return static_cast<char>(ch - 'a' + 'A'); });
        return v;
    });
    EXPECT_THAT(values(upper), ElementsAre("B", "A", "B", "C"));
    EXPECT_EQ(std::accumulate(array.begin(), array.end(), std::string()), "babc");
    EXPECT_EQ(std::count(array.cbegin(), array.cend(), "b"), 2);
    std::reverse(array.begin(), array.end());
    EXPECT_THAT(values(array), ElementsAre("c", "b", "a", "b"));

    using std::swap;
    swap(array, upper);
    EXPECT_THAT(values(array), ElementsAre("B", "A", "B", "C"));
    std::swap(array, upper);  // by moves: still right
    EXPECT_THAT(values(array), ElementsAre("c", "b", "a", "b"));
}

// swap exchanges the elements themselves, as std::list's does: iterators,
// pointers and references follow their elements into the other array.
TEST(Members, SwapMovesTheElementsThemselves) {
    DnsArray a = DnsArray::fromValues({kLong + "a1", kLong + "a2"});
    DnsArray b = DnsArray::fromValues({kLong + "b1"});
    // The iterator and both pointers are taken before any swap and used after it, so a swap that
    // copied strings or exchanged their contents in place would fail the address checks below.
    const DnsArray::iterator first = a.begin();
    const std::string* const second = &*std::next(a.begin());
    const std::string* const other = &b.front();
    a.swap(b);
    EXPECT_EQ(&b.front(), &*first);
    EXPECT_EQ(&*std::next(b.begin()), second);
    // Two steps from the old first element must reach the end of b, not of a: the moved nodes have
    // to be linked to their new owner's end.
    EXPECT_EQ(std::next(first, 2), b.end());
    EXPECT_EQ(&a.front(), other);
    using std::swap;
    swap(a, b);  // the free one likewise
    EXPECT_EQ(&a.front(), &*first);
    EXPECT_EQ(&b.front(), other);
    // After two swaps the iterator still reads its original element, now back in a.
    EXPECT_EQ(*first, kLong + "a1");
}

}  // namespace
