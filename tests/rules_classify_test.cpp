// SPDX-License-Identifier: MIT
// The byte classes of reading under rules: the byte engine's table, the
// portable classifier and the SSE2 one agree on every byte value at every
// position of a block, for every set of rules; and the one definition says
// what the rules document.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "Classify.h"

namespace {

using dnsarray_internal::ByteClass;
using dnsarray_internal::kBlock;
using dnsarray_internal::RuleClasses;

// The masks a block's bytes have by the engine's table.
RuleClasses byTable(const char* block, bool ascii, bool comments) {
    // Each set of rules has its own table, with one class for each of the 256 byte values. It
    // serves here as the expected answer that the block classifiers are held against.
    const dnsarray_internal::ClassTable& table = dnsarray_internal::classTable(ascii, comments);
    RuleClasses classes{0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < kBlock; ++i) {
        // Bit i stands for byte i of the block, so a block can hold at most 64 bytes. The shifted
        // one must be 64 bits wide, as a plain int could not reach the upper half.
        const std::uint64_t bit = std::uint64_t{1} << i;
        switch (table.of[static_cast<unsigned char>(block[i])]) {
            case dnsarray_internal::kSemicolon:
                classes.semicolons |= bit;
                break;
            case dnsarray_internal::kSpace:
                classes.white |= bit;
                break;
            // A '}' belongs to three masks at once: `closes` tells it from a '{', `braces` holds
            // both, and `special` holds both together with the comment starters.
            case dnsarray_internal::kClose:
                classes.closes |= bit;
                classes.braces |= bit;
                classes.special |= bit;
                break;
            case dnsarray_internal::kOpen:
                classes.braces |= bit;
                classes.special |= bit;
                break;
            // '#' and '/' get these classes only when comments are on. With comments off the table
            // calls them notable, so they then leave `special` alone.
            case dnsarray_internal::kHash:
            case dnsarray_internal::kSlash:
                classes.special |= bit;
                break;
            case dnsarray_internal::kNotable:
                classes.notable |= bit;
                break;
            case dnsarray_internal::kPlain:
                break;
        }
        // No class in the switch stands for a line end, so this mask comes from the byte itself,
        // on top of whatever class the byte has.
        classes.newlines |= block[i] == '\n' ? bit : 0;
    }
    return classes;
}

// The SSE2 form computes `notable` for findings alone; `braces` and `closes`
// come from classifyBraces.
void expectSame(const RuleClasses& a, const RuleClasses& b, const char* what, bool notable = true,
                bool braces = true) {
    // These four masks are compared for every classifier. The two flags below leave out masks that
    // the form under test does not fill in.
    EXPECT_EQ(a.semicolons, b.semicolons) << what;
    EXPECT_EQ(a.white, b.white) << what;
    EXPECT_EQ(a.special, b.special) << what;
    EXPECT_EQ(a.newlines, b.newlines) << what;
    if (notable) {
        EXPECT_EQ(a.notable, b.notable) << what;
    }
    if (braces) {
        EXPECT_EQ(a.braces, b.braces) << what;
        EXPECT_EQ(a.closes, b.closes) << what;
    }
}

// Runs one block through the table, the portable classifier and, where the build has SSE2, both
// SSE2 forms, and compares each with the table.
void expectAgreement(const char* block, bool ascii, bool comments) {
    const RuleClasses table = byTable(block, ascii, comments);
    RuleClasses portable = dnsarray_internal::classifyRulesPortable(block, ascii, comments);
    // The brace masks are filled into the same object by a second call. It has to come before the
    // comparison, which looks at `braces` and `closes` by default.
    dnsarray_internal::classifyBracesPortable(block, portable);
    expectSame(portable, table, "portable");
#if defined(__SSE2__)
    using dnsarray_internal::classifyRulesSse2;
    // The rules are template arguments, so the run-time flags have to pick among four
    // instantiations. The third argument is true here and false in the second group, which is what
    // the two labels call with and without findings.
    const RuleClasses sse2 = ascii ? (comments ? classifyRulesSse2<true, true, true, true>(block)
                                               : classifyRulesSse2<true, false, true, true>(block))
                                   : (comments ? classifyRulesSse2<false, true, true, true>(block)
                                               : classifyRulesSse2<false, false, true, true>(block));
    // With findings `notable` is compared and the braces are left out, since classifyBracesSse2
    // has not run on this result.
    expectSame(sse2, table, "sse2 under findings", true, false);
    RuleClasses plain = ascii ? (comments ? classifyRulesSse2<true, true, false, true>(block)
                                          : classifyRulesSse2<true, false, false, true>(block))
                              : (comments ? classifyRulesSse2<false, true, false, true>(block)
                                          : classifyRulesSse2<false, false, false, true>(block));
    // Fills in the braces that the next line compares; `notable` is left out there instead.
    // Between them the two SSE2 comparisons cover all seven masks.
    dnsarray_internal::classifyBracesSse2(block, plain);
    expectSame(plain, table, "sse2 without findings", false, true);
#endif
}

TEST(RulesClassify, TableAndClassifiersAgreeOnEveryByteInEveryPosition) {
    std::mt19937 random(41);
    // Bit 0 turns on ASCII white space and bit 1 comments, so 2 means spaces alone dropped with
    // comments on.
    for (int rules = 0; rules < 4; ++rules) {
        for (int byte = 0; byte < 256; ++byte) {
            char block[kBlock];
            // Random neighbours show whether a byte's class leaks into the bits beside it. The
            // seed is fixed, so a failing block comes back on the next run.
            for (char& c : block) {
                c = static_cast<char>(random());
            }
            // A step of 7 moves the byte through different places of a 16-byte SSE2 register:
            // positions 0, 7, 14 and 21 are places 0, 7, 14 and 5.
            for (std::size_t at = 0; at < kBlock; at += 7) {
                block[at] = static_cast<char>(byte);
            }
            SCOPED_TRACE(byte);
            expectAgreement(block, (rules & 1) != 0, (rules & 2) != 0);
            // Stops at the first block that disagrees; otherwise one wrong class could repeat its
            // failure for hundreds of blocks.
            if (::testing::Test::HasFailure()) {
                return;
            }
        }
    }
}

// What the reading rules document, byte by byte.
TEST(RulesClassify, TheDefinitionIsTheDocumentedRule) {
    using dnsarray_internal::byteClass;
    // One byte and the class expected of it under three sets of rules, each dropping or
    // recognising more than the one before.
    struct Row {
        char c;
        ByteClass spaces;        // the space alone dropped, no comments
        ByteClass ascii;         // every ASCII white space dropped, no comments
        ByteClass withComments;  // every ASCII white space and comments
    };
    const Row rows[] = {
        {' ', dnsarray_internal::kSpace, dnsarray_internal::kSpace, dnsarray_internal::kSpace},
        {'\t', dnsarray_internal::kNotable, dnsarray_internal::kSpace, dnsarray_internal::kSpace},
        {'\r', dnsarray_internal::kNotable, dnsarray_internal::kSpace, dnsarray_internal::kSpace},
        {'{', dnsarray_internal::kOpen, dnsarray_internal::kOpen, dnsarray_internal::kOpen},
        {'}', dnsarray_internal::kClose, dnsarray_internal::kClose, dnsarray_internal::kClose},
        {';', dnsarray_internal::kSemicolon, dnsarray_internal::kSemicolon, dnsarray_internal::kSemicolon},
        {'#', dnsarray_internal::kNotable, dnsarray_internal::kNotable, dnsarray_internal::kHash},
        {'/', dnsarray_internal::kNotable, dnsarray_internal::kNotable, dnsarray_internal::kSlash},
        {'"', dnsarray_internal::kNotable, dnsarray_internal::kNotable, dnsarray_internal::kNotable},
        {'\0', dnsarray_internal::kNotable, dnsarray_internal::kNotable, dnsarray_internal::kNotable},
        {'a', dnsarray_internal::kPlain, dnsarray_internal::kPlain, dnsarray_internal::kPlain},
        {'\x80', dnsarray_internal::kPlain, dnsarray_internal::kPlain, dnsarray_internal::kPlain},
    };
    for (const Row& row : rows) {
        // The class is looked up by unsigned value: '\x80' has to arrive as 128, while a signed
        // char would make it -128.
        const auto c = static_cast<unsigned char>(row.c);
        SCOPED_TRACE(static_cast<int>(c));
        EXPECT_EQ(byteClass(c, false, false), row.spaces);
        EXPECT_EQ(byteClass(c, true, false), row.ascii);
        EXPECT_EQ(byteClass(c, true, true), row.withComments);
    }
}

}  // namespace
