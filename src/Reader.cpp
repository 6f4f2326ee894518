// SPDX-License-Identifier: MIT
// Reading the text form in one pass.
//
// The rules: drop every space and brace wherever it stands, split the rest at
// ';', skip empty values. Dropping and then splitting gives the same values as
// splitting first, since no dropped byte is a ';': a value is the kept bytes
// between two semicolons. So the reader never copies the text; it finds each
// value's kept bytes and builds the element from them.
//
// Design, per 64-byte block (Classify.h turns it into two bit masks, with SSE2
// where the target has it):
// - kept = not ';' and not dropped. A ';' ends a value when kept bytes stand
//   between it and the ';' before. Adding `kept` to the mask of non-semicolons
//   carries a bit out of each run that holds a kept byte, onto the ';' above it:
//   one addition finds every value end, so runs of ';' cost no branch.
// - The next block starts right after the last ';' in this block's upper half,
//   where there is one: the bytes after it are classified again, and a value of
//   up to 32 bytes is never cut. A longer one is carried: only where its kept
//   bytes start and end, and whether a dropped byte lies between, are
//   remembered, and it is built when its ';' (or the end of the text) arrives.
// - A value within a block is built straight from the text when its kept bits
//   form one run (no dropped byte inside, the usual case), else packed on the
//   stack: by one byte shuffle per 16 bytes where the CPU has SSSE3 (asked once,
//   on the first read), else in a fixed sixteen steps for a short value, so that
//   its layout is no branch to mispredict.
// - A value of at most 15 bytes, the most a string holds without allocating,
//   is built with the constant length 15 and then shortened: a fixed copy
//   instead of a call and a copy of variable length. It reads up to 15 bytes
//   past the value, so only where they are the text's (or the stack's).
// - The last partial block is copied to the stack first, so that no pass reads
//   past the text.
//
// What that pays for, measured by bench/ (g++ 12 -O2, 15 vCPU at 2.25 GHz) in
// one run against the reader before it (bench/results/0.3.0.md): dense text in
// 0.67-0.75x the time, 1.09-1.14x the allocation floor from 1 KiB to 8 MiB
// (was 1.5-1.6x), with 32% fewer instructions per value; short text 0.64-0.94x
// the time, 0.80-1.01x the floor; typical 0.90-0.95x the time, 1.04-1.14x the
// floor. CI holds each path's instructions per value to
// bench/instruction_counts.txt.
#include <DnsArray.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Classify.h"
#include "internal.h"

namespace {

using dnsarray_internal::Classes;
using dnsarray_internal::Elements;
using dnsarray_internal::isDropped;
using dnsarray_internal::kBlock;
using dnsarray_internal::kPackRoom;

// A length that no string allocates for, in the standard libraries this builds
// with (their strings hold 15 to 22 bytes in place).
constexpr std::size_t kFixed = 15;

// Bits [0, count) of a block, for count < 64.
std::uint64_t lowBits(std::size_t count) { return (std::uint64_t{1} << count) - 1; }

// Whether the set bits of a non-zero mask form one run.
bool oneRun(std::uint64_t bits) {
    const std::uint64_t run = bits >> __builtin_ctzll(bits);
    return (run & (run + 1)) == 0;
}

// A value of `length` <= kFixed bytes at `from`, from which kFixed bytes may be
// read: built with a constant length, which the compiler turns into two moves
// and no call, then shortened (the bytes copied past the value are cut off).
// Its own flatten is what inlines the construction (the passes' flatten alone
// does not): a guarantee rather than a heuristic's mood, worth 8-18% of the
// instructions per value; the instruction-count gate in bench/ sees its loss.
__attribute__((flatten)) void appendFixed(Elements& elements, const char* from, std::size_t length) {
    elements.emplace_back(from, kFixed).erase(length);
}

// Allocates as emplace_back(from, length) does: the fixed form only where the
// value fits in place either way.
__attribute__((always_inline)) inline void appendBytes(Elements& elements, const char* from,
                                                       std::size_t length, std::size_t readable) {
    if (length <= kFixed && kFixed <= readable) {
        appendFixed(elements, from, length);
    } else {
        elements.emplace_back(from, length);
    }
}

// A value inside one block: its kept bytes are `bits` of `block`, from which
// `readable` bytes may be read (at least the block's 64).
template <bool kShuffle>
__attribute__((always_inline)) inline void appendInBlock(Elements& elements, const char* block,
                                                         std::size_t readable, std::uint64_t bits) {
    const auto low = static_cast<std::size_t>(__builtin_ctzll(bits));
    if (oneRun(bits)) {
        const std::size_t span = 64 - static_cast<std::size_t>(__builtin_clzll(bits)) - low;
        appendBytes(elements, block + low, span, readable - low);
        return;
    }
    char packed[kPackRoom];
    std::size_t length = 0;
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if constexpr (kShuffle) {
        length = dnsarray_internal::packShuffle(block, readable, bits, packed);
    } else {
        length = dnsarray_internal::packPortable(block, readable, bits, packed);
    }
#else
    length = dnsarray_internal::packPortable(block, readable, bits, packed);
#endif
    appendBytes(elements, packed, length, kPackRoom);
}

// Copies the bytes of from[0, span) that the reader keeps to `out`, which has
// room for their count plus one, and gives that count.
std::size_t compact(const char* from, std::size_t span, char* out) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < span; ++i) {
        out[count] = from[i];
        count += isDropped(from[i]) ? 0 : 1;
    }
    return count;
}

