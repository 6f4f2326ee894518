// SPDX-License-Identifier: MIT
#include "ValueStream.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <cstring>
#include <new>
#include <utility>

namespace {

// Tab, line feed, vertical tab, form feed and carriage return are contiguous.
bool isLineSpace(char c) { return static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

constexpr std::size_t kSlack = 16;  // dropLineSpace may write this far past what it keeps

// Copies data[0, size) to `out` without its white space and gives the length
// kept. Sixteen bytes are tested at once and stored whole, so that a run
// without white space costs one step per sixteen bytes and each white-space
// byte one step more; that keeps the command near the library's own speed.
std::size_t dropLineSpace(const char* data, std::size_t size, char* out) {
    const char* in = data;
    const char* const end = data + size;
    char* to = out;
#if defined(__SSE2__)
    const __m128i tab = _mm_set1_epi8('\t');
    const __m128i span = _mm_set1_epi8('\r' - '\t');
    while (end - in >= 16) {
        const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in));
        const __m128i offset = _mm_sub_epi8(bytes, tab);
        // offset <= span, unsigned, marks tab, LF, VT, FF and CR.
        const auto mask =
            static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(offset, span), offset)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to), bytes);
        if (mask == 0) {
            to += 16;
            in += 16;
        } else {
            const auto kept = static_cast<std::size_t>(__builtin_ctz(mask));
            to += kept;
            in += kept + 1;
        }
    }
#endif
    for (; in != end; ++in) {  // branch-free: every byte is written, a kept one advances
        *to = *in;
        to += isLineSpace(*in) ? 0 : 1;
    }
    return static_cast<std::size_t>(to - out);
}

const char* lastOf(const char* data, std::size_t size, char c) {
    return static_cast<const char*>(memrchr(data, c, size));
}

}  // namespace

ValueStream::ValueStream(InputForm form, const DnsArray::ReadRules& rules, Sink sink, FindingSink)
    : form_(form),
      exact_(rules.whiteSpace == DnsArray::WhiteSpace::spaces),
      sink_(std::move(sink)),
      values_(dnsarray_new()) {
    if (values_ == nullptr) {
        throw std::bad_alloc();
    }
}

ValueStream::~ValueStream() { dnsarray_free(values_); }

void ValueStream::feed(const char* data, std::size_t size) {
    const char cut = form_ == InputForm::text ? ';' : form_ == InputForm::lines ? '\n' : '\0';
    const char* last = lastOf(data, size, cut);
    if (last == nullptr) {
        pending_.append(data, size);
        return;
    }
    const auto head = static_cast<std::size_t>(last - data) + 1;
    if (pending_.empty()) {
        read(data, head);
    } else {
        pending_.append(data, head);
        read(pending_.data(), pending_.size());
    }
    pending_.assign(data + head, size - head);
}

void ValueStream::finish() {
    if (!pending_.empty()) {
        std::string rest;
        rest.swap(pending_);
        read(rest.data(), rest.size());
    }
}

void ValueStream::read(const char* data, std::size_t size) {
    if (form_ == InputForm::text) {
        readText(data, size);
    } else {
        readList(data, size);
    }
}

void ValueStream::readText(const char* data, std::size_t size) {
    part_ = data;
    partSize_ = size;
    partLine_ = line_;
    const char* text = data;
    if (!exact_) {
        kept_.resize(size + kSlack);
        char* const out = &kept_[0];
        const std::size_t count = dropLineSpace(data, size, out);
        text = out;
        size = count;
    }
    if (dnsarray_read(values_, text, size) != 0) {
        throw std::bad_alloc();
    }
    // No exception may cross the C interface: one from the sink stops the walk
    // and is thrown again here.
    struct Walk {
        ValueStream* self;
        std::size_t index;
        bool exhausted;
    } walk{this, 0, false};
    dnsarray_foreach(
        values_,
        [](const char* value, std::size_t length, void* user) {
            auto* w = static_cast<Walk*>(user);
            try {
                w->self->sink_(std::string_view(value, length), Where{w->self->lineOf(w->index++), 0});
            } catch (const std::bad_alloc&) {
                w->exhausted = true;
                return 1;
            }
            return 0;
        },
        &walk);
    if (walk.exhausted) {
        throw std::bad_alloc();
    }
    dnsarray_free(values_);
    values_ = dnsarray_new();
    if (values_ == nullptr) {
        throw std::bad_alloc();
    }
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\n', partSize_ - (p - data)))) != nullptr; ++p) {
        ++line_;
    }
    part_ = nullptr;
}

void ValueStream::readList(const char* data, std::size_t size) {
    const char end = form_ == InputForm::lines ? '\n' : '\0';
    const char* const stop = data + size;
    for (const char* start = data; start < stop; ++line_) {
        const char* found =
            static_cast<const char*>(std::memchr(start, end, static_cast<std::size_t>(stop - start)));
        const char* lineEnd = found == nullptr ? stop : found;
        std::size_t length = static_cast<std::size_t>(lineEnd - start);
        if (form_ == InputForm::lines && length > 0 && start[length - 1] == '\r') {
            --length;  // CRLF
        }
        if (length > 0) {  // the text form has no empty values
            sink_(std::string_view(start, length), Where{line_, 0});
        }
        start = lineEnd + 1;
    }
}

std::size_t ValueStream::lineOf(std::size_t position) const {
    if (form_ != InputForm::text) {
        return position;
    }
    // Only a refused value needs its line: walk the part again by the reading
    // rules, counting values and line feeds.
    std::size_t line = partLine_;
    std::size_t seen = 0;
    bool inValue = false;
    std::size_t valueLine = line;
    for (std::size_t i = 0; i < partSize_; ++i) {
        const char c = part_[i];
        if (c == ';') {
            if (inValue && seen++ == position) {
                return valueLine;
            }
            inValue = false;
        } else if (c != ' ' && c != '{' && c != '}' && (exact_ || !isLineSpace(c)) && !inValue) {
            inValue = true;
            valueLine = line;
        }
        line += c == '\n' ? 1 : 0;
    }
    return valueLine;
}
