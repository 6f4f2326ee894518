// SPDX-License-Identifier: MIT
// The statement files' header included on its own, under every standard from
// C++11 on: it brings the class and every type it names.
#include <dnsarray/statements.h>

std::size_t candidates(const std::string& text, const std::string& path) {
    DnsArray a;
    const DnsArray::ListLookup at = a.readList(text, path, DnsArray::StatementRules(DnsArray::ReadRules()));
    return at.candidates.size() + at.findings.size() + at.places.size() + DnsArray::listPaths(text).size();
}
