// SPDX-License-Identifier: MIT
// What each byte is to the readers, defined once (byteClass), and the forms
// made from it: the byte engine's table, and one bit per byte of a 64-byte
// block, for the plain rules and for reading under rules, portable and with
// SSE2. Every form is compiled where the target allows it, so that the tests
// hold them against each other and against the table; `classify` and
// `classifyRules` are the build's choice. Then the packers (the kept bytes of
// a value moved together); the reader chooses one at run time.
#ifndef DNSARRAY_SRC_CLASSIFY_H
#define DNSARRAY_SRC_CLASSIFY_H

#ifdef DNSARRAY_READER_SHARED
#error "this file depends on the reader's path: name it in dnsarray_path_sources (CMakeLists.txt)"
#endif

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#include <tmmintrin.h>
#endif

#include "Bits.h"
#include "Comments.h"

namespace dnsarray_internal {

constexpr std::size_t kBlock = 64;  // bytes classified at once, one bit each

enum ByteClass : unsigned char {
    kPlain,      // a value byte with nothing to report
    kNotable,    // a value byte a finding may concern: quote, NUL, white space kept, '#', '/'
    kSpace,      // white space, dropped
    kOpen,       // '{'
    kClose,      // '}'
    kSemicolon,  // ';'
    kHash,       // '#' opening a comment
    kSlash,      // '/' that may open a comment
};

// The one definition: what byte c is under the rules (every ASCII white space
// dropped or the space alone; comments or not). The plain text form is
// (false, false).
constexpr ByteClass byteClass(unsigned char c, bool ascii, bool comments) {
    switch (c) {
        case ' ':
            return kSpace;
        case '\t':
        case '\n':
        case '\v':
        case '\f':
        case '\r':
            return ascii ? kSpace : kNotable;
        case '{':
            return kOpen;
        case '}':
            return kClose;
        case ';':
            return kSemicolon;
        case '#':
            return comments ? kHash : kNotable;
        case '/':
            return comments ? kSlash : kNotable;
        case '"':
        case '\'':
        case '\0':
            return kNotable;
        default:
            return kPlain;
    }
}

// Comments open exactly at the bytes that byteClass gives a comment's class.
constexpr bool commentsOpenAtTheirClass() {
    for (int c = 0; c < 256; ++c) {
        const char byte = static_cast<char>(c);
        const bool opens =
            commentStart(byte, '/') != CommentStart::kNone || commentStart(byte, '*') != CommentStart::kNone;
        const ByteClass cls = byteClass(static_cast<unsigned char>(c), false, true);
        if (opens != (cls == kHash || cls == kSlash)) {
            return false;
        }
    }
    return true;
}
static_assert(commentsOpenAtTheirClass(), "what opens a comment is what byteClass says");

struct ClassTable {
    ByteClass of[256];
};

constexpr ClassTable makeClassTable(bool ascii, bool comments) {
    ClassTable table{};
    for (unsigned c = 0; c < 256; ++c) {
        table.of[c] = byteClass(static_cast<unsigned char>(c), ascii, comments);
    }
    return table;
}

inline constexpr ClassTable kClassTables[4] = {makeClassTable(false, false), makeClassTable(false, true),
                                               makeClassTable(true, false), makeClassTable(true, true)};

// The byte engine's table for a set of rules.
constexpr const ClassTable& classTable(bool ascii, bool comments) {
    return kClassTables[(ascii ? 2 : 0) + (comments ? 1 : 0)];
}

// The plain reader drops these bytes wherever they stand, inside a value too:
// those the plain rules drop, in comparisons that a portable loop vectorises
// (a table lookup per byte costs the portable reader 5-12% more instructions).
constexpr bool isDropped(char c) { return c == ' ' || c == '{' || c == '}'; }

constexpr bool droppedAgrees() {
    for (unsigned c = 0; c < 256; ++c) {
        const ByteClass of = byteClass(static_cast<unsigned char>(c), false, false);
        if (isDropped(static_cast<char>(c)) != (of == kSpace || of == kOpen || of == kClose)) {
            return false;
        }
    }
    return true;
}
static_assert(droppedAgrees(), "isDropped is the plain rules' dropped bytes");

// Bit i tells what byte i of the block is, under the plain rules.
struct Classes {
    std::uint64_t semicolons;
    std::uint64_t dropped;
};

inline Classes classifyPortable(const char* block) {
    Classes classes{0, 0};
    for (std::size_t i = 0; i < kBlock; ++i) {
        classes.dropped |= static_cast<std::uint64_t>(isDropped(block[i])) << i;
        classes.semicolons |= static_cast<std::uint64_t>(block[i] == ';') << i;
    }
    return classes;
}

#if defined(__SSE2__)
// Sixteen bytes per comparison. Forced inline whatever the size heuristics say:
// it is the body of the reader's hot loop, and its masks should stay in
// registers. The four steps are written out, since the compiler kept them a
// loop of variable shifts (a third of the classification's instructions).
__attribute__((always_inline)) inline void classify16(const char* from, unsigned& dropped,
                                                      unsigned& semicolons) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i drops = _mm_or_si128(
        _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'))));
    dropped = static_cast<unsigned>(_mm_movemask_epi8(drops));
    semicolons = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'))));
}

__attribute__((always_inline)) inline Classes classifySse2(const char* block) {
    unsigned d0, d1, d2, d3, s0, s1, s2, s3;
    classify16(block, d0, s0);
    classify16(block + 16, d1, s1);
    classify16(block + 32, d2, s2);
    classify16(block + 48, d3, s3);
    const auto join = [](unsigned a, unsigned b, unsigned c, unsigned d) {
        return static_cast<std::uint64_t>(a | (b << 16)) | static_cast<std::uint64_t>(c | (d << 16)) << 32;
    };
    return Classes{join(s0, s1, s2, s3), join(d0, d1, d2, d3)};
}
#endif

// The reader's classifier, chosen by the build: SSE2 is part of every x86-64.
#if defined(__SSE2__) && !defined(DNSARRAY_READER_PORTABLE)
__attribute__((always_inline)) inline Classes classify(const char* block) { return classifySse2(block); }
#else
inline Classes classify(const char* block) { return classifyPortable(block); }
#endif

// Reading under rules: which bytes of a block are ';', dropped white space,
// line feeds, "special" (braces, and with comments '#' and '/'), which the
// fast path hands to the byte engine, and "notable" (kNotable), value bytes
// a finding may concern, which it hands over too when findings are asked for.
struct RuleClasses {
    std::uint64_t semicolons;
    std::uint64_t white;
    std::uint64_t special;
    std::uint64_t newlines;
    std::uint64_t notable;
    std::uint64_t braces;  // '{' and '}', which the block path drops by mask without findings
    std::uint64_t closes;  // '}' alone
};

inline RuleClasses classifyRulesPortable(const char* block, bool ascii, bool comments) {
    const ClassTable& table = classTable(ascii, comments);
    RuleClasses classes{0, 0, 0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const ByteClass of = table.of[static_cast<unsigned char>(block[i])];
        classes.semicolons |= of == kSemicolon ? bit : 0;
        classes.white |= of == kSpace ? bit : 0;
        classes.special |= of == kOpen || of == kClose || of == kHash || of == kSlash ? bit : 0;
        classes.newlines |= block[i] == '\n' ? bit : 0;
        classes.notable |= of == kNotable ? bit : 0;
    }
    return classes;
}

// `braces` and `closes` of a block, asked only of a block with special bytes:
// most blocks of most texts have none.
inline void classifyBracesPortable(const char* block, RuleClasses& classes) {
    for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        const ByteClass of = byteClass(static_cast<unsigned char>(block[i]), false, false);
        classes.braces |= of == kOpen || of == kClose ? bit : 0;
        classes.closes |= of == kClose ? bit : 0;
    }
}

