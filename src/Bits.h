// SPDX-License-Identifier: MIT
// Bit masks of a 64-byte block, one bit a byte: the helpers both readers use.
// Each name has one contract; the ones that take no zero mask say so.
#ifndef DNSARRAY_SRC_BITS_H
#define DNSARRAY_SRC_BITS_H

#include <cstddef>
#include <cstdint>

namespace dnsarray_internal {

// Bits [0, count), for count <= 64.
inline std::uint64_t lowBits(std::size_t count) {
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

// Bits [0, count), for count < 64: no branch, for the plain reader's hot loop.
inline std::uint64_t lowBitsBelow64(std::size_t count) { return (std::uint64_t{1} << count) - 1; }

// The lowest and the highest set bit of a non-zero mask.
inline std::size_t lowest(std::uint64_t bits) { return static_cast<std::size_t>(__builtin_ctzll(bits)); }
inline std::size_t highest(std::uint64_t bits) {
    return 63 - static_cast<std::size_t>(__builtin_clzll(bits));
}

// The number of set bits. Without a popcount instruction in the baseline
// target the builtin is a library call; this is a dozen inline operations.
inline std::size_t popCount(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

// Whether the set bits of a non-zero mask form one run.
inline bool oneRun(std::uint64_t bits) {
    const std::uint64_t run = bits >> lowest(bits);
    return (run & (run + 1)) == 0;
}

// From the lowest to the highest set bit of a non-zero mask, both counted:
// the length of a run.
inline std::size_t span(std::uint64_t bits) { return highest(bits) - lowest(bits) + 1; }

}  // namespace dnsarray_internal

#endif
