// SPDX-License-Identifier: MIT
// How every message, the library's and the command's, gives a place in a
// text: "LINE:COL", and a finding as "LINE:COL: what it means". Inline, so
// that the command shares it without the library exporting it.
#ifndef DNSARRAY_SRC_LOCATED_H
#define DNSARRAY_SRC_LOCATED_H

#include <DnsArray.h>

#include <cstddef>
#include <string>

namespace dnsarray_internal {

inline std::string lineColumn(std::size_t line, std::size_t column) {
    return std::to_string(line) + ":" + std::to_string(column);
}

inline std::string findingAt(const DnsArray::Finding& f) {
    return lineColumn(f.line, f.column) + ": " + DnsArray::Finding::describe(f.kind);
}

}  // namespace dnsarray_internal

#endif  // DNSARRAY_SRC_LOCATED_H