#if defined(__SSE2__)
// Sixteen bytes of a block, at bit `shift` of the masks.
template <bool ascii, bool comments, bool checked, bool lines>
__attribute__((always_inline)) inline void classifyRules16(const char* from, unsigned shift,
                                                           RuleClasses& classes) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    __m128i white = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(' '));
    if (ascii) {  // tab to carriage return: 9 to 13, one unsigned comparison after a shift
        const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
        white = _mm_or_si128(white, _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted));
    }
    __m128i special =
        _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')), _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}')));
    if (comments) {
        special = _mm_or_si128(special, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')),
                                                     _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'))));
    }
    const auto bits = [shift](__m128i mask) {
        return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(mask))) << shift;
    };
    classes.semicolons |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')));
    classes.white |= bits(white);
    classes.special |= bits(special);
    if (lines) {
        classes.newlines |= bits(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('\n')));
    }
    if (checked) {
        __m128i notable = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('"')),
                                                    _mm_cmpeq_epi8(bytes, _mm_set1_epi8('\''))),
                                       _mm_cmpeq_epi8(bytes, _mm_setzero_si128()));
        if (!comments) {
            notable = _mm_or_si128(notable, _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')),
                                                         _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/'))));
        }
        if (!ascii) {
            const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
            notable = _mm_or_si128(notable, _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted));
        }
        classes.notable |= bits(notable);
    }
}

