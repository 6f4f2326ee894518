// SPDX-License-Identifier: MIT
#include <DnsArray.h>

#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__) && !defined(DNSARRAY_SCALAR_READER)
#include <emmintrin.h>
#endif

namespace {

// The reader drops these bytes wherever they stand, inside a value too.
bool isDropped(char c) { return c == ' ' || c == '{' || c == '}'; }

constexpr std::size_t kChunk = 64;  // bytes classified at once, one bit each

// Bit i of `semicolons` and `dropped` tells what byte i of the chunk is.
struct Classes {
    std::uint64_t semicolons;
    std::uint64_t dropped;
};

#if defined(__SSE2__) && !defined(DNSARRAY_SCALAR_READER)

// Classifying sixteen bytes per instruction is what keeps reading close to the
// cost of building the list itself.
__attribute__((always_inline)) inline Classes classify(const char* chunk) {
    Classes classes{0, 0};
    for (std::size_t i = 0; i < kChunk; i += 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(chunk + i));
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

#else

// The portable form of the classifier above.
Classes classify(const char* chunk) {
    Classes classes{0, 0};
    for (std::size_t i = 0; i < kChunk; ++i) {
        classes.dropped |= static_cast<std::uint64_t>(isDropped(chunk[i])) << i;
        classes.semicolons |= static_cast<std::uint64_t>(chunk[i] == ';') << i;
    }
    return classes;
}

#endif

// Bits [0, count) of a chunk, for count < 64.
std::uint64_t lowBits(std::size_t count) { return (std::uint64_t{1} << count) - 1; }

// Appends the kept bytes of [from, from + span), which begins and ends with a
// kept byte and holds dropped ones between. Branch-free compaction: every byte
// is written and only kept ones advance, while the kept last byte keeps `out`
// in bounds. Short values go through the stack; long ones are sized first.
void appendCompacted(std::list<std::string>& elements, const char* from, std::size_t span) {
    constexpr std::size_t kShort = 256;
    if (span <= kShort) {
        char buffer[kShort];
        char* out = buffer;
        for (std::size_t i = 0; i < span; ++i) {
            *out = from[i];
            out += isDropped(from[i]) ? 0 : 1;
        }
        elements.emplace_back(buffer, static_cast<std::size_t>(out - buffer));
        return;
    }
    std::size_t kept = 0;
    for (std::size_t i = 0; i < span; ++i) {
        kept += isDropped(from[i]) ? 0 : 1;
    }
    std::string& value = elements.emplace_back(kept, '\0');
    char* out = &value[0];
    for (std::size_t i = 0; i < span; ++i) {
        *out = from[i];
        out += isDropped(from[i]) ? 0 : 1;
    }
}

// Whether the set bits of a non-zero mask form one run.
bool oneRun(std::uint64_t bits) {
    const std::uint64_t run = bits >> __builtin_ctzll(bits);
    return (run & (run + 1)) == 0;
}

// A value that a chunk boundary cuts: where its kept bytes start and end, and
// whether a dropped byte stands between them. Values within one chunk never
// touch it.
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

    void appendTo(std::list<std::string>& elements, const char* text) {
        if (!any) {
            return;
        }
        any = false;
        if (gap) {
            appendCompacted(elements, text + first, last - first + 1);
        } else {
            elements.emplace_back(text + first, last - first + 1);
        }
    }
};

// Appends the value whose kept bytes are `bits` of `chunk`, after which
// `available` bytes of text may be read. A value with dropped bytes inside is
// packed on the stack by its bits, branch-free: every byte is written, and only
// kept ones advance. A short one, as most are, takes a fixed sixteen steps, so
// that its length is no branch to mispredict.
void appendStretch(std::list<std::string>& elements, const char* chunk, std::size_t available,
                   std::uint64_t bits) {
    const auto low = static_cast<std::size_t>(__builtin_ctzll(bits));
    const std::size_t span = 64 - static_cast<std::size_t>(__builtin_clzll(bits)) - low;
    if (oneRun(bits)) {
        elements.emplace_back(chunk + low, span);
        return;
    }
    const std::uint64_t run = bits >> low;
    constexpr std::size_t kShort = 16;
    const std::size_t steps = span <= kShort && low + kShort <= available ? kShort : span;
    char packed[kChunk];
    std::size_t out = 0;
    for (std::size_t i = 0; i < steps; ++i) {
        packed[out] = chunk[low + i];
        out += static_cast<std::size_t>((run >> i) & 1U);  // no bit is set past the span
    }
    elements.emplace_back(packed, out);
}

// One pass over the text. Dropping bytes and then splitting at ';' gives the
// same values as splitting first, since no dropped byte is a ';': a value is
// the kept bytes between two semicolons.
void readInto(std::list<std::string>& elements, const char* text, std::size_t length) {
    Carried carried;
    for (std::size_t base = 0; base < length; base += kChunk) {
        const std::size_t size = length - base < kChunk ? length - base : kChunk;
        Classes classes;
        if (size == kChunk) {
            classes = classify(text + base);
        } else {
            char tail[kChunk] = {};  // masked off below
            std::memcpy(tail, text + base, size);
            classes = classify(tail);
        }
        std::uint64_t kept = ~(classes.semicolons | classes.dropped);
        if (size < kChunk) {
            kept &= lowBits(size);
        }
        // A semicolon ends a value when kept bytes stand between it and the
        // semicolon before: adding `kept` to the run mask carries a bit out of
        // each run that holds one, onto the semicolon above it. So empty
        // values cost nothing, and the masks never wait on earlier steps.
        const std::uint64_t semicolons = classes.semicolons;
        std::uint64_t ends = (~semicolons + kept) & semicolons;
        std::uint64_t taken = 0;               // bits up to and including the last semicolon handled
        if (semicolons != 0 && carried.any) {  // the first one ends the value carried in
            taken = semicolons ^ (semicolons - 1);
            carried.extend(kept & taken, base);
            carried.appendTo(elements, text);
            ends &= ~taken;
        }
        for (; ends != 0; ends &= ends - 1) {
            const std::uint64_t upTo = ends ^ (ends - 1);
            appendStretch(elements, text + base, length - base, kept & upTo & ~taken);
            taken = upTo;
        }
        kept &= ~taken;              // no kept byte stands between the last end and a later semicolon
        carried.extend(kept, base);  // what follows the last semicolon goes on
    }
    carried.appendTo(elements, text);
}

}  // namespace

