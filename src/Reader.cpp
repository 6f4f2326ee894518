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
//   up to 32 bytes is never cut. A longer one is carried: where its kept bytes
//   start and end are remembered, and it is built when its ';' (or the end of
//   the text) arrives, straight from the text while no dropped byte lies
//   between; after one, its kept bytes are packed a block at a time as they
//   arrive, as within a block, never a byte at a time.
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
// one run against a reader that builds each value from a copy of its kept
// bytes (bench/results/0.3.0.md): dense text in 0.67-0.75x its time,
// 1.09-1.14x the allocation floor from 1 KiB to 8 MiB against its 1.5-1.6x,
// with 32% fewer instructions per value; short text 0.64-0.94x the time,
// 0.80-1.01x the floor; typical 0.90-0.95x the time, 1.04-1.14x the floor.
// CI holds each path's instructions per value to bench/instruction_counts.txt.
#include <DnsArray.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "Bits.h"
#include "Classify.h"
#include "Views.h"
#include "internal.h"

namespace {

using dnsarray_internal::Classes;
using dnsarray_internal::Elements;
using dnsarray_internal::kBlock;
using dnsarray_internal::kPackRoom;
using dnsarray_internal::lowBitsBelow64;
using dnsarray_internal::lowest;
using dnsarray_internal::oneRun;
using dnsarray_internal::span;

// A length that no string allocates for, in the standard libraries this builds
// with (their strings hold 15 to 22 bytes in place).
constexpr std::size_t kFixed = 15;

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

// Packs the kept bytes `bits` of `block`, from which `readable` bytes may be
// read (at least the block's 64), into `out`, which has room for kPackRoom
// bytes; gives their count.
template <bool kShuffle>
__attribute__((always_inline)) inline std::size_t pack(const char* block, std::size_t readable,
                                                       std::uint64_t bits, char* out) {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if constexpr (kShuffle) {
        return dnsarray_internal::packShuffle(block, readable, bits, out);
    }
#endif
    return dnsarray_internal::packPortable(block, readable, bits, out);
}

// A value inside one block: its kept bytes are `bits` of `block`, from which
// `readable` bytes may be read (at least the block's 64).
template <bool kShuffle>
__attribute__((always_inline)) inline void appendInBlock(Elements& elements, const char* block,
                                                         std::size_t readable, std::uint64_t bits) {
    if (oneRun(bits)) {
        const std::size_t low = lowest(bits);
        appendBytes(elements, block + low, span(bits), readable - low);
        return;
    }
    char packed[kPackRoom];
    appendBytes(elements, packed, pack<kShuffle>(block, readable, bits, packed), kPackRoom);
}

// The kept bytes of from[0, length), from which `readable` bytes may be read,
// a block at a time as within a block: classified again and packed. Calls
// `take(bytes, count)` with each block's, in order.
template <bool kShuffle, typename Take>
__attribute__((always_inline)) inline void packBlocks(const char* from, std::size_t length,
                                                      std::size_t readable, Take take) {
    for (std::size_t at = 0; at < length; at += kBlock) {
        const char* block = from + at;
        std::size_t room = readable - at;
        char tail[kPackRoom];
        if (room < kBlock) {  // the text's last partial block, as readBlocks copies it
            std::memset(tail, 0, sizeof tail);
            std::memcpy(tail, block, room);
            block = tail;
            room = sizeof tail;
        }
        const Classes classes = dnsarray_internal::classify(block);
        const std::uint64_t bits =
            ~(classes.semicolons | classes.dropped) & dnsarray_internal::lowBits(length - at);
        if (bits != 0) {
            char packed[kPackRoom];
            take(packed, pack<kShuffle>(block, room, bits, packed));
        }
    }
}

// A value cut by a block boundary, from[0, length) from its first kept byte to
// its last, with a dropped byte inside, longer than Carried holds; `readable`
// bytes may be read from `from`. Packed again a block at a time, into a string
// of room for them all, reserved once.
template <bool kShuffle>
void appendAcrossBlocks(Elements& elements, const char* from, std::size_t length, std::size_t readable) {
    std::string value;
    value.reserve(length);
    packBlocks<kShuffle>(from, length, readable,
                         [&](const char* bytes, std::size_t n) { value.append(bytes, n); });
    elements.push_back(std::move(value));
}

// Where the pass puts each value: the element list, a batch of views, or a
// count. `origin` is where `block` stands in the text: the last partial block
// is read from a copy on the stack, which no view may point into.
struct ListSink {
    static constexpr bool kBytes = true;  // the values' bytes are wanted, not just their count
    Elements& elements;

