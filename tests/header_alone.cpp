// SPDX-License-Identifier: MIT
// Compiled on its own under every standard from C++11 on: the header must need
// nothing but itself.
#include <DnsArray.h>

std::size_t countValues(const char* text) {
    DnsArray array(text);
    return array.size();
}
