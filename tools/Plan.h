// SPDX-License-Identifier: MIT
// The edit plan: which values go and which are added, from the edits in the
// order given, and the values seen so far for --unique.
#ifndef DNSARRAY_TOOLS_PLAN_H
#define DNSARRAY_TOOLS_PLAN_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "Options.h"

namespace tool {

inline char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equality and hashing by bytes, or by bytes with ASCII letters folded.
struct Compare {
    bool ignoreCase;
    // Eight bytes a step (a byte a step cost a multiply's latency per byte);
    // noexcept, so that the sets keep no hash beside each value.
    std::size_t operator()(std::string_view s) const noexcept {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            h = mix(h, word(s.data() + i, 8));
        }
        if (i < s.size()) {
            h = mix(h, word(s.data() + i, s.size() - i));
        }
        h ^= h >> 32;
        h *= 0xd6e8feb86659fd93ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (!ignoreCase) {
            return a == b;
        }
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
    }

private:
    static std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
        return h ^ (h >> 29);
    }
    // One to eight bytes as a word (below eight, by loads that overlap: with
    // the length hashed too, no two values of a length give one word), ASCII
    // capitals folded to small letters all at once when case is ignored.
    std::uint64_t word(const char* p, std::size_t n) const noexcept {
        std::uint64_t w;
        if (n == 8) {
            std::memcpy(&w, p, 8);
        } else if (n >= 4) {
            std::uint32_t low;
            std::uint32_t high;
            std::memcpy(&low, p, 4);
            std::memcpy(&high, p + n - 4, 4);
            w = low | std::uint64_t{high} << 32;
        } else {
            const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
            w = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
        }
        if (ignoreCase) {
            constexpr std::uint64_t ones = 0x0101010101010101ULL;
            const std::uint64_t low7 = w & 0x7f * ones;
            const std::uint64_t atLeastA = low7 + (0x80 - 'A') * ones;
            const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * ones;
            const std::uint64_t capitals = atLeastA & ~pastZ & ~w & 0x80 * ones;
            w |= capitals >> 2;  // 0x80 >> 2 is the case bit
        }
        return w;
    }
};
using ValueSet = std::unordered_set<std::string_view, Compare, Compare>;

struct Plan {
    explicit Plan(const Options& options)
        : removed(0, Compare{options.ignoreCase}, Compare{options.ignoreCase}) {
        take(options.edits);
    }
    bool keeps(std::string_view value) const { return removed.empty() || removed.count(value) == 0; }

    ValueSet removed;                        // views of the options' strings
    std::vector<std::string_view> appended;  // likewise

private:
    void take(const std::vector<Edit>& edits);
};

// The values seen so far, for --unique: a copy of each distinct one, packed
// into large blocks, and a flat table of slots (a hash's low half, the length,
// the copy) probed in turn: a lookup reads one slot and, when hash and length
// match, the copy.
class Seen {
public:
    explicit Seen(bool ignoreCase) : compare_{ignoreCase} {}
    // True the first time `value` (or an equal one) comes.
    bool first(std::string_view value);

private:
    static constexpr std::uint32_t kLong = 0xffffffff;  // a length that needs the copy's own
    struct Slot {
        std::uint32_t hash;
        std::uint32_t size;  // kLong: the copy starts with its length
        const char* copy;    // null: a free slot
    };
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    static std::string_view held(const Slot& slot) {
        if (slot.size != kLong) {
            return {slot.copy, slot.size};
        }
        std::size_t size;
        std::memcpy(&size, slot.copy, sizeof size);
        return {slot.copy + sizeof size, size};
    }
    Slot keep(std::uint32_t hash, std::string_view value);
    void grow();

    Compare compare_;
    std::vector<Slot> slots_;  // a power of two of them, at most three quarters full
    std::size_t held_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;  // the last one is being filled
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<char[]>> long_;
};

}  // namespace tool

#endif