    static constexpr bool room() { return true; }
    void run(const char* from, std::size_t length, std::size_t readable) {
        appendBytes(elements, from, length, readable);
    }
    void buffered(const char* from, std::size_t length, std::size_t readable) {
        appendBytes(elements, from, length, readable);
    }
    template <bool kShuffle>
    void inBlock(const char* block, const char*, std::size_t readable, std::uint64_t bits) {
        appendInBlock<kShuffle>(elements, block, readable, bits);
    }
    template <bool kShuffle>
    void across(const char* from, std::size_t length, std::size_t readable) {
        appendAcrossBlocks<kShuffle>(elements, from, length, readable);
    }
};

struct ViewSink {
    static constexpr bool kBytes = true;
    dnsarray_internal::ViewBatch& batch;
    std::size_t atLeast;

    bool room() const { return batch.views.size() < atLeast; }
    void run(const char* from, std::size_t length, std::size_t) { batch.text(from, length); }
    void buffered(const char* from, std::size_t length, std::size_t) { batch.copy(from, length); }
    template <bool kShuffle>
    void inBlock(const char* block, const char* origin, std::size_t readable, std::uint64_t bits) {
        if (oneRun(bits)) {
            batch.text(origin + lowest(bits), span(bits));
            return;
        }
        char* out = batch.room(kPackRoom);  // packed in place, then cut to its length
        batch.shrink(pack<kShuffle>(block, readable, bits, out));
    }
    template <bool kShuffle>
    void across(const char* from, std::size_t length, std::size_t readable) {
        char* out = batch.room(length);
        std::size_t count = 0;
        packBlocks<kShuffle>(from, length, readable, [&](const char* bytes, std::size_t n) {
            std::memcpy(out + count, bytes, n);
            count += n;
        });
        batch.shrink(count);
    }
};

struct CountSink {
    static constexpr bool kBytes = false;
    std::size_t count = 0;

    static constexpr bool room() { return true; }
    void run(const char*, std::size_t, std::size_t) { ++count; }
    void buffered(const char*, std::size_t, std::size_t) { ++count; }
    template <bool>
    void inBlock(const char*, const char*, std::size_t, std::uint64_t) {
        ++count;
    }
    template <bool>
    void across(const char*, std::size_t, std::size_t) {
        ++count;
    }
};

// A value cut by a block boundary: where its kept bytes start and end, and
// whether a dropped byte stands between them. Once one does, its kept bytes
// are packed block by block as they arrive (the run before the first gap
// copied at once), so that each block is classified once; a value past the
// buffer is packed again from the text when it ends.
struct Carried {
    static constexpr std::size_t kRoom = 512;

    bool any = false;
    bool gap = false;
    bool overflow = false;  // past kRoom: packed from the text at the end
    std::size_t first = 0;
    std::size_t last = 0;
    std::size_t packed = 0;  // bytes in `buffer`, once there is a gap
    char* buffer;            // kRoom + kPackRoom bytes

    // `keptBits` of `block`, which stands at `base` of the text and from which
    // `readable` bytes may be read. Without kBytes only whether a value is
    // carried matters: nothing is packed.
    template <bool kShuffle, bool kBytes = true>
    __attribute__((always_inline)) void extend(const char* text, const char* block, std::size_t readable,
                                               std::uint64_t keptBits, std::size_t base) {
        if (keptBits == 0) {
            return;
        }
        if (!kBytes) {
            any = true;
            return;
        }
        const std::size_t low = base + lowest(keptBits);
        const bool gapNow = (any && (gap || low != last + 1)) || !oneRun(keptBits);
        if (gapNow && !gap) {  // the first gap: the run so far, unbroken in the text
            packed = any ? last - first + 1 : 0;
            overflow = packed > kRoom;
            if (!overflow) {
                std::memcpy(buffer, text + first, packed);
            }
        }
        if (gapNow && !overflow) {
            overflow = packed + kBlock > kRoom;
            if (!overflow) {
                packed += pack<kShuffle>(block, readable, keptBits, buffer + packed);
            }
        }
        gap = gapNow;
        first = any ? first : low;
        last = base + dnsarray_internal::highest(keptBits);
        any = true;
    }

