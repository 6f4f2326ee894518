// SPDX-License-Identifier: MIT
// The reader's two classifiers must give equal masks for every block; the
// portable one is held against the rules byte by byte.
#include "Classify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>

#include "reference.h"

namespace {

using dnsarray_internal::Classes;
using dnsarray_internal::kBlock;

void expectRightMasks(const char* block) {
    const Classes portable = dnsarray_internal::classifyPortable(block);
    for (std::size_t i = 0; i < kBlock; ++i) {
        const char c = block[i];
        ASSERT_EQ((portable.semicolons >> i) & 1U, c == ';' ? 1U : 0U) << i;
        ASSERT_EQ((portable.dropped >> i) & 1U, reference::isDropped(c) ? 1U : 0U) << i;
    }
#if defined(__SSE2__)
    const Classes sse2 = dnsarray_internal::classifySse2(block);
    ASSERT_EQ(sse2.semicolons, portable.semicolons);
    ASSERT_EQ(sse2.dropped, portable.dropped);
#endif
    const Classes chosen = dnsarray_internal::classify(block);
    ASSERT_EQ(chosen.semicolons, portable.semicolons);
    ASSERT_EQ(chosen.dropped, portable.dropped);
}

TEST(Classify, EveryByteAtEveryPosition) {
    char block[kBlock];
    for (int byte = 0; byte < 256; ++byte) {
        for (std::size_t at = 0; at < kBlock; ++at) {
            std::memset(block, 'a', sizeof block);
            block[at] = static_cast<char>(byte);
            ASSERT_NO_FATAL_FAILURE(expectRightMasks(block)) << "byte " << byte << " at " << at;
        }
    }
}

TEST(Classify, RandomBlocks) {
    std::mt19937 random(64);
    const char separators[] = " {};";
    char block[kBlock];
    for (int round = 0; round < 20000; ++round) {
        for (char& c : block) {
            c = random() % 2 ? separators[random() % 4] : static_cast<char>(random());
        }
        ASSERT_NO_FATAL_FAILURE(expectRightMasks(block)) << round;
    }
}

}  // namespace
