// SPDX-License-Identifier: MIT
// The command's streamed reading: whatever the block sizes, the values and the
// lines they are reported on are those of reading the whole input at once, in
// every input form; and the text form is the library's, less white space.
#include <DnsArray.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <utility>
#include <vector>

#include "ValueStream.h"
#include "reference.h"

namespace {

using namespace std::string_literals;
using Seen = std::vector<std::pair<std::string, std::size_t>>;  // value, line

Seen readInBlocks(InputForm form, bool exact, const std::string& input, std::size_t block) {
    Seen seen;
    ValueStream* self = nullptr;
    ValueStream stream(form, exact, [&](std::string_view value, std::size_t position) {
        seen.emplace_back(std::string(value), self->lineOf(position));
    });
    self = &stream;
    for (std::size_t at = 0; at < input.size(); at += block) {
        stream.feed(input.data() + at, std::min(block, input.size() - at));
    }
    stream.finish();
    return seen;
}

std::string randomInput(std::mt19937& random, const char* alphabet, std::size_t length) {
    std::string input;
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
        const char* alphabet;  // bytes that matter to the form
    };
    const Form forms[] = {
        {InputForm::text, false, " {};\n\r\t\v\f"},
        {InputForm::text, true, " {};\n\r\t"},
        {InputForm::lines, false, "\n\r ;"},
        {InputForm::records, false, "\n\r"},
    };
    std::mt19937 random(9);
    for (const Form& f : forms) {
        for (int round = 0; round < 40; ++round) {
            const std::string input = randomInput(random, f.alphabet, 1 + random() % 150);
            SCOPED_TRACE(::testing::PrintToString(input) + " form " +
                         std::to_string(static_cast<int>(f.form)) + (f.exact ? " exact" : ""));
            const Seen whole = readInBlocks(f.form, f.exact, input, input.size());
            for (std::size_t block = 1; block < input.size(); ++block) {
                ASSERT_EQ(readInBlocks(f.form, f.exact, input, block), whole) << "block " << block;
            }
        }
    }
}

TEST(ValueStream, TextIsTheLibrarysLessWhiteSpace) {
    std::mt19937 random(10);
    for (int round = 0; round < 200; ++round) {
        std::string input = randomInput(random, " {};\n\r\t\v\f", random() % 300);
        input.insert(random() % (input.size() + 1), std::string(random() % 40, 'w'));  // a long run
        std::string kept;
        for (const char c : input) {
            if (c != '\t' && c != '\n' && c != '\v' && c != '\f' && c != '\r') {
                kept += c;
            }
        }
        for (const std::size_t block : {std::size_t{7}, input.size() + 1}) {  // short parts, and one long one
            std::vector<std::string> values;
            for (const auto& seen : readInBlocks(InputForm::text, false, input, block)) {
                values.push_back(seen.first);
            }
            ASSERT_EQ(values, reference::read(kept)) << ::testing::PrintToString(input);
        }
        std::vector<std::string> exact;
        for (const auto& seen : readInBlocks(InputForm::text, true, input, 7)) {
            exact.push_back(seen.first);
        }
        ASSERT_EQ(exact, reference::read(input)) << ::testing::PrintToString(input);
    }
}

TEST(ValueStream, LinesAreCountedAsCatNDoes) {
    struct Case {
        InputForm form;
        std::string input;
        Seen seen;
    };
    const Case cases[] = {
        {InputForm::text, "{\n  a;\r\n  b c;\n}\n", {{"a", 2}, {"bc", 3}}},
        {InputForm::text, "a;\n\n;b", {{"a", 1}, {"b", 3}}},
        {InputForm::lines, "x\n\ny\r\nz", {{"x", 1}, {"y", 3}, {"z", 4}}},  // the empty line counts
        {InputForm::lines, "\r\n\n", {}},
        {InputForm::records, "a\0\0b\nc\0"s, {{"a", 1}, {"b\nc", 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.input));
        EXPECT_EQ(readInBlocks(c.form, false, c.input, 3), c.seen);
    }
}

}  // namespace
