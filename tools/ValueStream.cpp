// SPDX-License-Identifier: MIT
#include "ValueStream.h"

#include <cstring>
#include <utility>

namespace {

// Tab, line feed, vertical tab, form feed and carriage return are contiguous.
bool isLineSpace(char c) { return static_cast<unsigned char>(c - '\t') <= '\r' - '\t'; }

const char* lastOf(const char* data, std::size_t size, char c) {
    return static_cast<const char*>(memrchr(data, c, size));
}

}  // namespace

ValueStream::ValueStream(InputForm form, bool exact, Sink sink)
    : form_(form), exact_(exact), sink_(std::move(sink)) {}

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
    if (exact_) {
        values_.splitArrayStr(std::string(data, size));
    } else {
        // Branch-free: every byte is written, and only a kept one advances.
        std::string kept(size, '\0');
        std::size_t count = 0;
        for (std::size_t i = 0; i < size; ++i) {
            kept[count] = data[i];
            count += isLineSpace(data[i]) ? 0 : 1;
        }
        kept.resize(count);
        values_.splitArrayStr(std::move(kept));
    }
    std::size_t index = 0;
    for (const std::string& value : values_) {
        sink_(value, index++);
    }
    values_.clear();
    for (const char* p = data;
         (p = static_cast<const char*>(std::memchr(p, '\n', size - (p - data)))) != nullptr; ++p) {
        ++line_;
    }
    part_ = nullptr;
}

void ValueStream::readList(const char* data, std::size_t size) {
    const char end = form_ == InputForm::lines ? '\n' : '\0';
    const char* const stop = data + size;
    std::string value;
    for (const char* start = data; start < stop; ++line_) {
        const char* found =
            static_cast<const char*>(std::memchr(start, end, static_cast<std::size_t>(stop - start)));
        const char* lineEnd = found == nullptr ? stop : found;
        std::size_t length = static_cast<std::size_t>(lineEnd - start);
        if (form_ == InputForm::lines && length > 0 && start[length - 1] == '\r') {
            --length;  // CRLF
        }
        if (length > 0) {  // the text form has no empty values
            value.assign(start, length);
            sink_(value, line_);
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
