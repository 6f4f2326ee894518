// SPDX-License-Identifier: MIT
// The reader's classifier: one bit per byte of a 64-byte block, for ';' and for
// the bytes it drops. Both forms are always compiled (where SSE2 exists) so
// that the tests can hold them against each other; `classify` is the one
// selection the reader uses.
#ifndef DNSARRAY_SRC_CLASSIFY_H
#define DNSARRAY_SRC_CLASSIFY_H

#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace dnsarray_internal {

constexpr std::size_t kBlock = 64;  // bytes classified at once, one bit each

// The reader drops these bytes wherever they stand, inside a value too.
inline bool isDropped(char c) { return c == ' ' || c == '{' || c == '}'; }

// Bit i tells what byte i of the block is.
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
// registers.
__attribute__((always_inline)) inline Classes classifySse2(const char* block) {
    Classes classes{0, 0};
    for (std::size_t i = 0; i < kBlock; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block + i));
        const __m128i dropped = _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(' ')),
                                             _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')),
                                                          _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}'))));
        const __m128i semicolons = _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';'));
        classes.dropped |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(dropped))) << i;
        classes.semicolons |= static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(semicolons)))
                              << i;
    }
    return classes;
}
#endif

// The reader's classifier: the one place where the build chooses.
#if defined(__SSE2__) && !defined(DNSARRAY_PORTABLE_READER)
constexpr bool kPortableReader = false;
__attribute__((always_inline)) inline Classes classify(const char* block) { return classifySse2(block); }
#else
constexpr bool kPortableReader = true;
inline Classes classify(const char* block) { return classifyPortable(block); }
#endif

// Reading under rules: which bytes of a block are ';', dropped white space,
// line feeds, "special" (braces, and with comments '#' and '/'), which the
// fast path hands to the byte-at-a-time engine, and "notable", value bytes a
// finding may concern (quotes, NUL, '#', '/', and white space the rules keep),
// which it hands over too when findings are asked for.
struct RuleClasses {
    std::uint64_t semicolons;
    std::uint64_t white;
    std::uint64_t special;
    std::uint64_t newlines;
    std::uint64_t notable;
};

inline bool isRuleWhite(char c, bool ascii) { return c == ' ' || (ascii && c >= '\t' && c <= '\r'); }

inline bool isRuleSpecial(char c, bool comments) {
    return c == '{' || c == '}' || (comments && (c == '#' || c == '/'));
}

inline bool isRuleNotable(char c, bool ascii) {
    return c == '"' || c == '\'' || c == '\0' || c == '#' || c == '/' || (!ascii && c >= '\t' && c <= '\r');
}

inline RuleClasses classifyRulesPortable(const char* block, bool ascii, bool comments) {
    RuleClasses classes{0, 0, 0, 0, 0};
    for (std::size_t i = 0; i < kBlock; ++i) {
        const std::uint64_t bit = std::uint64_t{1} << i;
        classes.semicolons |= block[i] == ';' ? bit : 0;
        classes.white |= isRuleWhite(block[i], ascii) ? bit : 0;
        classes.special |= isRuleSpecial(block[i], comments) ? bit : 0;
        classes.newlines |= block[i] == '\n' ? bit : 0;
        classes.notable |= isRuleNotable(block[i], ascii) ? bit : 0;
    }
    return classes;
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
                                       _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()),
                                                    _mm_or_si128(_mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')),
                                                                 _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')))));
        if (!ascii) {
            const __m128i shifted = _mm_sub_epi8(bytes, _mm_set1_epi8('\t'));
            notable = _mm_or_si128(notable, _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(4)), shifted));
        }
        classes.notable |= bits(notable);
    }
}

// `notable` is left empty unless `checked`, `newlines` unless `lines`.
template <bool ascii, bool comments, bool checked, bool lines>
__attribute__((always_inline)) inline RuleClasses classifyRulesSse2(const char* block) {
    RuleClasses classes{0, 0, 0, 0, 0};
    classifyRules16<ascii, comments, checked, lines>(block, 0, classes);
    classifyRules16<ascii, comments, checked, lines>(block + 16, 16, classes);
    classifyRules16<ascii, comments, checked, lines>(block + 32, 32, classes);
    classifyRules16<ascii, comments, checked, lines>(block + 48, 48, classes);
    return classes;
}
#endif

#if defined(__SSE2__) && !defined(DNSARRAY_PORTABLE_READER)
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

}  // namespace dnsarray_internal

#endif
