// SPDX-License-Identifier: MIT
// The C interface to the view reader: a visitor, a count, and batches packed
// into the caller's buffer, each value followed by the ';' that no value holds.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <cerrno>
#include <cstring>
#include <new>

#include "internal.h"

using dnsarray_internal::measureText;

// Gives C callers the view reader through functions that answer with status codes or a null
// handle. Those that take text pass it through takeText first, and std::bad_alloc is caught where
// reading or allocating happens, so that it does not cross into C. Visiting and counting finish
// their reading within one call. Packing spreads it over many: a dnsarray_values handle keeps the
// reader, the position in its current batch and a past failure, from dnsarray_values_new through
// repeated dnsarray_values_pack calls to dnsarray_values_free.
struct dnsarray_values {
    dnsarray_values(const char* text, std::size_t length, const DnsArray::ReadRules& rules)
        : views(text, length, rules) {}

    DnsArray::Views views;
    std::size_t next = 0;  // the first view of the batch not given yet
    bool failed = false;   // memory ran out: no more values
};

namespace {

// The text and rules as every C reader takes them; false when invalid.
bool takeText(const char*& text, std::size_t& length, const dnsarray_rules* rules, DnsArray::ReadRules& r) {
    return measureText(text, length) && dnsarray_internal::cReadRules(rules, r);
}

}  // namespace

// A nonzero result of `visit` is returned unchanged, so a visitor that wants its stops told apart
// from errors should use positive values.
int dnsarray_visit_values(const char* text, size_t length, const dnsarray_rules* rules,
                          int (*visit)(const char* value, size_t length, void* user), void* user) {
    DnsArray::ReadRules r;
    if (visit == nullptr || !takeText(text, length, rules, r)) {
        return -EINVAL;
    }
    try {
        DnsArray::Views views(text, length, r);
        int stop = 0;
        views.each([&](DnsArray::View v) {
            stop = visit(v.data, v.size, user);
            return stop == 0;
        });
        // The visitor's stop is looked at before complete(), so -E2BIG can only follow a reading
        // that no visitor ended.
        if (stop != 0) {
            return stop;
        }
        return views.complete() ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

int dnsarray_count_values(const char* text, size_t length, const dnsarray_rules* rules, size_t* count) {
    DnsArray::ReadRules r;
    if (count == nullptr || !takeText(text, length, rules, r)) {
        return -EINVAL;
    }
    try {
        if (dnsarray_internal::isPlainRules(r)) {
            *count = DnsArray::Views::count(text, length, r);
            return 0;
        }
        // Adds up batch sizes without looking at the values; on -E2BIG `count` still holds what
        // was read.
        DnsArray::Views views(text, length, r);
        std::size_t n = 0;
        while (views.next()) {
            n += views.size();
        }
        *count = n;
        return views.complete() ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

// Null stands for invalid input and for exhausted memory alike.
dnsarray_values* dnsarray_values_new(const char* text, size_t length, const dnsarray_rules* rules) {
    DnsArray::ReadRules r;
    if (!takeText(text, length, rules, r)) {
        return nullptr;
    }
    try {
        return new dnsarray_values(text, length, r);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void dnsarray_values_free(dnsarray_values* values) { delete values; }

int dnsarray_values_pack(dnsarray_values* values, char* buffer, size_t size, size_t* used, size_t* count) {
    if (values == nullptr || buffer == nullptr || used == nullptr || count == nullptr) {
        return -EINVAL;
    }
    if (values->failed) {
        return -ENOMEM;
    }
    DnsArray::Views& views = values->views;
    std::size_t written = 0;
    std::size_t given = 0;
    try {
        for (;;) {
            // A used-up batch leads to the next one, whose views are taken from index 0.
            if (values->next == views.size()) {
                values->next = 0;
                if (!views.next()) {
                    break;
                }
                continue;  // a batch may hold findings alone
            }
            const DnsArray::View v = views.values()[values->next];
            // The >= keeps a byte for the ';'. With size 8 and written 4, a value of 3 fits
            // exactly and one of 4 does not. As written never passes size, the subtraction cannot
            // wrap.
            if (v.size >= size - written) {
                if (given == 0) {
                    *used = v.size + 1;
                    *count = 0;
                    // `used` tells the room this value needs; `next` has not moved, so a call with
                    // a larger buffer gets the same value.
                    return -ENOBUFS;
                }
                *used = written;
                *count = given;
                return 1;
            }
            std::memcpy(buffer + written, v.data, v.size);
            written += v.size;
            buffer[written++] = ';';
            ++given;
            ++values->next;
        }
    } catch (const std::bad_alloc&) {
        values->failed = true;  // the next call reports it
        // Values already packed are still delivered; with none, `used` and `count` stay unset.
        if (given == 0) {
            return -ENOMEM;
        }
        *used = written;
        *count = given;
        return 1;
    }
    *used = written;
    *count = given;
    // Even with -E2BIG the buffer holds `given` values to take.
    return views.complete() ? 0 : -E2BIG;
}
