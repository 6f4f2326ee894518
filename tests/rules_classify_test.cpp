// SPDX-License-Identifier: MIT
// The classifier of reading under rules: both forms give the masks the rules
// say, byte by byte, for every set of rules.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "Classify.h"

namespace {

using dnsarray_internal::kBlock;
using dnsarray_internal::RuleClasses;

void expectRightMasks(const char* block, bool ascii, bool comments) {
    const RuleClasses portable = dnsarray_internal::classifyRulesPortable(block, ascii, comments);
    for (std::size_t i = 0; i < kBlock; ++i) {
        const unsigned char c = static_cast<unsigned char>(block[i]);
        const bool white =
            c == ' ' || (ascii && (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'));
        const bool special = c == '{' || c == '}' || (comments && (c == '#' || c == '/'));
        const bool notable = c == '"' || c == '\'' || c == '\0' || c == '#' || c == '/' ||
                             (!ascii && (c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'));
        ASSERT_EQ((portable.semicolons >> i) & 1U, c == ';' ? 1U : 0U) << i;
        ASSERT_EQ((portable.white >> i) & 1U, white ? 1U : 0U) << i;
        ASSERT_EQ((portable.special >> i) & 1U, special ? 1U : 0U) << i;
        ASSERT_EQ((portable.newlines >> i) & 1U, c == '\n' ? 1U : 0U) << i;
        ASSERT_EQ((portable.notable >> i) & 1U, notable ? 1U : 0U) << i;
    }
#if defined(__SSE2__)
    using dnsarray_internal::classifyRulesSse2;
    const RuleClasses sse2 = ascii ? (comments ? classifyRulesSse2<true, true, true, true>(block)
                                               : classifyRulesSse2<true, false, true, true>(block))
                                   : (comments ? classifyRulesSse2<false, true, true, true>(block)
                                               : classifyRulesSse2<false, false, true, true>(block));
    ASSERT_EQ(sse2.semicolons, portable.semicolons);
    ASSERT_EQ(sse2.white, portable.white);
    ASSERT_EQ(sse2.special, portable.special);
    ASSERT_EQ(sse2.newlines, portable.newlines);
    ASSERT_EQ(sse2.notable, portable.notable);
#endif
}

TEST(RulesClassify, EveryByteValueInEveryPosition) {
    std::mt19937 random(41);
    for (int round = 0; round < 256 * 4; ++round) {
        char block[kBlock];
        for (char& c : block) {
            c = static_cast<char>(random());
        }
        block[static_cast<unsigned>(round) % kBlock] =
            static_cast<char>(round / 4);  // each byte value somewhere
        expectRightMasks(block, (round & 1) != 0, (round & 2) != 0);
    }
}

}  // namespace
