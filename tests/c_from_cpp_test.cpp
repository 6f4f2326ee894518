// SPDX-License-Identifier: MIT
// The C interface called from C++, beside the class it wraps: both must agree.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

TEST(CFromCpp, AgreesWithTheClass) {
    const char text[] = "{ a; b c; ; {d}; a; }";
    dnsarray* a = dnsarray_new();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(dnsarray_read(a, text, DNSARRAY_NUL_TERMINATED), 0);
    DnsArray array(text);
    EXPECT_EQ(dnsarray_size(a), array.size());
    char* written = nullptr;
    std::size_t length = 0;
    ASSERT_EQ(dnsarray_to_text(a, &written, &length), 0);
    EXPECT_EQ(std::string(written, length), array.toString());
    std::free(written);
    EXPECT_EQ(dnsarray_remove(a, "a", 1), 2U);
    array.remove("a");
    EXPECT_EQ(dnsarray_size(a), array.size());
    dnsarray_free(a);
}

// The C checked read hands out its findings as the text gives them, a stretch
// at a time: each row stands astride offsets where a stretch may end (32, 64
// and 128 KiB), a byte at a time across each, and must give the
// values and findings of the class's one read of the whole text, under every
// rule and limit.
TEST(CFromCpp, CheckedReadsAgreeAcrossTheText) {
    const std::string rows[] = {"a b; c;",     ";;;",      "x /* y\n z */ w;", "{ v { u }; }",
                                "# c\nq\t r;", "}\"s\" t", "{ /* open"};
    struct Rules {
        unsigned flags;
        std::size_t maxValues;
        std::size_t maxFindings;
    };
    const Rules rules[] = {{0, 0, 0},
                           {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0},
                           {DNSARRAY_COMMENTS, 0, 4700},
                           {DNSARRAY_ALL_WHITE_SPACE, 9000, 0}};
    const std::string filler = "192.0.2.1; ;";  // a finding every 12 bytes, so that limits fall anywhere
    for (std::size_t boundary = 32 * 1024; boundary <= 128 * 1024; boundary *= 2) {
        for (const std::string& row : rows) {
            for (std::size_t shift = 0; shift <= row.size(); ++shift) {
                std::string text;
                while (text.size() + filler.size() <= boundary - shift) {
                    text += filler;
                }
                text.append(boundary - shift - text.size(), ' ');
                text += row + " " + filler + "e";  // the end of the text has findings of its own
                for (const Rules& r : rules) {
                    DnsArray::ReadRules readRules;
                    readRules.whiteSpace = (r.flags & DNSARRAY_ALL_WHITE_SPACE) != 0
                                               ? DnsArray::WhiteSpace::ascii
                                               : DnsArray::WhiteSpace::spaces;
                    readRules.comments = (r.flags & DNSARRAY_COMMENTS) != 0;
                    readRules.maxValues = r.maxValues;
                    DnsArray whole;
                    const std::vector<DnsArray::Finding> expected = whole.readChecked(
                        text.data(), text.size(), DnsArray::CheckRules(readRules, r.maxFindings));
                    const dnsarray_check_rules c{{r.flags, r.maxValues, 0}, r.maxFindings};
                    dnsarray* a = dnsarray_new();
                    ASSERT_NE(a, nullptr);
                    dnsarray_finding* found = nullptr;
                    std::size_t count = 0;
                    const int rc =
                        dnsarray_read_checked_limited(a, text.data(), text.size(), &c, &found, &count);
                    const bool cut =
                        !expected.empty() && (expected.back().kind == DnsArray::Finding::tooManyFindings ||
                                              expected.back().kind == DnsArray::Finding::tooManyValues);
                    EXPECT_EQ(rc, cut ? -E2BIG : 0);
                    ASSERT_EQ(count, expected.size()) << boundary << " " << row << " " << shift;
                    for (std::size_t i = 0; i < count; ++i) {
                        EXPECT_EQ(found[i].kind, static_cast<unsigned>(expected[i].kind));
                        EXPECT_EQ(found[i].offset, expected[i].offset);
                        EXPECT_EQ(found[i].line, expected[i].line);
                        EXPECT_EQ(found[i].column, expected[i].column);
                        EXPECT_EQ(found[i].value, expected[i].value);
                    }
                    std::free(found);
                    char* written = nullptr;
                    ASSERT_EQ(dnsarray_to_text(a, &written, nullptr), 0);
                    EXPECT_EQ(written, whole.toString());
                    std::free(written);
                    dnsarray_free(a);
                }
            }
        }
    }
}

}  // namespace
