// SPDX-License-Identifier: MIT
#ifndef DNSARRAY_TESTS_TEST_SUPPORT_H
#define DNSARRAY_TESTS_TEST_SUPPORT_H

#include <DnsArray.h>

#include <string>
#include <vector>

// The elements as seen through begin() and end().
inline std::vector<std::string> values(const DnsArray& array) {
    return std::vector<std::string>(array.begin(), array.end());
}

inline DnsArray arrayOf(const std::vector<std::string>& elements) {
    DnsArray array;
    for (const std::string& element : elements) {
        array.add(element);
    }
    return array;
}

#endif
