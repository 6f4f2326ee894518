// SPDX-License-Identifier: MIT
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reference.h"
#include "test_support.h"
#include "views_check.h"

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

namespace {

using namespace std::string_literals;

struct ReadCase {
    const char* text;
    std::vector<std::string> values;
};

const ReadCase kReadCases[] = {
    {"", {}},
    {" {;; } ;{}", {}},  // only separators
    {"{ a; b; }", {"a", "b"}},
    {"a;b", {"a", "b"}},  // braces are optional
    {";;a;;;b;;", {"a", "b"}},
    {"{ a b; c }", {"ab", "c"}},  // inner spaces are dropped, not split at
    {"a\tb;c\r\nd;\n", {"a\tb", "c\r\nd", "\n"}},
    {"a{b}c", {"abc"}},
    {"{a;b;c}x;y", {"a", "b", "cx", "y"}},
    {"{ x; y; x; }", {"x", "y", "x"}},
    {"{ 192.0.2.1; 2001:db8::53; ns1.example.net; }", {"192.0.2.1", "2001:db8::53", "ns1.example.net"}},
    {"\xff\x80;\x01", {"\xff\x80", "\x01"}},
};

TEST(Read, ConstructorTable) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        DnsArray array(c.text);
        EXPECT_THAT(values(array), ElementsAreArray(c.values));
        EXPECT_EQ(views_check::disagreement(c.text, DnsArray::ReadRules()), "");
    }
}

TEST(Read, PopulateAndSplitArrayStrReadAsTheConstructorDoes) {
    for (const ReadCase& c : kReadCases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        DnsArray populated;
        EXPECT_TRUE(populated.populate(c.text));
        EXPECT_THAT(values(populated), ElementsAreArray(c.values));
        DnsArray split;
        split.splitArrayStr(c.text);
        EXPECT_THAT(values(split), ElementsAreArray(c.values));
    }
}

TEST(Read, NullTextReadsAsEmpty) {
    DnsArray array(nullptr);
    EXPECT_EQ(array.size(), 0U);
    EXPECT_TRUE(array.populate(nullptr));
    EXPECT_EQ(array.size(), 0U);
}

TEST(Read, AgreesWithTheRulesOnValuesOfEveryLengthAndPlace) {
    // Values from 1 to 300 bytes with separators sprinkled in, so that values
    // start, end and hold dropped bytes at every offset of the reader's blocks.
    std::mt19937 random(7);
    const char alphabet[] = "ab ;{}\t\0";
    for (int round = 0; round < 300; ++round) {
        std::string text;
        const std::size_t length = random() % 700;
        for (std::size_t i = 0; i < length; ++i) {
            const bool plain = random() % 4 != 0;
            text +=
                plain ? static_cast<char>('c' + random() % 20) : alphabet[random() % (sizeof alphabet - 1)];
        }
        if (round % 3 == 0) {
            text.insert(random() % (text.size() + 1), std::string(1 + random() % 300, 'x') + " y");
        } else if (round % 3 == 1) {  // a long value with dropped bytes inside, across blocks
            std::string value;
            for (std::size_t i = 0, n = 33 + random() % 700; i < n; ++i) {
                value += random() % 10 == 0 ? " {}"[random() % 3] : static_cast<char>('c' + random() % 20);
            }
            text.insert(random() % (text.size() + 1), value);
        }
        SCOPED_TRACE(::testing::PrintToString(text));
        DnsArray array;
        array.splitArrayStr(text);
        ASSERT_THAT(values(array), ElementsAreArray(reference::read(text)));
        ASSERT_EQ(views_check::disagreement(text, DnsArray::ReadRules()), "");
    }
}

TEST(Read, CStringTextEndsAtNulButSplitArrayStrKeepsEveryByte) {
    const std::string text = "a;b\0c;d"s;
    EXPECT_THAT(values(DnsArray(text.c_str())), ElementsAre("a", "b"));
    DnsArray array;
    array.splitArrayStr(text);
    EXPECT_THAT(values(array), ElementsAre("a", "b\0c"s, "d"));
}

TEST(Read, SplitArrayStrAppendsAfterExistingElements) {
    DnsArray array("{ a; b; }");
    array.splitArrayStr("{ b; c; }");
    EXPECT_THAT(values(array), ElementsAre("a", "b", "b", "c"));
}