// `notable` is left empty unless `checked`, `braces` and `closes` always (see
// classifyBraces),
// `newlines` unless `lines`.
template <bool ascii, bool comments, bool checked, bool lines>
__attribute__((always_inline)) inline RuleClasses classifyRulesSse2(const char* block) {
    RuleClasses classes{0, 0, 0, 0, 0, 0, 0};
    classifyRules16<ascii, comments, checked, lines>(block, 0, classes);
    classifyRules16<ascii, comments, checked, lines>(block + 16, 16, classes);
    classifyRules16<ascii, comments, checked, lines>(block + 32, 32, classes);
    classifyRules16<ascii, comments, checked, lines>(block + 48, 48, classes);
    return classes;
}
#endif

#if defined(__SSE2__)
// Written out as classifySse2 is, for the same reason.
__attribute__((always_inline)) inline void classifyBraces16(const char* from, unsigned shift,
                                                            RuleClasses& classes) {
    const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    const __m128i closes = _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'));
    const __m128i braces = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')), closes);
    classes.braces |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(braces))) << shift;
    classes.closes |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(closes))) << shift;
}

inline void classifyBracesSse2(const char* block, RuleClasses& classes) {
    classifyBraces16(block, 0, classes);
    classifyBraces16(block + 16, 16, classes);
    classifyBraces16(block + 32, 32, classes);
    classifyBraces16(block + 48, 48, classes);
}
#endif

#if defined(__SSE2__) && !defined(DNSARRAY_READER_PORTABLE)
inline void classifyBraces(const char* block, RuleClasses& classes) { classifyBracesSse2(block, classes); }
#else
inline void classifyBraces(const char* block, RuleClasses& classes) {
    classifyBracesPortable(block, classes);
}
#endif

#if defined(__SSE2__) && !defined(DNSARRAY_READER_PORTABLE)
template <bool ascii, bool comments, bool checked, bool lines>
__attribute__((always_inline)) inline RuleClasses classifyRules(const char* block) {
    return classifyRulesSse2<ascii, comments, checked, lines>(block);
}
#else
template <bool ascii, bool comments, bool checked, bool lines>
inline RuleClasses classifyRules(const char* block) {
    return classifyRulesPortable(block, ascii, comments);
}
#endif

// Packing: the bytes of a block whose bits are set, moved together into `out`,
// which has room for kPackRoom bytes; gives their count.
constexpr std::size_t kPackRoom = kBlock + 16;

