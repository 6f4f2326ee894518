// SPDX-License-Identifier: MIT
// The statement reader, shared by DnsArray's members and the C interface.
#ifndef DNSARRAY_SRC_STATEMENTS_H
#define DNSARRAY_SRC_STATEMENTS_H

#include <DnsArray.h>

#include <cstddef>
#include <vector>

#include "internal.h"

namespace dnsarray_internal {

using StatementRules = DnsArray::StatementRules;
using StatementList = DnsArray::StatementList;
using ListLookup = DnsArray::ListLookup;

// As DnsArray::readList: appends to `elements` only on a `found` outcome.
// Throws std::bad_alloc with `elements` unchanged.
ListLookup readList(Elements& elements, const char* text, std::size_t length, const char* path,
                    std::size_t pathLength, const StatementRules& rules);

// As DnsArray::listPaths; `*whole` (when not null) says whether the whole
// text was read, no limit stopping it. Throws std::bad_alloc.
std::vector<StatementList> listPaths(const char* text, std::size_t length, std::vector<Finding>* findings,
                                     const StatementRules& rules, bool* whole);

}  // namespace dnsarray_internal

#endif
