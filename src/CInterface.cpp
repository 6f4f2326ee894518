// SPDX-License-Identifier: MIT
// The C interface: each function is a thin boundary around one DnsArray,
// catching std::bad_alloc there and comparing in place where a C++ member
// would first build a std::string.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

#include "internal.h"

using dnsarray_internal::Elements;

namespace {

// A null pointer names the empty string only with length 0; the callers decide
// what any other length means for it.
std::size_t measure(const char* s, std::size_t length) {
    return length == DNSARRAY_NUL_TERMINATED ? std::strlen(s) : length;
}

bool equals(const std::string& element, const char* value, std::size_t length) {
    return element.size() == length && (length == 0 || std::memcmp(element.data(), value, length) == 0);
}

}  // namespace

dnsarray* dnsarray_new(void) { return new (std::nothrow) dnsarray; }

void dnsarray_free(dnsarray* a) { delete a; }

int dnsarray_read(dnsarray* a, const char* text, size_t length) {
    if (a == nullptr || (text == nullptr && length != 0 && length != DNSARRAY_NUL_TERMINATED)) {
        return -EINVAL;
    }
    if (text == nullptr) {
        return 0;
    }
    try {
        dnsarray_internal::readInto(a->elements, text, measure(text, length));
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

int dnsarray_add(dnsarray* a, const char* value, size_t length) {
    if (a == nullptr || (value == nullptr && length != 0)) {
        return -EINVAL;
    }
    try {
        Elements& elements = a->elements;
        if (value == nullptr) {
            elements.emplace_back();
        } else {
            elements.emplace_back(value, measure(value, length));
        }
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

size_t dnsarray_remove(dnsarray* a, const char* value, size_t length) {
    if (a == nullptr || (value == nullptr && length != 0)) {
        return 0;
    }
    length = value == nullptr ? 0 : measure(value, length);
    Elements& elements = a->elements;
    const std::size_t before = elements.size();
    elements.remove_if([&](const std::string& element) { return equals(element, value, length); });
    return before - elements.size();
}

bool dnsarray_contains(const dnsarray* a, const char* value, size_t length) {
    if (a == nullptr || (value == nullptr && length != 0)) {
        return false;
    }
    length = value == nullptr ? 0 : measure(value, length);
    const Elements& elements = a->elements;
    return std::any_of(elements.begin(), elements.end(),
                       [&](const std::string& element) { return equals(element, value, length); });
}

size_t dnsarray_size(const dnsarray* a) { return a == nullptr ? 0 : a->elements.size(); }

int dnsarray_to_text(const dnsarray* a, char** text, size_t* length) {
    if (a == nullptr || text == nullptr) {
        return -EINVAL;
    }
    const Elements& elements = a->elements;
    // Written straight into the caller's block: no std::string in between.
    auto* out = static_cast<char*>(std::malloc(dnsarray_internal::writtenCapacity(elements) + 1));
    if (out == nullptr) {
        return -ENOMEM;
    }
    const std::size_t written = dnsarray_internal::writeInto(elements, out);
    out[written] = '\0';
    *text = out;
    if (length != nullptr) {
        *length = written;
    }
    return 0;
}

int dnsarray_to_strv(const dnsarray* a, char*** strv) {
    if (a == nullptr || strv == nullptr) {
        return -EINVAL;
    }
    try {
        *strv = dnsarray_internal::exportArray(a->elements, true);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

void dnsarray_strv_free(char** strv) { DnsArray::freeArray(strv); }

int dnsarray_foreach(const dnsarray* a, int (*visit)(const char* value, size_t length, void* user),
                     void* user) {
    if (a == nullptr || visit == nullptr) {
        return -EINVAL;
    }
    for (const std::string& element : a->elements) {
        if (const int stop = visit(element.data(), element.size(), user)) {
            return stop;
        }
    }
    return 0;
}

const char* dnsarray_version(void) { return DNSARRAY_VERSION; }