// A value cut by a block boundary, spanning text[first, last] with a dropped
// byte inside: compacted on the stack when short, else straight into an element
// sized first (its last byte is kept, so compaction stays within the length).
void appendAcrossBlocks(Elements& elements, const char* from, std::size_t span) {
    constexpr std::size_t kShort = 256;
    if (span <= kShort) {
        char buffer[kShort + kFixed];
        appendBytes(elements, buffer, compact(from, span, buffer), sizeof buffer);
        return;
    }
    const auto length =
        static_cast<std::size_t>(std::count_if(from, from + span, [](char c) { return !isDropped(c); }));
    std::string& value = elements.emplace_back(length, '\0');
    compact(from, span, &value[0]);
}

// Where the kept bytes of a value cut by a block boundary start and end, and
// whether a dropped byte stands between them.
struct Carried {
    bool any = false;
    bool gap = false;
    std::size_t first = 0;
    std::size_t last = 0;

    void extend(std::uint64_t keptBits, std::size_t base) {
        if (keptBits == 0) {
            return;
        }
        const std::size_t low = base + static_cast<std::size_t>(__builtin_ctzll(keptBits));
        gap = (any && (gap || low != last + 1)) || !oneRun(keptBits);
        first = any ? first : low;
        last = base + 63 - static_cast<std::size_t>(__builtin_clzll(keptBits));
        any = true;
    }

    void appendTo(Elements& elements, const char* text, std::size_t length) {
        if (!any) {
            return;
        }
        any = false;
        if (gap) {
            appendAcrossBlocks(elements, text + first, last - first + 1);
        } else {
            appendBytes(elements, text + first, last - first + 1, length - first);
        }
    }
};

