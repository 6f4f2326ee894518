// SPDX-License-Identifier: MIT
// The reading rules' header included on its own, under every standard from
// C++11 on: it brings the class and every type it names.
#include <dnsarray/reading.h>

std::size_t firstLine(const char* text, std::size_t length) {
    DnsArray a;
    DnsArray::Reader reader(DnsArray::CheckRules(DnsArray::ReadRules::configuration(), 4));
    std::vector<DnsArray::Finding> findings;
    std::vector<DnsArray::Place> places;
    reader.feed(a, text, length, &findings, &places);
    reader.finish(a, &findings, &places);
    return findings.empty() ? 0 : findings.front().line;
}
