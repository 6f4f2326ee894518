// SPDX-License-Identifier: MIT
// What the C++ members and the C interface share inside the library; hidden
// from its users like everything that is not a DnsArray member or a dnsarray_
// function.
#ifndef DNSARRAY_SRC_INTERNAL_H
#define DNSARRAY_SRC_INTERNAL_H

#include <DnsArray.h>
#include <dnsarray/c.h>

#include <cstddef>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

namespace dnsarray_internal {

using Elements = std::list<std::string>;

// The one "none" of offsets and indexes: no ';' after a value, no '}' for a
// block, no value for a finding; the public interface spells it
// DnsArray::Finding::noValue.
constexpr std::size_t kNoPosition = DnsArray::Finding::noValue;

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

// The C interface's one rule for a string argument, in every function: NULL
// with length 0 is the empty string; NULL with DNSARRAY_NUL_TERMINATED is no
// string, which reads as an empty text and is not a value (`absent` below);
// NULL with any other length is invalid (false). DNSARRAY_NUL_TERMINATED
// measures up to the first NUL. `text` becomes "" for NULL.
bool measureText(const char*& text, std::size_t& length);

// A malloc'd copy of `s` for the C interface with a NUL after it, the NUL
// bytes inside kept (the caller passes the length on); NULL when memory ran
// out.
char* copyOf(const std::string& s);

// A malloc'd NUL-terminated copy of a message for the C interface, each NUL
// byte in it (a path word may hold one) written as "\0" so that a C caller
// sees the whole message; NULL when memory ran out.
char* cMessage(const std::string& message);

// The C interface's rules as the C++ members take them: false for a flag this
// library does not know. All zero, or NULL, is the default.
bool cReadRules(const dnsarray_rules* in, DnsArray::ReadRules& out);
DnsArray::StatementRules cStatementRules(const dnsarray_statement_rules* in);

// Whether a value argument is no string at all: adding it adds nothing, and
// looking for it finds nothing, as reading it reads nothing.
inline bool absent(const char* value, std::size_t length) {
    return value == nullptr && length == DNSARRAY_NUL_TERMINATED;
}

// Erases every element equal to an earlier one and gives the number erased.
// Throws std::bad_alloc with the list unchanged.
std::size_t removeDuplicates(Elements& elements);

using Finding = DnsArray::Finding;
using Place = DnsArray::Place;
using ReadRules = DnsArray::ReadRules;

// Whether `rules` are the text form's own, which readInto reads.
bool isPlainRules(const ReadRules& rules);

// Reads text[0, length) under `rules` (the plain rules go to readInto) and gives
// false when a limit stopped it. Throws std::bad_alloc; the values appended
// before it stay.
bool readRules(Elements& elements, const char* text, std::size_t length, const ReadRules& rules);

// As readRules, appending every finding to `findings`, at most `maxFindings`
// of them (0: no limit) and then the tooManyFindings one that stops the read.
bool readChecked(Elements& elements, const char* text, std::size_t length, const ReadRules& rules,
                 std::vector<Finding>& findings, std::size_t maxFindings = 0);

// Appends the values of the text unless it has a finding of a kind in `failOn`
// or a limit stopped it: then stores that finding in `*first` (when not null),
// appends nothing and gives false. Throws std::bad_alloc; `elements` is then
// unchanged.
bool readStrict(Elements& elements, const char* text, std::size_t length, const ReadRules& rules,
                Finding* first, unsigned failOn);

}  // namespace dnsarray_internal

// The C interface's object is the element list itself, so that C callers pay
// for no DnsArray around it and no temporary strings.
struct dnsarray {
    dnsarray_internal::Elements elements;
};

#endif