// The whole pass, with the packer chosen by kShuffle.
template <bool kShuffle>
__attribute__((always_inline)) inline void readBlocks(Elements& elements, const char* text,
                                                      std::size_t length) {
    Carried carried;
    std::size_t base = 0;
    while (base < length) {
        const char* block = text + base;
        std::size_t readable = length - base;
        char tail[kPackRoom];  // the last partial block, so that no pass reads past the text
        const bool whole = readable >= kBlock;
        if (!whole) {
            std::memset(tail, 0, sizeof tail);  // NUL bytes: neither ';' nor dropped, masked off below
            std::memcpy(tail, block, readable);
            block = tail;
        }
        const Classes classes = dnsarray_internal::classify(block);
        std::uint64_t kept = ~(classes.semicolons | classes.dropped);
        const std::uint64_t semicolons = classes.semicolons;
        std::size_t next = base + kBlock;
        if (!whole) {
            kept &= lowBits(readable);
            readable = sizeof tail;
        } else if ((semicolons >> 32) != 0) {
            // A value cut here is read again from the next block, which starts
            // after the last ';' of this one's upper half: only a value longer
            // than 32 bytes is ever carried.
            const auto lastSemicolon = static_cast<std::size_t>(63 - __builtin_clzll(semicolons));
            const std::uint64_t cut = kept & ~(~std::uint64_t{0} >> (63 - lastSemicolon));
            next = base + (cut != 0 ? lastSemicolon + 1 : kBlock);
            kept ^= cut;
        }
        std::uint64_t ends = (~semicolons + kept) & semicolons;
        std::uint64_t taken = 0;               // bits up to and including the last ';' handled
        if (semicolons != 0 && carried.any) {  // the first ';' ends the value carried in
            taken = semicolons ^ (semicolons - 1);
            carried.extend(kept & taken, base);
            carried.appendTo(elements, text, length);
            ends &= ~taken;
        }
        for (; ends != 0; ends &= ends - 1) {
            const std::uint64_t upTo = ends ^ (ends - 1);
            appendInBlock<kShuffle>(elements, block, readable, kept & upTo & ~taken);
            taken = upTo;
        }
        kept &= ~taken;  // kept bytes after the last ';' belong to a value cut by the boundary
        carried.extend(kept, base);
        base = next;
    }
    carried.appendTo(elements, text, length);
}

using ReadFunction = void (*)(Elements&, const char*, std::size_t);

// Each whole pass is flattened too, so that the rest of building a value calls
// only what the standard library keeps out of line (allocating, linking the
// node): 2-7% fewer instructions per value than the inliner's own choice.
__attribute__((flatten)) void readPacking(Elements& elements, const char* text, std::size_t length) {
    readBlocks<false>(elements, text, length);
}

#if defined(DNSARRAY_HAVE_SHUFFLE)
__attribute__((target("ssse3"), flatten)) void readShuffling(Elements& elements, const char* text,
                                                             std::size_t length) {
    readBlocks<true>(elements, text, length);
}
#endif

ReadFunction chooseReader() {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if (dnsarray_internal::canShuffle()) {
        return readShuffling;
    }
#endif
    return readPacking;
}

}  // namespace

void dnsarray_internal::readInto(Elements& elements, const char* text, std::size_t length) {
    // Chosen on the first read; the initialisation of a local static is
    // thread-safe, and every later call only loads it.
    static const ReadFunction read = chooseReader();
    read(elements, text, length);
}

DnsArray::DnsArray(const char* text) {
    if (text != nullptr) {
        dnsarray_internal::readInto(elements_, text, std::strlen(text));
    }
}

bool DnsArray::populate(const char* text) {
    if (!elements_.empty()) {
        return false;  // the text is not looked at, not even measured
    }
    if (text != nullptr) {
        dnsarray_internal::readInto(elements_, text, std::strlen(text));
    }
    return true;
}

void DnsArray::splitArrayStr(std::string text) {
    dnsarray_internal::readInto(elements_, text.data(), text.size());
}

void DnsArray::removeChars(std::string& text, const char* pattern) {
    const std::size_t width = pattern == nullptr ? 0 : std::strlen(pattern);
    if (width == 0) {
        return;
    }
    std::size_t from = text.find(pattern, 0, width);
    if (from == std::string::npos) {
        return;
    }
    // Compact in place: each kept run moves left once, so the edit is linear.
    std::size_t to = from;
    for (;;) {
        from += width;
        const std::size_t next = text.find(pattern, from, width);
        const std::size_t runEnd = next == std::string::npos ? text.size() : next;
        std::copy(text.begin() + from, text.begin() + runEnd, text.begin() + to);
        to += runEnd - from;
        if (next == std::string::npos) {
            break;
        }
        from = next;
    }
    text.resize(to);
}
