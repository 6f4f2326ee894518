// SPDX-License-Identifier: MIT
// The view reader's header included on its own, under every standard from
// C++11 on: it brings the class, the rules it reads under and its templates.
#include <dnsarray/views.h>

// The view reader's templates, instantiated under each standard.
std::size_t viewBytes(const char* text, std::size_t length) {
    DnsArray::Views views(text, length);
    std::size_t bytes = 0;
    for (DnsArray::View v : views) {
        bytes += v.size;
    }
    DnsArray::Views again(text, length, DnsArray::ReadRules::configuration());
    again.each([&bytes](DnsArray::View v) { bytes += v.str().size(); });
    return bytes;
}
