// SPDX-License-Identifier: MIT
// The reader's classifiers must give equal masks for every block, the portable
// one held against the rules byte by byte; its packers must move the same bytes.
#include "Classify.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>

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

// The bytes of the block whose bits are set, in order: what a packer must give.
std::string keptBytes(const char* block, std::uint64_t bits) {
    std::string kept;
    for (std::size_t i = 0; i < kBlock; ++i) {
        if ((bits >> i) & 1U) {
            kept += block[i];
        }
    }
    return kept;
}

void expectRightPacking(const char* block, std::uint64_t bits) {
    const std::string expected = keptBytes(block, bits);
    // Room past the packed bytes is the packers' to scribble on, but no further.
    char out[dnsarray_internal::kPackRoom + 1];
    out[dnsarray_internal::kPackRoom] = '!';
    for (const std::size_t readable : {kBlock, kBlock + 16}) {
        const std::size_t count = dnsarray_internal::packPortable(block, readable, bits, out);
        ASSERT_EQ(std::string(out, count), expected) << "portable, readable " << readable;
#if defined(DNSARRAY_HAVE_SHUFFLE)
        if (dnsarray_internal::canShuffle()) {
            const std::size_t shuffled = dnsarray_internal::packShuffle(block, readable, bits, out);
            ASSERT_EQ(std::string(out, shuffled), expected) << "shuffle, readable " << readable;
        }
#endif
    }
    ASSERT_EQ(out[dnsarray_internal::kPackRoom], '!');
}

TEST(Pack, EveryRunOfEveryLengthAtEveryPositionWithHoles) {
    char block[kBlock + 16];  // a readable tail, as the reader guarantees to packPortable
    for (std::size_t i = 0; i < sizeof block; ++i) {
        block[i] = static_cast<char>('A' + i % 58);
    }
    for (std::size_t low = 0; low < kBlock; ++low) {
        for (std::size_t high = low; high < kBlock; ++high) {
            const std::uint64_t run =
                (high - low == 63 ? ~std::uint64_t{0} : (std::uint64_t{1} << (high - low + 1)) - 1) << low;
            // Whole, then with every other byte dropped, then with one hole.
            for (const std::uint64_t bits : {run, run & std::uint64_t{0x5555555555555555},
                                             run & ~(std::uint64_t{1} << ((low + high) / 2))}) {
                if (bits != 0 && ((bits >> low) & 1U) && ((bits >> high) & 1U)) {
                    ASSERT_NO_FATAL_FAILURE(expectRightPacking(block, bits)) << low << ".." << high;
                }
            }
        }
    }
}

TEST(Pack, RandomBlocksAndMasks) {
    std::mt19937_64 random(16);
    char block[kBlock + 16];
    for (int round = 0; round < 20000; ++round) {
        for (char& c : block) {
            c = static_cast<char>(random());
        }
        std::uint64_t bits = random() & random();  // about a quarter of the bytes
        if (round % 2 == 0) {                      // a short value somewhere, as most are
            bits &= std::uint64_t{0xFFFF} << (random() % 49);
        }
        if (bits != 0) {
            ASSERT_NO_FATAL_FAILURE(expectRightPacking(block, bits)) << round;
        }
    }
}

}  // namespace
