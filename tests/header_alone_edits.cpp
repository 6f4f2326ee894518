// SPDX-License-Identifier: MIT
// The edits' header included on its own, under every standard from C++11 on:
// it brings the class and every type it names.
#include <dnsarray/edits.h>

std::string edited(const std::string& text, const std::string& path) {
    DnsArray::Edits edits;
    edits.add.push_back("192.0.2.9");
    const DnsArray::EditResult r = DnsArray::editAt(text, path, edits);
    return r.outcome == DnsArray::EditResult::edited ? r.text : r.message;
}
