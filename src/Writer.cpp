// SPDX-License-Identifier: MIT
// Writing the text form: sized once, filled once.
#include <DnsArray.h>

#include <cstring>
#include <string>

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
