// SPDX-License-Identifier: MIT
// Reading under rules: values and located findings for each set of rules, the
// reference model, pieces of every size, places, limits and strict reading.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "reference.h"
#include "test_support.h"
#include "views_check.h"

namespace {

using Finding = DnsArray::Finding;
using Place = DnsArray::Place;
using Rules = DnsArray::ReadRules;
using ::testing::ElementsAreArray;

// Stands in the value column for a finding that belongs to no value, such as an empty value or an
// unbalanced brace, and in a place that has no ';'.
constexpr std::size_t kNone = Finding::noValue;

// Sets only the white space and comment rules; the limits keep the defaults of ReadRules, and
// tests that need limits set them on a copy.
Rules rulesOf(DnsArray::WhiteSpace whiteSpace, bool comments) {
    Rules rules;
    rules.whiteSpace = whiteSpace;
    rules.comments = comments;
    return rules;
}

// The four sets of rules: spaces or every white space, comments off or on.
const Rules kPlain = Rules();
const Rules kAscii = rulesOf(DnsArray::WhiteSpace::ascii, false);
const Rules kSpacesComments = rulesOf(DnsArray::WhiteSpace::spaces, true);
const Rules kConfiguration = Rules::configuration();
// Holds copies of the four sets above, so it must stay below them: objects in one source file are
// initialized in the order they are written.
const Rules kAllRules[] = {kPlain, kAscii, kSpacesComments, kConfiguration};

// A finding as the tables write it.
struct Found {
    // Holds one Finding::Kind. It is a plain unsigned because Finding's kinds are also combined as
    // bits, and the table rows can then name them without a cast.
    unsigned kind;
    std::size_t line;
    std::size_t column;
    std::size_t value;
    // ElementsAreArray and EXPECT_EQ compare rows through this operator.
    bool operator==(const Found& o) const {
        return kind == o.kind && line == o.line && column == o.column && value == o.value;
    }
};

// GoogleTest prints a failed comparison through this operator, so a mismatch reads as a
// description with its line and column instead of raw bytes.
std::ostream& operator<<(std::ostream& out, const Found& f) {
    return out << Finding::describe(static_cast<Finding::Kind>(f.kind)) << " at " << f.line << ":" << f.column
               << " value " << static_cast<long long>(f.value);
}

// Leaves out the byte offset, which the tables do not write. Tests that must compare offsets too
// use `exact`.
std::vector<Found> brief(const std::vector<Finding>& findings) {
    std::vector<Found> out;
    for (const Finding& f : findings) {
        out.push_back({f.kind, f.line, f.column, f.value});
    }
    return out;
}

// Findings and places compared whole, every member.
using Exact = std::tuple<unsigned, std::size_t, std::size_t, std::size_t, std::size_t>;
// Tuples bring their own comparison and printing, so whole vectors of findings can stand in one
// EXPECT_EQ.
std::vector<Exact> exact(const std::vector<Finding>& findings) {
    std::vector<Exact> out;
    for (const Finding& f : findings) {
        out.emplace_back(f.kind, f.offset, f.line, f.column, f.value);
    }
    return out;
}
// The same for places: first byte, one past the last byte, and the offset of the ';' that ended
// the value.
std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> exact(const std::vector<Place>& places) {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> out;
    for (const Place& p : places) {
        out.emplace_back(p.begin, p.end, p.semicolon);
    }
    return out;
}

// One text under one set of rules, with the values it must give and its findings in the order they
// are reported.
struct Case {
    std::string text;
    Rules rules;
    std::vector<std::string> values;
    std::vector<Found> findings;
};

// Under the configuration rules the comment ends at the line end, so localhost stays a value of
// its own. Under the plain rules everything from '#' to the next ';' becomes one value, with the
// line end inside it.
const std::string kMatchList = "{ 192.0.2.0/24; !203.0.113.7; # blocked host\n localhost; }";

// Lines and columns count from 1, values from 0. What is known only at the end of the text is
// placed one past its last byte: "{ a; b; " has 8 bytes and its unbalanced brace stands at column
// 9. Several findings may share one place, and then their order in the row counts as well.
const Case kCases[] = {
    // The address-match list: a comment swallowed the next entry.
    {kMatchList, kConfiguration, {"192.0.2.0/24", "!203.0.113.7", "localhost"}, {}},
    {kMatchList,
     kPlain,
     {"192.0.2.0/24", "!203.0.113.7", "#blockedhost\nlocalhost"},
     {{Finding::commentLike, 1, 31, 2},
      {Finding::joinedWords, 1, 32, 2},
      {Finding::joinedWords, 1, 40, 2},
      {Finding::whiteSpaceInValue, 1, 45, 2},
      {Finding::joinedWords, 2, 1, 2}}},
    // A statement's name and its block.
    {"forwarders { 192.0.2.53; };",
     kConfiguration,
     {"forwarders192.0.2.53"},
     {{Finding::outsideBraces, 1, 1, 0},
      {Finding::joinedWords, 1, 11, 0},
      {Finding::braceInValue, 1, 11, 0}}},
    {"{ 192.0.2.1 192.0.2.2; }", kPlain, {"192.0.2.1192.0.2.2"}, {{Finding::joinedWords, 1, 12, 0}}},
    {"{ 192.0.2.10 port 5353; }",
     kConfiguration,
     {"192.0.2.10port5353"},
     {{Finding::joinedWords, 1, 13, 0}, {Finding::joinedWords, 1, 18, 0}}},
    {"{ \"ns2 example\"; }",
     kConfiguration,
     {"\"ns2example\""},
     {{Finding::quote, 1, 3, 0}, {Finding::joinedWords, 1, 7, 0}}},
    {"{ 'a'; }", kPlain, {"'a'"}, {{Finding::quote, 1, 3, 0}}},
    {std::string("{ a\0b; }", 8), kPlain, {std::string("a\0b", 3)}, {{Finding::nulByte, 1, 4, 0}}},
    // Nested blocks are read flat; the "};" that ends one is no empty value.
    {"{ a; { b; }; };", kConfiguration, {"a", "b"}, {{Finding::nestedBrace, 1, 6, kNone}}},
    {"{ a; } }", kConfiguration, {"a"}, {{Finding::unbalancedBrace, 1, 8, kNone}}},
    {"{ a; b; ", kConfiguration, {"a", "b"}, {{Finding::unbalancedBrace, 1, 9, kNone}}},
    {"{ a; } b;", kConfiguration, {"a", "b"}, {{Finding::outsideBraces, 1, 8, 1}}},
    {"{a}b;",
     kPlain,
     {"ab"},
     {{Finding::braceInValue, 1, 3, 0},
      {Finding::missingSemicolon, 1, 3, 0},
      {Finding::outsideBraces, 1, 4, 0}}},
    {"{ ;a;; }; ;",
     kConfiguration,
     {"a"},
     {{Finding::emptyValue, 1, 3, kNone},
      {Finding::emptyValue, 1, 6, kNone},
      {Finding::emptyValue, 1, 11, kNone}}},
    {"{ a; b }", kPlain, {"a", "b"}, {{Finding::missingSemicolon, 1, 7, 1}}},
    {"a", kPlain, {"a"}, {{Finding::outsideBraces, 1, 1, 0}, {Finding::missingSemicolon, 1, 2, 0}}},
    // Line ends: values under the spaces rule, dropped under the ASCII rule.
    {"{\ta;\n}",
     kPlain,
     {"\ta", "\n"},
     {{Finding::whiteSpaceInValue, 1, 2, 0},
      {Finding::whiteSpaceInValue, 1, 5, 1},
      {Finding::missingSemicolon, 2, 1, 1}}},
    {"{\ta;\n}", kAscii, {"a"}, {}},
    {"{ a;\r\n b; }",
     kPlain,
     {"a", "\r\nb"},
     {{Finding::whiteSpaceInValue, 1, 5, 1}, {Finding::joinedWords, 2, 1, 1}}},
    {"{ a;\r\n\v\f b; }", kAscii, {"a", "b"}, {}},
    // A byte-order mark: dropped under the ASCII rule, kept and reported under spaces.
    {"\xEF\xBB\xBF{ a; }", kAscii, {"a"}, {}},
    {"\xEF\xBB\xBF{ a; }",
     kPlain,
     {"\xEF\xBB\xBF"
      "a"},
     {{Finding::outsideBraces, 1, 1, 0},
      {Finding::byteOrderMark, 1, 1, 0},
      {Finding::joinedWords, 1, 4, 0},
      {Finding::braceInValue, 1, 4, 0}}},
    {"\xEF\xBB{ a; }",
     kAscii,
     {"\xEF\xBB"
      "a"},
     {{Finding::outsideBraces, 1, 1, 0}, {Finding::joinedWords, 1, 3, 0}, {Finding::braceInValue, 1, 3, 0}}},
    {"{ a; }\xEF\xBB\xBF;", kAscii, {"a", "\xEF\xBB\xBF"}, {{Finding::outsideBraces, 1, 7, 1}}},
    // Comments: values that look like them when off; dropped, with what they hold, when on.
    {"{ //x; #y; /*z; }",
     kPlain,
     {"//x", "#y", "/*z"},
     {{Finding::commentLike, 1, 3, 0}, {Finding::commentLike, 1, 8, 1}, {Finding::commentLike, 1, 12, 2}}},
    {"{ //x; #y; /*z; }", kConfiguration, {}, {{Finding::unbalancedBrace, 1, 18, kNone}}},
    {"{ a; /* b; } */ c; }", kConfiguration, {"a", "c"}, {}},
    {"{ a; /* b; }",
     kConfiguration,
     {"a"},
     {{Finding::openComment, 1, 6, kNone}, {Finding::unbalancedBrace, 1, 13, kNone}}},
    {"{ a /* b",
     kConfiguration,
     {"a"},
     {{Finding::missingSemicolon, 1, 4, 0},
      {Finding::openComment, 1, 5, kNone},
      {Finding::unbalancedBrace, 1, 9, kNone}}},
    {"{ a/*x*/b; a/b; a/ b; /*/ */c; }",
     kConfiguration,
     {"ab", "a/b", "a/b", "c"},
     {{Finding::joinedWords, 1, 4, 0}, {Finding::joinedWords, 1, 19, 2}}},
    {"{ a; # c\n b; }",
     kSpacesComments,
     {"a", "\nb"},
     {{Finding::whiteSpaceInValue, 1, 9, 1}, {Finding::joinedWords, 2, 1, 1}}},
    {"{ a; // c; d\n}", kConfiguration, {"a"}, {}},
    // Written text has no finding.
    {"{ }", kPlain, {}, {}},
    {"{ a; b; }", kConfiguration, {"a", "b"}, {}},
};

// Appends to the array it is given, so the caller decides whether the read starts with an empty
// array or a filled one.
std::vector<Found> readCase(const Case& c, DnsArray& array) {
    return brief(array.readChecked(c.text, c.rules));
}

TEST(Rules, TextsReadToValuesAndLocatedFindings) {
    // Each row goes through every way of reading: with findings, into a filled array, without
    // findings, through the reference model, and through the comparison in views_check.
    for (const Case& c : kCases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        DnsArray array;
        EXPECT_THAT(readCase(c, array), ElementsAreArray(c.findings));
        EXPECT_THAT(values(array), ElementsAreArray(c.values));
        // Into an array that holds values already: each finding still names
        // its value among those this read appended.
        DnsArray filled = DnsArray::fromValues({"held1", "held2", "held3"});
        EXPECT_THAT(readCase(c, filled), ElementsAreArray(c.findings));
        // Reading without findings must give the same values. It returns true even for rows full
        // of findings, because only a limit makes `read` return false.
        DnsArray plain;
        EXPECT_TRUE(plain.read(c.text, c.rules));
        EXPECT_THAT(values(plain), ElementsAreArray(c.values));
        // Holds the model against the table too, so that the random test below does not rest on a
        // model that disagrees with these written rows.
        EXPECT_THAT(reference::readRules(c.text, c.rules).values, ElementsAreArray(c.values));
        EXPECT_EQ(views_check::disagreement(c.text, c.rules), "");
    }
}

TEST(Rules, EveryKindIsDescribedApart) {
    std::vector<std::string> texts;
    // Each kind is a single bit, so shifting visits them one by one. If the kinds were 1, 2 and 4,
    // allKinds would be 7 and the loop would end at 8.
    for (unsigned kind = 1; kind < Finding::allKinds; kind <<= 1) {
        texts.push_back(Finding::describe(static_cast<Finding::Kind>(kind)));
        EXPECT_NE(texts.back(), "unknown finding") << kind;
    }
    // std::unique only finds equal neighbours, so the texts are sorted first. It returns the end
    // iterator exactly when no two descriptions are equal.
    std::sort(texts.begin(), texts.end());
    EXPECT_EQ(std::unique(texts.begin(), texts.end()), texts.end());
    EXPECT_STREQ(Finding::describe(static_cast<Finding::Kind>(0)), "unknown finding");
    // Two kinds joined as bits are a valid mask for choosing kinds, but they have no description
    // of their own.
    EXPECT_STREQ(Finding::describe(static_cast<Finding::Kind>(Finding::quote | Finding::nulByte)),
                 "unknown finding");
}

// Holds `read` and `readChecked` under default rules against splitArrayStr, on texts with empty
// pieces, tabs, braces inside values, a NUL byte and unread comment signs.
TEST(Rules, DefaultRulesReadAsTheTextForm) {
    // The length is given for the text with the NUL byte, as a string made from the bare literal
    // would end after "a".
    const std::string texts[] = {"", ";;a;;;b;;", "{ a b\t; c{d}e; }x;y", std::string("a\0b;\n", 5),
                                 "#a;//b;/*c"};
    for (const std::string& text : texts) {
        SCOPED_TRACE(::testing::PrintToString(text));
        DnsArray split;
        split.splitArrayStr(text);
        DnsArray read;
        EXPECT_TRUE(read.read(text, Rules()));
        DnsArray checked;
        checked.readChecked(text, Rules());
        EXPECT_EQ(read, split);
        EXPECT_EQ(checked, split);
    }
}

// Random texts from the bytes that matter, short and past several 64-byte
// blocks, under every set of rules and some limits: read, readChecked, and a
// Reader in random pieces with and without findings agree with the model.
TEST(Rules, ReadsAgreeWithTheModel) {
    // White space, braces, separators, comment signs, quotes, the three bytes of a byte-order mark
    // and NUL. The mark's bytes are drawn singly, so broken marks turn up as well.
    const std::string special = std::string(" \t\n\r\v\f{};#/*\"'\xEF\xBB\xBF", 18) + '\0';
    std::mt19937 random(17);
    for (int round = 0; round < 4000; ++round) {
        // Even rounds make texts of up to 39 bytes, which stay within one block; odd rounds go up
        // to 399, which is more than six blocks of 64.
        std::string text(random() % (round % 2 == 0 ? 40 : 400), ' ');
        const unsigned plainShare = random() % 8;  // in eighths
        for (char& c : text) {
            // With a share of 3, the draws 0, 1 and 2 out of 8 give a letter and the other five a
            // special byte. A share of 0 gives special bytes alone.
            c = random() % 8 < plainShare ? static_cast<char>('a' + random() % 3)
                                          : special[random() % special.size()];
        }
        // Three random bytes would rarely form a whole mark at the very start, where the ASCII
        // rule drops it, so one text in four is given one.
        if (random() % 4 == 0) {
            text.insert(0, "\xEF\xBB\xBF");
        }
        // A copy, because the limits set next must not stay in kAllRules for later rounds.
        Rules rules = kAllRules[random() % 4];
        // About one round in three draws a limit from 0 to 39, where 0 again means none. The byte
        // limit below draws from 1 to 80, so a drawn one is always in force.
        rules.maxValues = random() % 3 == 0 ? random() % 40 : 0;
        rules.maxValueBytes = random() % 3 == 0 ? 1 + random() % 80 : 0;
        SCOPED_TRACE(::testing::PrintToString(text));
        SCOPED_TRACE(round);
        const reference::RulesRead expected = reference::readRules(text, rules);

        DnsArray read;
        // The read returns false exactly when the model says a limit stopped it, and the values
        // before the stop are kept.
        EXPECT_EQ(read.read(text, rules), expected.stoppedBy == 0);
        EXPECT_THAT(values(read), ElementsAreArray(expected.values));

        DnsArray checked;
        const std::vector<Finding> findings = checked.readChecked(text, rules);
        EXPECT_THAT(values(checked), ElementsAreArray(expected.values));
        // When a limit stops the read, the finding that names the limit must be the last one, with
        // nothing reported after it.
        const bool stoppedLast = !findings.empty() && findings.back().kind == expected.stoppedBy;
        EXPECT_TRUE(expected.stoppedBy == 0 || stoppedLast);
        // Offsets may repeat but never go back: a gap followed by a brace reports two findings at
        // one byte.
        EXPECT_TRUE(std::is_sorted(findings.begin(), findings.end(),
                                   [](const Finding& a, const Finding& b) { return a.offset < b.offset; }));

        DnsArray quiet;
        // This reader is given no findings vector, so its pieces of up to 149 bytes take the path
        // without findings, some of them longer than a 64-byte block.
        DnsArray::Reader quietReader(rules);
        for (std::size_t at = 0; at < text.size();) {
            // A piece may be empty, which tests that feeding nothing changes nothing. The loop
            // still ends, as later draws move `at` on.
            const std::size_t size = std::min<std::size_t>(random() % 150, text.size() - at);
            quietReader.feed(quiet, text.data() + at, size);
            at += size;
            // The offset normally equals the bytes fed so far. It falls behind only when a limit
            // stopped the reader, which then stays at the byte that stopped it.
            if (quietReader.offset() != at) {
                EXPECT_TRUE(expected.stoppedBy != 0);
                break;
            }
        }
        // `finish` repeats the verdict of the whole read, so a stop in an earlier piece is not
        // lost.
        EXPECT_EQ(quietReader.finish(quiet), expected.stoppedBy == 0);
        EXPECT_EQ(quiet, checked);

        DnsArray pieced;
        DnsArray::Reader reader(rules);
        std::vector<Finding> piecedFindings;
        for (std::size_t at = 0; at < text.size();) {
            // Pieces of 0 to 5 bytes cut through comment signs, byte-order marks and values.
            // Feeding goes on after a stop here, and the extra bytes must add no value and no
            // finding.
            const std::size_t size = std::min<std::size_t>(random() % 6, text.size() - at);
            reader.feed(pieced, text.data() + at, size, &piecedFindings);
            at += size;
        }
        reader.finish(pieced, &piecedFindings);
        EXPECT_EQ(pieced, checked);
        // Offsets are compared too, so each position has to count from the start of the text and
        // not of the piece.
        EXPECT_EQ(exact(piecedFindings), exact(findings));

        // One round in three also draws a findings limit from 0 to 5; the others pass 0, which is
        // no limit.
        EXPECT_EQ(views_check::disagreement(text, rules, random() % 3 == 0 ? random() % 6 : 0), "");
    }
}

// Values that read back under the rules and hold nothing a finding is about:
// what toString writes of them has no finding.
TEST(Rules, WrittenTextHasNoFinding) {
    // There is no space, brace or ';' here, so a value can fail to read back only through a
    // comment sign or a tab.
    const std::string alphabet = "abz09.:-_!@=+*/#\"\t";
    std::mt19937 random(29);
    for (const Rules& rules : kAllRules) {
        for (int round = 0; round < 500; ++round) {
            std::vector<std::string> chosen;
            // The bound is drawn again on every pass. An empty list ends the loop one time in six,
            // and five values always end it, as the largest draw is 5.
            while (chosen.size() < random() % 6) {
                std::string value(1 + random() % 8, ' ');
                for (char& c : value) {
                    c = alphabet[random() % alphabet.size()];
                }
                // Asks the model whether the value survives a round trip. With comments on, "a//b"
                // comes back as "a" and is left out; under the ASCII rule so is any value with a
                // tab.
                const bool readsBack = reference::readRules(reference::write({value}), rules).values ==
                                       std::vector<std::string>{value};
                // Leaves out values that read back but would be reported: those with a quote or a
                // tab, and, with comments off, those that begin like a comment. A one-byte value
                // is fine here, since compare looks at no more bytes than there are.
                const bool flagged = value.find_first_of("\"\t") != std::string::npos ||
                                     (!rules.comments && (value[0] == '#' || value.compare(0, 2, "//") == 0 ||
                                                          value.compare(0, 2, "/*") == 0));
                if (readsBack && !flagged) {
                    chosen.push_back(value);
                }
            }
            const std::string text = DnsArray::fromValues(chosen.begin(), chosen.end()).toString();
            SCOPED_TRACE(text);
            DnsArray array;
            // The empty vector is spelled with its type because a bare {} would give
            // ElementsAreArray nothing to deduce the element type from.
            EXPECT_THAT(brief(array.readChecked(text, rules)), ElementsAreArray(std::vector<Found>{}));
            EXPECT_THAT(values(array), ElementsAreArray(chosen));
        }
    }
}

// Every piece size from one byte gives the values, findings and places of one
// whole read, and the reader's position counts every byte fed.
TEST(Rules, PiecesOfEverySizeReadAsTheWhole) {
    // The table's texts, and all of them one after another under each set of
    // rules, long enough for the block-at-a-time path of a whole read.
    std::vector<Case> cases(std::begin(kCases), std::end(kCases));
    std::string all;
    for (const Case& c : kCases) {
        // The added line end closes a comment that runs to the end of its line, so that it does
        // not swallow the text after it.
        all += c.text + "\n";
    }
    for (const Rules& rules : kAllRules) {
        // Values and findings stay empty because this test never looks at them: each text is
        // compared with its own whole read.
        cases.push_back({all, rules, {}, {}});
        // The same texts moved 102 bytes along, so that they fall differently across the 64-byte
        // blocks, after a run of spaces longer than a block.
        cases.push_back({"{\n" + std::string(100, ' ') + all + "};", rules, {}, {}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.text));
        DnsArray whole;
        std::vector<Finding> wholeFindings;
        std::vector<Place> wholePlaces;
        DnsArray::Reader once(c.rules);
        // One feed of the whole text with findings and places gives the answer that every piece
        // size below must repeat.
        once.feed(whole, c.text.data(), c.text.size(), &wholeFindings, &wholePlaces);
        once.finish(whole, &wholeFindings, &wholePlaces);
        // Into an array that holds values already: the same findings, each
        // naming its value among those this read appended.
        DnsArray checked = DnsArray::fromValues({"held1", "held2"});
        // An assertion that ends the test, as the comparisons below would mean little if the whole
        // read itself were in doubt.
        ASSERT_EQ(exact(checked.readChecked(c.text, c.rules)), exact(wholeFindings));
        // Takes out the two values held before the read, so that only what it appended is
        // compared.
        checked.erase(checked.begin(), std::next(checked.begin(), 2));
        ASSERT_EQ(checked, whole);
        EXPECT_EQ(views_check::disagreement(c.text, c.rules), "");
        for (std::size_t size = 1; size <= c.text.size(); ++size) {
            SCOPED_TRACE(size);
            // The held value shows that findings count values from the first one this reader
            // appended, and not from the front of the array.
            DnsArray array = DnsArray::fromValues({"held"});
            std::vector<Finding> findings;
            std::vector<Place> places;
            DnsArray::Reader reader(c.rules);
            for (std::size_t at = 0; at < c.text.size(); at += size) {
                // The last piece is whatever is left: 9 bytes in pieces of 4 are fed as 4, 4 and
                // 1.
                const std::size_t piece = std::min(size, c.text.size() - at);
                // None of these rules has a limit, so every feed must report that the reader can
                // go on.
                EXPECT_TRUE(reader.feed(array, c.text.data() + at, piece, &findings, &places));
                EXPECT_EQ(reader.offset(), at + piece);
            }
            // What only the end of the text can settle is added here: a last value without its
            // ';', a comment left open, or a brace never closed.
            reader.finish(array, &findings, &places);
            array.erase(array.begin());
            EXPECT_EQ(array, whole);
            EXPECT_EQ(exact(findings), exact(wholeFindings));
            EXPECT_EQ(exact(places), exact(wholePlaces));
            // Places alone take another path through a block: the same places.
            DnsArray placed;
            std::vector<Place> placesAlone;
            DnsArray::Reader placer(c.rules);
            for (std::size_t at = 0; at < c.text.size(); at += size) {
                // Null findings with places wanted: the places must not depend on findings being
                // collected at the same time.
                placer.feed(placed, c.text.data() + at, std::min(size, c.text.size() - at), nullptr,
                            &placesAlone);
            }
            placer.finish(placed, nullptr, &placesAlone);
            EXPECT_EQ(placed, whole);
            EXPECT_EQ(exact(placesAlone), exact(wholePlaces));
        }
    }
}

// Checks offsets by hand on a text with a value joined over a space, a comment holding a ';', and
// a last value without one.
TEST(Rules, PlacesAreExact) {
    const std::string text = "{ a; b c;\n  /* x; */ dd }";
    DnsArray array;
    std::vector<Place> places;
    DnsArray::Reader reader(kConfiguration);
    reader.feed(array, text.data(), text.size(), nullptr, &places);
    EXPECT_EQ(reader.line(), 2U);
    EXPECT_EQ(reader.column(), 16U);
    reader.finish(array, nullptr, &places);
    EXPECT_THAT(values(array), ElementsAreArray({"a", "bc", "dd"}));
    // A place spans the original text, with its end one past the last kept byte. "bc" has two
    // bytes but runs from 5 to 8, as the dropped space lies inside it. "dd" ends at a '}' and so
    // has no ';'.
    const std::vector<Place> expected = {{2, 3, 3}, {5, 8, 8}, {21, 23, kNone}};
    EXPECT_EQ(exact(places), exact(expected));
    for (std::size_t i = 0; i < places.size(); ++i) {
        // Begin and end - 1 must point at kept bytes: the first and last byte of the value itself,
        // never at white space around it.
        EXPECT_EQ(text[places[i].begin], values(array)[i].front());
        EXPECT_EQ(text[places[i].end - 1], values(array)[i].back());
    }
    // The reader starts afresh after finish.
    EXPECT_EQ(reader.offset(), 0U);
    EXPECT_EQ(reader.line(), 1U);
    EXPECT_EQ(reader.column(), 1U);
}

// The limits to read under, the values kept before the stop, and the finding that must come last.
struct LimitCase {
    std::string text;
    std::size_t maxValues;
    std::size_t maxValueBytes;
    std::vector<std::string> values;
    Found last;
};

TEST(Rules, LimitsStopTheReadAtTheFirstValuePastThem) {
    // A read stops at the first byte that goes too far. With two values allowed, that is the 'c'
    // at column 9; with two bytes allowed, the third kept byte of "abc". Dropped white space does
    // not count, so "a\n b c" fails at its 'c'. In the last row both limits would be passed, but
    // the value limit is reached first, at the 'x'.
    const LimitCase cases[] = {
        {"{ a; b; c; }", 2, 0, {"a", "b"}, {Finding::tooManyValues, 1, 9, kNone}},
        {"{ ab; abc; }", 0, 2, {"ab"}, {Finding::valueTooLong, 1, 9, kNone}},
        {"{ ab; a\n b c; }", 0, 2, {"ab"}, {Finding::valueTooLong, 2, 4, kNone}},
        {"{ ab;\n xyz; }", 1, 2, {"ab"}, {Finding::tooManyValues, 2, 2, kNone}},
    };
    for (const LimitCase& c : cases) {
        SCOPED_TRACE(c.text);
        Rules rules = kConfiguration;
        rules.maxValues = c.maxValues;
        rules.maxValueBytes = c.maxValueBytes;
        DnsArray read;
        EXPECT_FALSE(read.read(c.text, rules));
        EXPECT_THAT(values(read), ElementsAreArray(c.values));
        DnsArray checked;
        const std::vector<Found> findings = brief(checked.readChecked(c.text, rules));
        // Ends the test on an empty vector, for which back() would be undefined.
        ASSERT_FALSE(findings.empty());
        EXPECT_EQ(findings.back(), c.last);
        EXPECT_THAT(values(checked), ElementsAreArray(c.values));

        // What is fed after the stop is ignored, and the position stays at the byte that stopped it.
        DnsArray fed;
        DnsArray::Reader reader(rules);
        EXPECT_FALSE(reader.feed(fed, c.text.data(), c.text.size()));
        // The stop leaves the reader at the offending byte, the same place the last finding gives.
        EXPECT_EQ(reader.line(), c.last.line);
        EXPECT_EQ(reader.column(), c.last.column);
        // Both calls repeat the failure, and "z;" must not show up among the values.
        EXPECT_FALSE(reader.feed(fed, "z;", 2));
        EXPECT_FALSE(reader.finish(fed));
        EXPECT_THAT(values(fed), ElementsAreArray(c.values));
        EXPECT_EQ(views_check::disagreement(c.text, rules), "");
    }
    // At the limit is within it.
    Rules rules;
    // Two values are allowed and there are two; three bytes are allowed and "abc" has three. Only
    // the next one would stop the read.
    rules.maxValues = 2;
    rules.maxValueBytes = 3;
    DnsArray array;
    EXPECT_TRUE(array.read("{ abc; d; }", rules));
    EXPECT_THAT(values(array), ElementsAreArray({"abc", "d"}));
}

// The array keeps one value from before, so a failed read that appended or removed anything would
// show.
TEST(Rules, StrictReadingIsAllOrNothing) {
    DnsArray array = DnsArray::fromValues({"kept"});
    Finding why{};
    EXPECT_FALSE(array.readStrict("{ a; b c; d }", Rules(), &why));
    EXPECT_THAT(values(array), ElementsAreArray({"kept"}));
    // The text has two findings, the joined "b c" at column 7 and the missing ';' after "d". With
    // every kind failing, the earlier one is given.
    EXPECT_EQ(why.kind, Finding::joinedWords);
    EXPECT_EQ(why.column, 7U);
    EXPECT_EQ(why.value, 1U);

    // Only the kinds in failOn fail it.
    EXPECT_FALSE(array.readStrict("{ a; b c; d }", Rules(), &why, Finding::missingSemicolon));
    // Choosing missingSemicolon alone passes over the joined words, which come first in the text,
    // and reports the later finding.
    EXPECT_EQ(why.kind, Finding::missingSemicolon);
    // The text holds no quote, so it is appended in spite of its other findings. The place for the
    // reason may be null.
    EXPECT_TRUE(array.readStrict("{ a; b c; d }", Rules(), nullptr, Finding::quote));
    EXPECT_THAT(values(array), ElementsAreArray({"kept", "a", "bc", "d"}));

    // A limit fails it whatever failOn says.
    Rules limited = kConfiguration;
    limited.maxValues = 1;
    // A failOn of 0 lets every finding pass, yet the second value still goes past the limit and
    // the array keeps its four values.
    EXPECT_FALSE(array.readStrict("{ x; y; }", limited, &why, 0));
    EXPECT_EQ(why.kind, Finding::tooManyValues);
    EXPECT_EQ(array.size(), 4U);
    EXPECT_TRUE(array.readStrict("{ x; }", limited));
    EXPECT_EQ(array.size(), 5U);
}

// Braces in the white space of a value are held until the next kept byte
// settles the gap: a fixed number one by one, then one moreBraces for the
// rest, the same in pieces of any size.
TEST(Rules, ARunOfBracesInAValueHoldsAFixedNumberOfFindings) {
    // 16 braces are just reported one by one, 17 is the first count with one left over, and 40
    // shows that the rest still gives a single finding.
    for (const std::size_t braces : {16, 17, 40}) {
        SCOPED_TRACE(braces);
        const std::string text = "{ a" + std::string(braces, '{') + " b; }";
        // Both findings stand at column 4, where the gap after "a" begins, and come before those
        // of the single braces.
        std::vector<Found> expected = {{Finding::joinedWords, 1, 4, 0}, {Finding::braceInValue, 1, 4, 0}};
        for (std::size_t i = 0; i < std::min<std::size_t>(braces, 16); ++i) {
            // The list is already open, so each further '{' counts as nested. The first stands at
            // column 4 and the sixteenth at column 19.
            expected.push_back({Finding::nestedBrace, 1, 4 + i, 0});
        }
        if (braces > 16) {
            // Stands at the first brace not reported singly, column 20, whether one or 24 are
            // left.
            expected.push_back({Finding::moreBraces, 1, 4 + 16, 0});
        }
        // The single '}' cannot close all the open braces. That is known only at the end, so it
        // stands one past the last byte: with 16 braces the text has 24 bytes and the column is
        // 25.
        expected.push_back({Finding::unbalancedBrace, 1, text.size() + 1, kNone});
        // Single bytes and pieces of five cut the run of braces itself, so the held findings have
        // to be carried from one feed to the next.
        for (const std::size_t size : {std::size_t{1}, std::size_t{5}, text.size()}) {
            DnsArray array;
            std::vector<Finding> findings;
            DnsArray::Reader reader;
            for (std::size_t at = 0; at < text.size(); at += size) {
                reader.feed(array, text.data() + at, std::min(size, text.size() - at), &findings);
            }
            reader.finish(array, &findings);
            EXPECT_THAT(brief(findings), ElementsAreArray(expected));
            EXPECT_THAT(values(array), ElementsAreArray({"ab"}));
        }
    }
    // The list's closing '}' holds the missing ';' first, before the braces.
    DnsArray array;
    const std::vector<Finding> findings = array.readChecked("{ a" + std::string(20, '}') + " b; }", Rules());
    // Guards the two lookups by index below.
    ASSERT_GE(findings.size(), 4U);
    EXPECT_EQ(brief(findings)[2], (Found{Finding::missingSemicolon, 1, 4, 0}));
    // The first '}', at column 4, closes the list. The next one, at column 5, has nothing left to
    // close.
    EXPECT_EQ(brief(findings)[3], (Found{Finding::unbalancedBrace, 1, 5, 0}));
    EXPECT_EQ(std::count_if(findings.begin(), findings.end(),
                            [](const Finding& f) { return f.kind == Finding::moreBraces; }),
              1);
}

// As Case, with a limit on findings in place of rules, since every row is read under the
// configuration rules.
struct FindingsLimitCase {
    std::string text;
    std::size_t maxFindings;
    std::vector<std::string> values;
    std::vector<Found> findings;
};

// The finding past the limit stops the read, as the other limits do, in a
// whole read and in pieces alike; 0 is no limit.
TEST(Rules, AFindingsLimitStopsTheReadWithALastFinding) {
    // A limit of n leaves n findings and then tooManyFindings at the place of the one after them.
    // In the second row the empty value at column 5 is reported and the one at column 9 becomes
    // the stop, so "c" is never read.
    const FindingsLimitCase cases[] = {
        {";;;;;",
         3,
         {},
         {{Finding::emptyValue, 1, 1, kNone},
          {Finding::emptyValue, 1, 2, kNone},
          {Finding::emptyValue, 1, 3, kNone},
          {Finding::tooManyFindings, 1, 4, kNone}}},
        {"{ a;; b;; c; }",
         1,
         {"a", "b"},
         {{Finding::emptyValue, 1, 5, kNone}, {Finding::tooManyFindings, 1, 9, kNone}}},
        // Reached among the findings the gap held: the value they belong to is not appended.
        {"{ a;\n b {{{ c; }",
         2,
         {"a"},
         {{Finding::joinedWords, 2, 3, 1},
          {Finding::braceInValue, 2, 3, 1},
          {Finding::tooManyFindings, 2, 4, kNone}}},
        {"{ a;; b;; c; }",
         0,
         {"a", "b", "c"},
         {{Finding::emptyValue, 1, 5, kNone}, {Finding::emptyValue, 1, 9, kNone}}},
    };
    for (const FindingsLimitCase& c : cases) {
        SCOPED_TRACE(c.text);
        // CheckRules adds the findings limit to a set of reading rules; `readChecked` and `Reader`
        // both accept it.
        const DnsArray::CheckRules rules(kConfiguration, c.maxFindings);
        DnsArray whole;
        EXPECT_THAT(brief(whole.readChecked(c.text, rules)), ElementsAreArray(c.findings));
        EXPECT_THAT(values(whole), ElementsAreArray(c.values));
        EXPECT_EQ(views_check::disagreement(c.text, kConfiguration, c.maxFindings), "");
        for (std::size_t size = 1; size <= c.text.size(); ++size) {
            DnsArray array;
            std::vector<Finding> findings;
            DnsArray::Reader reader(rules);
            bool going = true;
            for (std::size_t at = 0; at < c.text.size(); at += size) {
                // Keeps only the last answer. That is enough, because a stopped reader goes on
                // answering false.
                going = reader.feed(array, c.text.data() + at, std::min(size, c.text.size() - at), &findings);
            }
            // `finish` stands on the left of && so that it runs even after a stop. Both answers
            // are true only in the row without a limit.
            EXPECT_EQ(reader.finish(array, &findings) && going, c.maxFindings == 0);
            EXPECT_THAT(brief(findings), ElementsAreArray(c.findings));
            EXPECT_THAT(values(array), ElementsAreArray(c.values));
        }
    }
}

// Strict reading reads in pieces: a failing finding far into the text is
// found as in a whole read, and nothing is appended.
TEST(Rules, StrictReadingFindsALateFinding) {
    std::string text = "{";
    // Writes about 68,900 bytes and 10,000 values without a finding before the one that fails.
    for (int i = 0; i < 10000; ++i) {
        text += " v" + std::to_string(i) + ";";
    }
    // The text added next starts with a space and 'x', so the space that joins "x y" stands two
    // bytes past the present end.
    const std::size_t joined = text.size() + 2;
    text += " x y; }";
    DnsArray array;
    Finding why{};
    EXPECT_FALSE(array.readStrict(text, Rules(), &why));
    // 10,000 good values were read before the failure, and none of them may stay in the array.
    EXPECT_TRUE(array.empty());
    EXPECT_EQ(why.kind, Finding::joinedWords);
    EXPECT_EQ(why.offset, joined);
    // Values count from 0 over the whole text, so the joined one, after 10,000 others, is number
    // 10,000.
    EXPECT_EQ(why.value, 10000U);
    // Nothing here lacks its ';', so the same text passes and gives the 10,000 values and "xy".
    EXPECT_TRUE(array.readStrict(text, Rules(), &why, Finding::missingSemicolon));
    EXPECT_EQ(array.size(), 10001U);
}

// A piece fed without findings drops its braces by mask where it can: the
// depth, the "};" and the missing ';' it leaves are those the byte engine
// would, as the findings standing in the next piece show.
TEST(Rules, BracesDroppedWithoutFindingsLeaveTheStateOfTheText) {
    // Keeps the findings at or after the given offset. The first piece is fed without findings, so
    // those inside it are known to the whole read alone and have to be left out.
    const auto standingFrom = [](const std::vector<Finding>& findings, std::size_t from) {
        std::vector<Finding> out;
        std::copy_if(findings.begin(), findings.end(), std::back_inserter(out),
                     [from](const Finding& f) { return f.offset >= from; });
        return exact(out);
    };
    for (const Rules& rules : kAllRules) {
        // The pads run from 0 to 69, past one 64-byte block, so the braces fall at different bits
        // of a block. The step of 3 also takes pad % 4 through all four endings below.
        for (std::size_t pad = 0; pad < 70; pad += 3) {
            std::string first = "{ " + std::string(pad, 'p') + ";";
            for (int i = 0; i < 12; ++i) {
                // Each round is 14 bytes, so twelve of them fill more than two blocks with braces
                // inside values and before them.
                first += " v{x}w; {y} z;";
            }
            switch (pad % 4) {
                case 0:
                    first += " {}";  // a '}' ending the piece, nothing kept since
                    break;
                case 1:  // the list closed on a value without its ';', then stray braces
                    // The list is closed while "last" is still open, and the braces after it have
                    // nothing to close or open new blocks, so the depth moves several times before
                    // the piece ends.
                    first += " last }} {x}} " + std::string(pad, ' ') + "y; {{";
                    break;
                case 2:  // the list closed on the value still open at the piece's end
                    // The 70 spaces are longer than a block: the open value and its missing ';'
                    // have to be remembered across a stretch with nothing to keep.
                    first += " last }" + std::string(70, ' ');
                    break;
                default:
                    break;
            }
            // Each ending meets the state left behind in its own way: a value goes on, a ';' comes
            // first, a brace closes, or the text simply ends.
            for (const std::string& second :
                 {std::string("a; }; }"), std::string("}; ;"), std::string("a }"), std::string(" b } c; }"),
                  std::string("; ;"), std::string(" more")}) {
                SCOPED_TRACE(first + "|" + second);
                DnsArray whole;
                // The same text read in one go with findings gives the expected findings and
                // values.
                const std::vector<Finding> expected = whole.readChecked(first + second, rules);
                DnsArray pieced;
                std::vector<Finding> findings;
                DnsArray::Reader reader(rules);
                // No findings vector for this piece, while the next one has it. The reader must
                // have kept enough state to report correctly from there on.
                reader.feed(pieced, first.data(), first.size());
                reader.feed(pieced, second.data(), second.size(), &findings);
                reader.finish(pieced, &findings);
                // Offsets count from the start of the first piece on both sides. A finding placed
                // before the cut is left out on both, even if the reader reports it only in the
                // second piece.
                EXPECT_EQ(standingFrom(findings, first.size()), standingFrom(expected, first.size()));
                EXPECT_EQ(pieced, whole);
            }
        }
    }
}

// The header's examples, as written there.
TEST(Rules, HeaderExamples) {
    DnsArray a;
    a.read("{ a;\n  # b;\n  c; }", Rules::configuration());
    EXPECT_THAT(values(a), ElementsAreArray({"a", "c"}));

    DnsArray b;
    const std::vector<Finding> f = b.readChecked("{ 192.0.2.1 192.0.2.2; }", Rules());
    EXPECT_THAT(values(b), ElementsAreArray({"192.0.2.1192.0.2.2"}));
    // Makes sure there is exactly one finding before the next line looks at it.
    ASSERT_EQ(f.size(), 1U);
    EXPECT_EQ(brief(f)[0], (Found{Finding::joinedWords, 1, 12, 0}));

    DnsArray c;
    Finding why{};
    EXPECT_FALSE(c.readStrict("{ a; b }", Rules(), &why));
    // The missing ';' after "b" fails the whole text, so "a" is not appended either.
    EXPECT_TRUE(c.empty());
    EXPECT_EQ(why.kind, Finding::missingSemicolon);

    DnsArray d;
    DnsArray::Reader reader(Rules::configuration());
    reader.feed(d, "{ a; b", 6);
    // The first piece ends inside a value. "b" stays open until the next bytes arrive, and "c"
    // joins it without a gap, so the value is "bc".
    reader.feed(d, "c; }\n", 5);
    reader.finish(d);
    EXPECT_THAT(values(d), ElementsAreArray({"a", "bc"}));
}

}  // namespace
