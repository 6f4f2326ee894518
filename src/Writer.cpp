// SPDX-License-Identifier: MIT
// Writing the text form: sized once, filled once.
#include <DnsArray.h>

#include <cstdint>
#include <cstring>
#include <string>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "Classify.h"
#include "internal.h"

std::size_t dnsarray_internal::writtenCapacity(const Elements& elements) {
    std::size_t capacity = 3;  // "{ " and "}"
    for (const std::string& element : elements) {
        capacity += element.size() + 2;
    }
    return capacity;
}

std::size_t dnsarray_internal::writeInto(const Elements& elements, char* text) {
    // Filled through a pointer into a buffer sized once: no capacity check per piece.
    char* out = text;
    *out++ = '{';
    *out++ = ' ';
    for (const std::string& element : elements) {
        std::memcpy(out, element.data(), element.size());
        out += element.size();
        *out++ = ';';
        *out++ = ' ';
    }
    *out++ = '}';
    // Elements seldom hold a NUL byte, where their written form ends; only when
    // the text shows one is it written again, each element up to its first NUL.
    if (std::memchr(text, '\0', static_cast<std::size_t>(out - text)) != nullptr) {
        out = text + 2;
        for (const std::string& element : elements) {
            const std::size_t length = std::strlen(element.c_str());
            std::memmove(out, element.data(), length);
            out += length;
            *out++ = ';';
            *out++ = ' ';
        }
        *out++ = '}';
    }
    return static_cast<std::size_t>(out - text);
}

namespace {

std::string writeText(const dnsarray_internal::Elements& elements) {
    std::string text(dnsarray_internal::writtenCapacity(elements), '\0');
    text.resize(dnsarray_internal::writeInto(elements, &text[0]));
    return text;
}

}  // namespace

std::string DnsArray::toString() { return writeText(elements_); }

std::string DnsArray::toString() const { return writeText(elements_); }

namespace {

// The rule itself, byte by byte: the first byte of value[0, end) that stops
// the value from reading back, or `end`.
std::size_t firstStop(const char* value, std::size_t length, std::size_t end,
                      const DnsArray::ReadRules& rules) {
    using namespace dnsarray_internal;
    const ClassTable& classes = classTable(rules.whiteSpace == DnsArray::WhiteSpace::ascii, rules.comments);
    for (std::size_t i = 0; i < end; ++i) {
        switch (classes.of[static_cast<unsigned char>(value[i])]) {
            case kSpace:
            case kOpen:
            case kClose:
            case kSemicolon:
            case kHash:
                return i;
            case kSlash:  // a comment only before '/' or '*'; after the value come "; "
                if (commentAt(value + i, value + length) != CommentStart::kNone) {
                    return i;
                }
                break;
            case kNotable:  // the written form ends at a NUL
                if (value[i] == '\0') {
                    return i;
                }
                break;
            case kPlain:
                break;
        }
    }
    return end;
}

#if defined(__SSE2__) && !defined(DNSARRAY_READER_PORTABLE)
// Whether 16 bytes hold one that might stop a value: a coarse superset of
// firstStop's bytes (every byte up to the space, ';', the braces, and with
// comments '#' and '/'), so that a value the writer takes whole costs a few
// instructions per 16 bytes instead of several per byte (the command checks
// every value it writes).
__attribute__((always_inline)) inline bool mayStop(__m128i bytes, bool comments) {
    __m128i hits = _mm_cmpeq_epi8(_mm_min_epu8(bytes, _mm_set1_epi8(' ')), bytes);
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8(';')));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('{')));
    hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('}')));
    if (comments) {
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('#')));
        hits = _mm_or_si128(hits, _mm_cmpeq_epi8(bytes, _mm_set1_epi8('/')));
    }
    return _mm_movemask_epi8(hits) != 0;
}

std::uint32_t load32(const char* at) {
    std::uint32_t word;
    std::memcpy(&word, at, sizeof word);
    return word;
}

// Whether value[0, length) might hold a stopping byte. Every load stays inside
// the value: a short one is read as two overlapping halves, padded with 'a'.
__attribute__((always_inline)) inline bool mayStop(const char* value, std::size_t length, bool comments) {
    if (length < 4) {
        return true;  // the exact scan is as quick
    }
    if (length < 8) {
        const int pad = 0x61616161;
        return mayStop(_mm_set_epi32(pad, pad, static_cast<int>(load32(value + length - 4)),
                                     static_cast<int>(load32(value))),
                       comments);
    }
    if (length < 16) {
        const __m128i low = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(value));
        const __m128i high = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(value + length - 8));
        return mayStop(_mm_unpacklo_epi64(low, high), comments);
    }
    for (std::size_t at = 0; at + 16 <= length; at += 16) {
        if (mayStop(_mm_loadu_si128(reinterpret_cast<const __m128i*>(value + at)), comments)) {
            return true;
        }
    }
    return length % 16 != 0 &&
           mayStop(_mm_loadu_si128(reinterpret_cast<const __m128i*>(value + length - 16)), comments);
}
#else
bool mayStop(const char*, std::size_t, bool) { return true; }
#endif

}  // namespace

std::size_t DnsArray::firstUnwritable(const char* value, std::size_t length,
                                      const ReadRules& rules) noexcept {
    if (length == 0) {
        return 0;
    }
    const std::size_t end =
        rules.maxValueBytes != 0 && rules.maxValueBytes < length ? rules.maxValueBytes : length;
    const std::size_t at =
        mayStop(value, length, rules.comments) ? firstStop(value, length, end, rules) : end;
    return at < length ? at : std::string::npos;
}
