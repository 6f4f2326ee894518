// SPDX-License-Identifier: MIT
#include "ValueStream.h"

#include <cstring>
#include <utility>

ValueStream::ValueStream(InputForm form, const DnsArray::ReadRules& rules, Sink sink, FindingSink findings)
    : form_(form), sink_(std::move(sink)), onFinding_(std::move(findings)), reader_(rules) {}

// List input is read up to the last terminator in the block, and the rest waits in `pending_`.
// With lines, "a\nb" then "c\nd" reads "a", then "bc", and leaves "d" waiting.
void ValueStream::feed(const char* data, std::size_t size) {
    if (form_ == InputForm::text) {
        readText(data, size, false);
        return;
    }
    // A list value can straddle blocks only after the last record end.
    const char cut = form_ == InputForm::lines ? '\n' : '\0';
    const char* last = static_cast<const char*>(memrchr(data, cut, size));
    if (last == nullptr) {
        pending_.append(data, size);
        return;
    }
    const auto head = static_cast<std::size_t>(last - data) + 1;
    if (pending_.empty()) {
        readList(data, head);
    } else {
        pending_.append(data, head);
        readList(pending_.data(), pending_.size());
    }
    // Must follow readList, whose values may point into `pending_`.
    pending_.assign(data + head, size - head);
}

void ValueStream::finish() {
    if (form_ == InputForm::text) {
        readText(nullptr, 0, true);
    } else if (!pending_.empty()) {
        // Moved out first, so `pending_` is already empty while the sink runs, and a second call
        // finds nothing to read.
        std::string rest;
        rest.swap(pending_);
        readList(rest.data(), rest.size());
    }
}

void ValueStream::readText(const char* data, std::size_t size, bool last) {
    piece_ = data;
    // Offset, line and column are taken before the reader advances, since `where` counts forward
    // from them.
    pieceOffset_ = reader_.offset();
    pieceStart_ = Where{reader_.line(), reader_.column()};
    std::vector<DnsArray::Finding>* const findings = onFinding_ ? &findings_ : nullptr;
    if (last) {
        reader_.finish(values_, findings, &places_);
    } else {
        reader_.feed(values_, data, size, findings, &places_);
    }
    for (const DnsArray::Finding& finding : findings_) {
        onFinding_(finding);
    }
    findings_.clear();
    // A piece sink takes over entirely: `sink_` then gets no text values.
    if (pieceSink_) {
        pieceSink_(values_, places_);
    } else {
        std::size_t i = 0;
        for (const std::string& value : values_) {
            sink_(value, places_[i++].semicolon);
        }
    }
    values_.clear();
    places_.clear();
    piece_ = nullptr;
}

Where ValueStream::where(std::size_t mark) const {
    if (form_ != InputForm::text) {
        return Where{mark, 0};
    }
    // A value that no ';' ended stands at the end of the text: the start of
    // the last, empty piece.
    Where at = pieceStart_;
    if (mark == DnsArray::Finding::noValue) {
        return at;
    }
    for (const char* p = piece_; p != piece_ + (mark - pieceOffset_); ++p) {
        if (*p == '\n') {
            ++at.line;
            at.column = 1;
        } else {
            ++at.column;
        }
    }
    return at;
}

void ValueStream::readList(const char* data, std::size_t size) {
    const char end = form_ == InputForm::lines ? '\n' : '\0';
    const char* const stop = data + size;
    // `line_` carries over between calls and also counts empty records: "a\n\nb\n" hands out "a"
    // with mark 1 and "b" with mark 3.
    for (const char* start = data; start < stop; ++line_) {
        const char* found =
            static_cast<const char*>(std::memchr(start, end, static_cast<std::size_t>(stop - start)));
        const char* lineEnd = found == nullptr ? stop : found;
        std::size_t length = static_cast<std::size_t>(lineEnd - start);
        // Drops one '\r' only, before the empty check, so a bare CRLF line yields no value.
        if (form_ == InputForm::lines && length > 0 && start[length - 1] == '\r') {
            --length;  // CRLF
        }
        if (length > 0) {  // the text form has no empty values
            sink_(std::string_view(start, length), line_);
        }
        start = lineEnd + 1;
    }
}