DnsArray::DnsArray(const char* text) {
    if (text != nullptr) {
        readInto(elements_, text, std::strlen(text));
    }
}

bool DnsArray::populate(const char* text) {
    if (!elements_.empty()) {
        return false;
    }
    if (text != nullptr) {
        readInto(elements_, text, std::strlen(text));
    }
    return true;
}

void DnsArray::splitArrayStr(std::string text) { readInto(elements_, text.data(), text.size()); }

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

std::string DnsArray::toString() {
    std::size_t capacity = 3;  // "{ " and "}"
    for (const std::string& element : elements_) {
        capacity += element.size() + 2;
    }
    // Sized once and filled through a pointer: no capacity check per piece.
    std::string text(capacity, '\0');
    char* out = &text[0];
    *out++ = '{';
    *out++ = ' ';
    for (const std::string& element : elements_) {
        std::memcpy(out, element.data(), element.size());
        out += element.size();
        *out++ = ';';
        *out++ = ' ';
    }
    *out = '}';
    // Elements seldom hold a NUL byte, where their written form ends; only when
    // the text shows one is it written again, each element up to its first NUL.
    if (std::memchr(text.data(), '\0', text.size()) != nullptr) {
        out = &text[2];
        for (const std::string& element : elements_) {
            const std::size_t length = std::strlen(element.c_str());
            std::memmove(out, element.data(), length);
            out += length;
            *out++ = ';';
            *out++ = ' ';
        }
        *out++ = '}';
        text.resize(static_cast<std::size_t>(out - text.data()));
    }
    return text;
}