    template <bool kShuffle, typename Sink>
    void appendTo(Sink& sink, const char* text, std::size_t length) {
        if (!any) {
            return;
        }
        any = false;
        if (!gap) {
            sink.run(text + first, last - first + 1, length - first);
        } else if (!overflow) {
            sink.buffered(buffer, packed, kRoom + kPackRoom);
        } else {
            sink.template across<kShuffle>(text + first, last - first + 1, length - first);
        }
        gap = overflow = false;
    }
};

// How far a pass has read: the next block, and the value it cuts.
struct Progress {
    std::size_t base = 0;
    Carried carried{};
    char buffer[Carried::kRoom + kPackRoom];
};

// The pass, with the packer chosen by kShuffle, from `progress` on while the
// sink has room; to the end of the text for a sink that always has.
template <bool kShuffle, typename Sink>
__attribute__((always_inline)) inline void readBlocks(Sink& sink, const char* text, std::size_t length,
                                                      Progress& progress) {
    // A copy, whose address never escapes, so that its fields stay in
    // registers across the sink's calls; the bytes it packs stay in progress.
    Carried carried = progress.carried;
    carried.buffer = progress.buffer;
    std::size_t base = progress.base;
    while (base < length && sink.room()) {
        const char* block = text + base;
        std::size_t readable = length - base;
        char tail[kPackRoom];  // the last partial block, so that no pass reads past the text
        const bool whole = readable >= kBlock;
        if (!whole) {
            std::memset(tail, 0, sizeof tail);  // NUL bytes: neither ';' nor dropped, masked off below
            std::memcpy(tail, block, readable);
            block = tail;
        }
        const char* const origin = text + base;
        const Classes classes = dnsarray_internal::classify(block);
        std::uint64_t kept = ~(classes.semicolons | classes.dropped);
        const std::uint64_t semicolons = classes.semicolons;
        std::size_t next = base + kBlock;
        if (!whole) {
            kept &= lowBitsBelow64(readable);
            readable = sizeof tail;
        } else if ((semicolons >> 32) != 0) {
            // A value cut here is read again from the next block, which starts
            // after the last ';' of this one's upper half: only a value longer
            // than 32 bytes is ever carried.
            const std::size_t lastSemicolon = dnsarray_internal::highest(semicolons);
            const std::uint64_t cut = kept & ~(~std::uint64_t{0} >> (63 - lastSemicolon));
            next = base + (cut != 0 ? lastSemicolon + 1 : kBlock);
            kept ^= cut;
        }
        std::uint64_t ends = (~semicolons + kept) & semicolons;
        std::uint64_t taken = 0;               // bits up to and including the last ';' handled
        if (semicolons != 0 && carried.any) {  // the first ';' ends the value carried in
            taken = semicolons ^ (semicolons - 1);
            carried.extend<kShuffle, Sink::kBytes>(text, block, readable, kept & taken, base);
            carried.appendTo<kShuffle>(sink, text, length);
            ends &= ~taken;
        }
        if constexpr (Sink::kBytes) {
            for (; ends != 0; ends &= ends - 1) {
                const std::uint64_t upTo = ends ^ (ends - 1);
                sink.template inBlock<kShuffle>(block, origin, readable, kept & upTo & ~taken);
                taken = upTo;
            }
        } else if (ends != 0) {  // counted at once: a loop's exit is a branch missed in most blocks
            sink.count += dnsarray_internal::popCount(ends);
            const std::uint64_t last = std::uint64_t{1} << dnsarray_internal::highest(ends);
            taken = last | (last - 1);
        }
        kept &= ~taken;  // kept bytes after the last ';' belong to a value cut by the boundary
        carried.extend<kShuffle, Sink::kBytes>(text, block, readable, kept, base);
        base = next;
    }
    progress.base = base;
    if (base >= length) {
        carried.appendTo<kShuffle>(sink, text, length);
    }
    progress.carried = carried;
}

using ReadFunction = void (*)(Elements&, const char*, std::size_t);
using FillFunction = void (*)(dnsarray_internal::ViewBatch&, std::size_t, const char*, std::size_t,
                              Progress&);
using CountFunction = std::size_t (*)(const char*, std::size_t);

// Each whole pass is flattened too, so that the rest of building a value calls
// only what the standard library keeps out of line (allocating, linking the
// node): 2-7% fewer instructions per value than the inliner's own choice.
template <bool kShuffle>
__attribute__((always_inline)) inline void readList(Elements& elements, const char* text,
                                                    std::size_t length) {
    ListSink sink{elements};
    Progress progress;
    readBlocks<kShuffle>(sink, text, length, progress);
}

template <bool kShuffle>
__attribute__((always_inline)) inline void fillViews(dnsarray_internal::ViewBatch& batch, std::size_t atLeast,
                                                     const char* text, std::size_t length,
                                                     Progress& progress) {
    ViewSink sink{batch, atLeast};
    readBlocks<kShuffle>(sink, text, length, progress);
}

template <bool kShuffle>
__attribute__((always_inline)) inline std::size_t countValues(const char* text, std::size_t length) {
    CountSink sink;
    Progress progress;
    readBlocks<kShuffle>(sink, text, length, progress);
    return sink.count;
}

__attribute__((flatten)) void readPacking(Elements& elements, const char* text, std::size_t length) {
    readList<false>(elements, text, length);
}

__attribute__((flatten)) void fillPacking(dnsarray_internal::ViewBatch& batch, std::size_t atLeast,
                                          const char* text, std::size_t length, Progress& progress) {
    fillViews<false>(batch, atLeast, text, length, progress);
}

__attribute__((flatten)) std::size_t countPacking(const char* text, std::size_t length) {
    return countValues<false>(text, length);
}

#if defined(DNSARRAY_HAVE_SHUFFLE)
__attribute__((target("ssse3"), flatten)) void readShuffling(Elements& elements, const char* text,
                                                             std::size_t length) {
    readList<true>(elements, text, length);
}

__attribute__((target("ssse3"), flatten)) void fillShuffling(dnsarray_internal::ViewBatch& batch,
                                                             std::size_t atLeast, const char* text,
                                                             std::size_t length, Progress& progress) {
    fillViews<true>(batch, atLeast, text, length, progress);
}

__attribute__((target("ssse3"), flatten)) std::size_t countShuffling(const char* text, std::size_t length) {
    return countValues<true>(text, length);
}
#endif

#if defined(DNSARRAY_HAVE_SHUFFLE)
bool shuffles() {
    // Asked on the first read; the initialisation of a local static is
    // thread-safe, and every later call only loads it.
    static const bool can = dnsarray_internal::canShuffle();
    return can;
}
#endif

ReadFunction chooseReader() {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if (shuffles()) {
        return readShuffling;
    }
#endif
    return readPacking;
}

FillFunction chooseFiller() {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if (shuffles()) {
        return fillShuffling;
    }
#endif
    return fillPacking;
}

CountFunction chooseCounter() {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if (shuffles()) {
        return countShuffling;
    }
#endif
    return countPacking;
}

}  // namespace

void dnsarray_internal::readInto(Elements& elements, const char* text, std::size_t length) {
    static const ReadFunction read = chooseReader();
    read(elements, text, length);
}

struct dnsarray_internal::PlainViews::State {
    const char* text;
    std::size_t length;
    Progress progress;
};

dnsarray_internal::PlainViews::PlainViews(const char* text, std::size_t length)
    : state_(new State{text, length, Progress()}) {}

dnsarray_internal::PlainViews::~PlainViews() = default;

bool dnsarray_internal::PlainViews::fill(ViewBatch& batch, std::size_t atLeast) {
    static const FillFunction fill = chooseFiller();
    fill(batch, atLeast, state_->text, state_->length, state_->progress);
    return state_->progress.base < state_->length;
}

std::size_t dnsarray_internal::countPlain(const char* text, std::size_t length) noexcept {
    static const CountFunction count = chooseCounter();
    return count(text, length);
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
