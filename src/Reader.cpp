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
// - A value that lies within one block is built straight from the text when
//   its kept bits form one run (no dropped byte inside, the usual case), else
//   packed on the stack by its bits. Packing takes a fixed sixteen steps for a
//   short value, so that its length and layout are no branch to mispredict.
// - A value cut by a block boundary is carried: only where its kept bytes start
//   and end, and whether a dropped byte lies between, are remembered, and it is
//   built when its ';' (or the end of the text) arrives.
//
// What that pays for, measured by bench/ (g++ 12 -O2, 15 vCPU at 2.25 GHz):
// from 64 KiB to 8 MiB the constructor takes 1.16-1.21x the time of building
// the same list from values split beforehand on typical text and 1.55-1.63x on
// dense text, 2.2-3.1x faster than std::remove_if plus std::getline, and 16x
// (typical) to 43x (dense) faster than the rules taken literally at 64 KiB.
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

// Bits [0, count) of a block, for count < 64.
std::uint64_t lowBits(std::size_t count) { return (std::uint64_t{1} << count) - 1; }

// Whether the set bits of a non-zero mask form one run.
bool oneRun(std::uint64_t bits) {
    const std::uint64_t run = bits >> __builtin_ctzll(bits);
    return (run & (run + 1)) == 0;
}

// Copies the kept bytes of from[0, steps) to `out` and gives their count;
// kept(i) is 1 for a byte to keep, else 0. Branch-free: every byte is written
// and only a kept one advances, so `out` needs room for the kept count, plus
// one when the last step is not kept.
template <typename Kept>
std::size_t compact(const char* from, std::size_t steps, Kept kept, char* out) {
    std::size_t count = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        out[count] = from[i];
        count += kept(i);
    }
    return count;
}

// A value inside one block: its kept bytes are `bits` of `block`, after which
// `available` bytes of text may be read.
void appendInBlock(Elements& elements, const char* block, std::size_t available, std::uint64_t bits) {
    const auto low = static_cast<std::size_t>(__builtin_ctzll(bits));
    const std::size_t span = 64 - static_cast<std::size_t>(__builtin_clzll(bits)) - low;
    if (oneRun(bits)) {
        elements.emplace_back(block + low, span);
        return;
    }
    const std::uint64_t run = bits >> low;
    constexpr std::size_t kShort = 16;
    const std::size_t steps = span <= kShort && low + kShort <= available ? kShort : span;
    char packed[kBlock];  // steps past the span read no set bit, so they overwrite only past the value
    const std::size_t length = compact(
        block + low, steps, [run](std::size_t i) { return (run >> i) & 1U; }, packed);
    elements.emplace_back(packed, length);
}

// A value cut by a block boundary, spanning text[first, last] with a dropped
// byte inside: compacted on the stack when short, else straight into an element
// sized first (its last byte is kept, so compaction stays within the length).
void appendAcrossBlocks(Elements& elements, const char* from, std::size_t span) {
    const auto kept = [from](std::size_t i) { return isDropped(from[i]) ? std::size_t{0} : std::size_t{1}; };
    constexpr std::size_t kShort = 256;
    if (span <= kShort) {
        char buffer[kShort];
        elements.emplace_back(buffer, compact(from, span, kept, buffer));
        return;
    }
    const auto length =
        static_cast<std::size_t>(std::count_if(from, from + span, [](char c) { return !isDropped(c); }));
    std::string& value = elements.emplace_back(length, '\0');
    compact(from, span, kept, &value[0]);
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

    void appendTo(Elements& elements, const char* text) {
        if (!any) {
            return;
        }
        any = false;
        if (gap) {
            appendAcrossBlocks(elements, text + first, last - first + 1);
        } else {
            elements.emplace_back(text + first, last - first + 1);
        }
    }
};

}  // namespace

void dnsarray_internal::readInto(Elements& elements, const char* text, std::size_t length) {
    Carried carried;
    for (std::size_t base = 0; base < length; base += kBlock) {
        const std::size_t size = length - base < kBlock ? length - base : kBlock;
        Classes classes;
        if (size == kBlock) {
            classes = classify(text + base);
        } else {
            char tail[kBlock] = {};  // masked off below
            std::memcpy(tail, text + base, size);
            classes = classify(tail);
        }
        std::uint64_t kept = ~(classes.semicolons | classes.dropped);
        if (size < kBlock) {
            kept &= lowBits(size);
        }
        const std::uint64_t semicolons = classes.semicolons;
        std::uint64_t ends = (~semicolons + kept) & semicolons;
        std::uint64_t taken = 0;               // bits up to and including the last ';' handled
        if (semicolons != 0 && carried.any) {  // the first ';' ends the value carried in
            taken = semicolons ^ (semicolons - 1);
            carried.extend(kept & taken, base);
            carried.appendTo(elements, text);
            ends &= ~taken;
        }
        for (; ends != 0; ends &= ends - 1) {
            const std::uint64_t upTo = ends ^ (ends - 1);
            appendInBlock(elements, text + base, length - base, kept & upTo & ~taken);
            taken = upTo;
        }
        kept &= ~taken;  // kept bytes after the last ';' belong to a value cut by the boundary
        carried.extend(kept, base);
    }
    carried.appendTo(elements, text);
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
