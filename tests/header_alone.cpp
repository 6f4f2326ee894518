// SPDX-License-Identifier: MIT
// Compiled on its own under every standard from C++11 on: the header must need
// nothing but itself, its templates and inline functions included.
#include <DnsArray.h>

std::size_t countValues(const char* text, std::ostream& out) {
    const DnsArray array(text);
    const char* const values[] = {"a", "b"};
    out << DnsArray::fromValues(values, values + 2);  // <ostream> comes with the header
    return array.size() + (array.begin() == array.end() ? 0 : 1);
}