TEST(Read, PopulateOnANonEmptyArrayNeverTouchesTheText) {
    // Any read of a page with no access rights faults, whatever the build.
    const long page = sysconf(_SC_PAGESIZE);
    void* mapped =
        mmap(nullptr, static_cast<std::size_t>(page), PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(mapped, MAP_FAILED);
    DnsArray array("{ a; }");
    EXPECT_FALSE(array.populate(static_cast<const char*>(mapped)));
    EXPECT_THAT(values(array), ElementsAre("a"));
    munmap(mapped, static_cast<std::size_t>(page));
}

TEST(Read, PopulateReadsOnlyWhileEmpty) {
    DnsArray array;
    EXPECT_TRUE(array.populate("{ ; }"));
    EXPECT_TRUE(array.populate("{ }"));  // still empty: reads again
    EXPECT_EQ(array.size(), 0U);
    EXPECT_TRUE(array.populate("{ a; }"));
    EXPECT_FALSE(array.populate("{ b; }"));
    EXPECT_FALSE(array.populate(nullptr));  // the text is not looked at
    EXPECT_FALSE(array.populate(""));
    EXPECT_THAT(values(array), ElementsAre("a"));
}

TEST(Write, Table) {
    struct Case {
        std::vector<std::string> elements;
        const char* text;
    };
    const Case cases[] = {
        {{}, "{ }"},
        {{"x"}, "{ x; }"},
        {{"a", "b"}, "{ a; b; }"},
        {{"a", "", "b"}, "{ a; ; b; }"},
        {{""}, "{ ; }"},
        {{"a\0b"s, "c"}, "{ a; c; }"},  // each element up to its first NUL
        {{"a b", "{c}"}, "{ a b; {c}; }"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.elements));
        DnsArray array = DnsArray::fromValues(c.elements.begin(), c.elements.end());
        EXPECT_EQ(array.toString(), c.text);
        EXPECT_THAT(values(array), ElementsAreArray(c.elements));  // unchanged
    }
}

TEST(Write, EmptyAndSeparatorElementsVanishOnReadingBack) {
    DnsArray array = DnsArray::fromValues({"a", "", " ", "{;}", "b;c", "d e"});
    EXPECT_THAT(values(DnsArray(array.toString().c_str())), ElementsAre("a", "b", "c", "de"));
}

TEST(Write, RoundTripOfQualifyingElements) {
    // Any byte but NUL, space, braces and ';' survives; a fixed seed keeps failures reproducible.
    std::mt19937 random(20261231);
    std::string alphabet;
    for (int c = 1; c < 256; ++c) {
        if (!reference::isDropped(static_cast<char>(c)) && c != ';') {
            alphabet += static_cast<char>(c);
        }
    }
    for (int round = 0; round < 500; ++round) {
        std::vector<std::string> elements(random() % 8);
        for (std::string& element : elements) {
            element.resize(1 + random() % 12);
            for (char& c : element) {
                c = alphabet[random() % alphabet.size()];
            }
        }
        DnsArray array = DnsArray::fromValues(elements.begin(), elements.end());
        DnsArray back(array.toString().c_str());
        ASSERT_THAT(values(back), ElementsAreArray(elements));
    }
}

TEST(RemoveChars, Table) {
    struct Case {
        std::string text;
        const char* pattern;
        std::string after;
    };
    const Case cases[] = {
        {" a b  c ", " ", "abc"},
        {"{a}{", "{", "a}"},
        {"abc", ";", "abc"},  // absent: unchanged
        {"", " ", ""},
        {"a\0 b"s, " ", "a\0b"s},
        {"aabb", "ab", "ab"},  // the joined "ab" is not searched again
        {"abab", "ab", ""},
        {"aaa", "aa", "a"},
        {"abc", "", "abc"},
        {"abc", nullptr, "abc"},
    };
    DnsArray array("{ untouched; }");
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text) + " pattern " + ::testing::PrintToString(c.pattern));
        std::string text = c.text;
        array.removeChars(text, c.pattern);
        EXPECT_EQ(text, c.after);
    }
    EXPECT_THAT(values(array), ElementsAre("untouched"));
}

// The header's examples, so the documentation cannot drift from the code.
TEST(HeaderExamples, HoldAsWritten) {
    DnsArray servers("{ 192.0.2.1; ns1.example.net; }");
    servers.add("2001:db8::53");
    servers.remove("192.0.2.1");
    EXPECT_TRUE(servers.isPresent("ns1.example.net"));
    EXPECT_EQ(servers.toString(), "{ ns1.example.net; 2001:db8::53; }");

    DnsArray a;
    a.splitArrayStr("{ a; b c; }");
    EXPECT_THAT(values(a), ElementsAre("a", "bc"));
    a.splitArrayStr(";;a;;;b;;");
    EXPECT_THAT(values(a), ElementsAre("a", "bc", "a", "b"));

    DnsArray p;
    EXPECT_TRUE(p.populate("{ a; }"));
    EXPECT_FALSE(p.populate("{ b; }"));
    EXPECT_THAT(values(p), ElementsAre("a"));

    DnsArray q("a;b");
    EXPECT_TRUE(q.isPresent("a"));
    EXPECT_FALSE(q.isPresent("A"));
    EXPECT_EQ(DnsArray().toString(), "{ }");
    EXPECT_EQ(q.toString(), "{ a; b; }");

    std::string s = "a b c";
    q.removeChars(s, " ");
    EXPECT_EQ(s, "abc");
    s = "aabb";
    q.removeChars(s, "ab");
    EXPECT_EQ(s, "ab");
}

}  // namespace
