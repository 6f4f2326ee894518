// SPDX-License-Identifier: MIT
// The command's streamed reading: whatever the block sizes, the values, where
// they are reported and the findings are those of reading the whole input at
// once, in every input form; and the text form reads as the library reads it.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <tuple>
#include <vector>

#include "ValueStream.h"

namespace {

using namespace std::string_literals;

// Everything one reading reports, held in plain tuples so that two readings compare whole with ==,
// order included.
struct Read {
    std::vector<std::tuple<std::string, std::size_t, std::size_t>> values;  // value, line, column
    std::vector<std::tuple<unsigned, std::size_t, std::size_t, std::size_t>>
        findings;  // kind, offset, line, column
    bool operator==(const Read& other) const { return values == other.values && findings == other.findings; }
};

// GoogleTest finds this by argument-dependent lookup; without it a failed comparison would print
// the struct as raw bytes.
void PrintTo(const Read& read, std::ostream* out) {
    *out << ::testing::PrintToString(read.values) << " " << ::testing::PrintToString(read.findings);
}

DnsArray::ReadRules rulesOf(bool exact, bool comments) {
    DnsArray::ReadRules rules;
    rules.whiteSpace = exact ? DnsArray::WhiteSpace::spaces : DnsArray::WhiteSpace::ascii;
    rules.comments = comments;
    return rules;
}

// Feeds `input` in pieces of `block` bytes and collects what the callbacks report. `block` must be
// above zero unless the input is empty, or the loop would never advance.
Read readInBlocks(InputForm form, const DnsArray::ReadRules& rules, const std::string& input,
                  std::size_t block) {
    Read read;
    // The value callback needs the stream that it is itself an argument to, so it goes through
    // this pointer, set once the stream exists and before the first feed.
    ValueStream* self = nullptr;
    ValueStream stream(
        form, rules,
        [&](std::string_view value, std::size_t mark) {
            // The mark is turned into a line and column at once, inside the callback, while the
            // stream is still at this value.
            const Where where = self->where(mark);
            read.values.emplace_back(std::string(value), where.line, where.column);
        },
        [&](const DnsArray::Finding& f) { read.findings.emplace_back(f.kind, f.offset, f.line, f.column); });
    self = &stream;
    for (std::size_t at = 0; at < input.size(); at += block) {
        // The last piece may be shorter: 10 bytes in blocks of 7 are fed as 7 and then 3.
        stream.feed(input.data() + at, std::min(block, input.size() - at));
    }
    // Input may end without a terminator, as in "a;\n\n;b", whose "b" is expected too; the results
    // are complete only after this call.
    stream.finish();
    return read;
}

// About one byte in three comes from `alphabet`, the others from 'a' to 'd', so that short values
// and special bytes mix closely.
std::string randomInput(std::mt19937& random, const char* alphabet, std::size_t length) {
    std::string input;
    // The length leaves out the terminating NUL; adding one lets the index reach it. For "\n\r"
    // this is 3, and index 2 picks the NUL.
    const std::size_t letters = std::char_traits<char>::length(alphabet) + 1;  // the NUL too
    for (std::size_t i = 0; i < length; ++i) {
        input += random() % 3 == 0 ? alphabet[random() % letters] : static_cast<char>('a' + random() % 4);
    }
    return input;
}

TEST(ValueStream, EveryBlockSizeReadsAsTheWholeInput) {
    struct Form {
        InputForm form;
        bool exact;
        bool comments;
        const char* alphabet;  // bytes that matter to the form
    };
    const Form forms[] = {
        {InputForm::text, false, false, " {};\n\r\t\v\f#\"'"},
        {InputForm::text, true, false, " {};\n\r\t"},
        {InputForm::text, false, true, " {};\n#/*"},
        {InputForm::lines, false, false, "\n\r ;"},
        {InputForm::records, false, false, "\n\r"},
    };
    // A fixed seed gives the same inputs on every run, so a failure can be repeated.
    std::mt19937 random(9);
    for (const Form& f : forms) {
        const DnsArray::ReadRules rules = rulesOf(f.exact, f.comments);
        for (int round = 0; round < 40; ++round) {
            const std::string input = randomInput(random, f.alphabet, 1 + random() % 150);
            SCOPED_TRACE(::testing::PrintToString(input) + " form " +
                         std::to_string(static_cast<int>(f.form)) + (f.exact ? " exact" : "") +
                         (f.comments ? " comments" : ""));
            // One block as long as the input makes a single feed, the reading the others are held
            // to.
            const Read whole = readInBlocks(f.form, rules, input, input.size());
            // Every smaller size, so each position in the input is a block boundary at least once;
            // an input of one byte has none to try.
            for (std::size_t block = 1; block < input.size(); ++block) {
                ASSERT_EQ(readInBlocks(f.form, rules, input, block), whole) << "block " << block;
            }
        }
    }
}

TEST(ValueStream, TextReadsAsTheLibraryReadsIt) {
    std::mt19937 random(10);
    for (int round = 0; round < 200; ++round) {
        // The length may be 0 here, so empty text is compared as well.
        const std::string input = randomInput(random, " {};\n\r\t\v\f#/*", random() % 300);
        for (const bool exact : {false, true}) {
            for (const bool comments : {false, true}) {
                const DnsArray::ReadRules rules = rulesOf(exact, comments);
                DnsArray library;
                const auto findings = library.readChecked(input, rules);
                // Blocks of 7 bytes make longer values and comments straddle a boundary.
                const Read read = readInBlocks(InputForm::text, rules, input, 7);
                std::vector<std::string> values;
                for (const auto& value : read.values) {
                    values.push_back(std::get<0>(value));
                }
                ASSERT_EQ(values, std::vector<std::string>(library.begin(), library.end()))
                    << ::testing::PrintToString(input);
                // Findings are compared by number alone; their kinds and places take no part here.
                ASSERT_EQ(read.findings.size(), findings.size());
            }
        }
    }
}

TEST(ValueStream, ValuesAreLocated) {
    struct Case {
        InputForm form;
        std::string input;
        std::vector<std::tuple<std::string, std::size_t, std::size_t>> values;
    };
    const Case cases[] = {
        // Text: the ';' that ends a value, or the end of the text.
        {InputForm::text, "{\n  a;\r\n  b c;\n}\n", {{"a", 2, 4}, {"bc", 3, 6}}},
        {InputForm::text, "a;\n\n;b", {{"a", 1, 2}, {"b", 3, 3}}},
        {InputForm::text, "x\ny", {{"xy", 2, 2}}},
        // Lists: the line or record, counted as cat -n counts, empty ones included.
        {InputForm::lines, "x\n\ny\r\nz", {{"x", 1, 0}, {"y", 3, 0}, {"z", 4, 0}}},
        {InputForm::lines, "\r\n\n", {}},
        {InputForm::records, "a\0\0b\nc\0"s, {{"a", 1, 0}, {"b\nc", 3, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        // Blocks of 3 bytes cut most of these inputs, so lines and columns must carry over from
        // one feed to the next.
        EXPECT_EQ(readInBlocks(c.form, rulesOf(false, false), c.input, 3).values, c.values);
    }
}

}  // namespace