// A fixed sixteen steps from the lowest set bit when the bits span at most
// sixteen bytes and `readable` (the bytes of text from `block` on) allows, so
// that a short value's layout is no branch to mispredict. Every byte is
// written and only a set one advances.
inline std::size_t packPortable(const char* block, std::size_t readable, std::uint64_t bits, char* out) {
    const std::size_t low = lowest(bits);
    const std::size_t length = span(bits);
    const std::uint64_t run = bits >> low;
    const char* const from = block + low;
    std::size_t count = 0;
    if (length <= 16 && low + 16 <= readable) {
        // A constant count of steps, unrolled whole.
        for (std::size_t i = 0; i < 16; ++i) {
            out[count] = from[i];
            count += static_cast<std::size_t>((run >> i) & 1U);
        }
        return count;
    }
    for (std::size_t i = 0; i < length; ++i) {
        out[count] = from[i];
        count += static_cast<std::size_t>((run >> i) & 1U);
    }
    return count;
}

#if defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__)) && !defined(DNSARRAY_READER_PORTABLE) && \
    !defined(DNSARRAY_READER_NO_SHUFFLE)
#define DNSARRAY_HAVE_SHUFFLE 1

// For each 8-bit mask, the positions of its set bits, lowest first, and their
// count: a 16-byte shuffle packs each half by its entry (the upper half's
// positions count from byte 8), and the upper half is stored right after the
// lower half's kept bytes.
struct ShuffleTable {
    std::uint8_t lower[256][8];
    std::uint8_t upper[256][8];
    std::uint8_t counts[256];
};

constexpr ShuffleTable makeShuffleTable() {
    ShuffleTable table{};
    for (unsigned mask = 0; mask < 256; ++mask) {
        unsigned count = 0;
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask >> bit) & 1U) {
                table.lower[mask][count] = static_cast<std::uint8_t>(bit);
                table.upper[mask][count++] = static_cast<std::uint8_t>(bit + 8);
            }
        }
        table.counts[mask] = static_cast<std::uint8_t>(count);
    }
    return table;
}

inline constexpr ShuffleTable kShuffleTable = makeShuffleTable();

// One byte shuffle per sixteen bytes, counted from the lowest set bit where
// `readable` allows (most values then take one), else from the block's own
// 16-byte chunks, which never read past its 64 bytes. Eight bytes a step, one
// table entry each, runs 1.5-6% fewer instructions on long and dense text and
// 8-17% more time at 1 MiB (bench/README.md): the two halves of a step
// overlap where the steps of eight wait on each other. The loop ends at the
// last set bit's chunk: ended when no bits were left, it ran the same
// instructions in 8% more time on dense text at 1 MiB.
__attribute__((target("ssse3"))) inline std::size_t packShuffle(const char* block, std::size_t readable,
                                                                std::uint64_t bits, char* out) {
    const std::size_t low = lowest(bits);
    const std::size_t high = highest(bits);
    const std::size_t start = high + 16 <= readable ? low : low & ~std::size_t{15};
    const char* from = block + start;
    const char* const last = block + high;
    std::uint64_t run = bits >> start;
    char* to = out;
    do {
        const unsigned lower = run & 0xFFU;
        const unsigned upper = (run >> 8) & 0xFFU;
        const __m128i order = _mm_castps_si128(_mm_loadh_pi(
            _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(kShuffleTable.lower[lower]))),
            reinterpret_cast<const __m64*>(kShuffleTable.upper[upper])));
        const __m128i packed =
            _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(from)), order);
        _mm_storel_epi64(reinterpret_cast<__m128i*>(to), packed);
        to += kShuffleTable.counts[lower];
        _mm_storeh_pi(reinterpret_cast<__m64*>(to), _mm_castsi128_ps(packed));
        to += kShuffleTable.counts[upper];
        run >>= 16;
        from += 16;
    } while (from <= last);
    return static_cast<std::size_t>(to - out);
}

// Whether this CPU runs packShuffle; asked once by the reader.
inline bool canShuffle() { return __builtin_cpu_supports("ssse3") != 0; }
#endif

}  // namespace dnsarray_internal

#endif
