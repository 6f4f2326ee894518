// SPDX-License-Identifier: MIT
// What the C++ members and the C interface share inside the library; hidden
// from its users like everything that is not a DnsArray member or a dnsarray_
// function.
#ifndef DNSARRAY_SRC_INTERNAL_H
#define DNSARRAY_SRC_INTERNAL_H

#include <cstddef>
#include <list>
#include <string>

namespace dnsarray_internal {

using Elements = std::list<std::string>;

// Appends the values of text[0, length) by the reading rules; NUL bytes are
// value bytes. Throws std::bad_alloc; the values appended before it stay.
void readInto(Elements& elements, const char* text, std::size_t length);

// An upper bound of the written form's length: exact unless an element holds a
// NUL byte, where its written form ends.
std::size_t writtenCapacity(const Elements& elements);

// Writes the written form into `out`, which has room for writtenCapacity bytes,
// and gives its length. Throws nothing.
std::size_t writeInto(const Elements& elements, char* out);

// A malloc'd block of strdup'd copies of the elements, with a null slot after
// them when `nullTerminated`. All or nothing: throws std::bad_alloc with
// nothing left allocated.
char** exportArray(const Elements& elements, bool nullTerminated);

// Erases every element equal to an earlier one and gives the number erased.
// Throws std::bad_alloc with the list unchanged.
std::size_t removeDuplicates(Elements& elements);

}  // namespace dnsarray_internal

// The C interface's object is the element list itself, so that C callers pay
// for no DnsArray around it and no temporary strings.
struct dnsarray {
    dnsarray_internal::Elements elements;
};

#endif
