// SPDX-License-Identifier: MIT
// Which values come back as themselves from the written form: the library's
// answer held against what reading the written form really gives, under every
// set of rules, and the byte it names.
#include <DnsArray.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

using namespace std::string_literals;
using Rules = DnsArray::ReadRules;
constexpr std::size_t kNone = std::string::npos;

Rules rulesOf(DnsArray::WhiteSpace whiteSpace, bool comments, std::size_t maxValueBytes = 0) {
    Rules rules;
    rules.whiteSpace = whiteSpace;
    rules.comments = comments;
    rules.maxValueBytes = maxValueBytes;
    return rules;
}

// Whether `value`, alone in an array written as text, reads back as itself.
bool readsBack(const std::string& value, const Rules& rules) {
    DnsArray array;
    array.read(DnsArray::fromValues({value}).toString(), rules);
    return values(array) == std::vector<std::string>{value};
}

TEST(FirstUnwritable, NamesTheByteThatStopsTheValue) {
    const Rules plain;
    const Rules ascii = rulesOf(DnsArray::WhiteSpace::ascii, false);
    const Rules comments = rulesOf(DnsArray::WhiteSpace::spaces, true);
    const Rules limited = rulesOf(DnsArray::WhiteSpace::spaces, false, 4);
    const struct {
        std::string value;
        Rules rules;
        std::size_t at;
    } cases[] = {
        {"ns1.example.net", plain, kNone},
        {"", plain, 0},
        {"a b", plain, 1},
        {"{a", plain, 0},
        {"a}", plain, 1},
        {"a;b", plain, 1},
        {"ab\0c"s, plain, 2},
        {"a\tb\nc\rd\ve\ff", plain, kNone},  // the default rules keep every other white space
        {"a\tb", ascii, 1},
        {"ab\r", ascii, 2},
        {"\n", ascii, 0},
        {"a#b", plain, kNone},
        {"a#b", comments, 1},
        {"a/b*/c", comments, kNone},  // '/' starts a comment only before '/' or '*'
        {"a/", comments, kNone},
        {"x//y", comments, 1},
        {"x/*y", comments, 1},
        {"abcd", limited, kNone},
        {"abcde", limited, 4},
        {"ab c", limited, 2},
        {"\"quoted\"", ascii, kNone},  // a finding when read, but it comes back
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.value));
        EXPECT_EQ(DnsArray::firstUnwritable(c.value, c.rules), c.at);
        EXPECT_EQ(DnsArray::firstUnwritable(c.value.data(), c.value.size(), c.rules), c.at);
        EXPECT_EQ(readsBack(c.value, c.rules), c.at == kNone);
    }
}

// Random values holding the bytes that matter, under every set of rules: the
// answer is "none" exactly when the value reads back, and the value up to
// the byte named reads back.
TEST(FirstUnwritable, AgreesWithReadingTheWrittenForm) {
    const char alphabet[] = {'b', ' ', '\t', '\n', '\r', '\v', '\f', ';', '{', '}', '#', '/', '*', '\0', '"'};
    std::mt19937 random(28);
    for (const auto whiteSpace : {DnsArray::WhiteSpace::spaces, DnsArray::WhiteSpace::ascii}) {
        for (const bool comments : {false, true}) {
            for (const std::size_t limit : {0, 3}) {
                const Rules rules = rulesOf(whiteSpace, comments, limit);
                for (int round = 0; round < 3000; ++round) {
                    // Mostly plain bytes, so that values of every length up to 40
                    // take each path of the check, with a stopping byte anywhere.
                    std::string value(random() % 41, 'a');
                    for (char& c : value) {
                        c = random() % 8 == 0 ? alphabet[random() % sizeof alphabet] : 'a';
                    }
                    SCOPED_TRACE(::testing::PrintToString(value) + " comments " + std::to_string(comments) +
                                 " limit " + std::to_string(limit));
                    const std::size_t at = DnsArray::firstUnwritable(value, rules);
                    ASSERT_EQ(at == kNone, readsBack(value, rules));
                    if (at != kNone && at > 0) {
                        ASSERT_LT(at, value.size() + 1);
                        ASSERT_TRUE(readsBack(value.substr(0, at), rules));
                    }
                }
            }
        }
    }
}

}  // namespace
