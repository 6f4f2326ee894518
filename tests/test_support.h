// SPDX-License-Identifier: MIT
#ifndef DNSARRAY_TESTS_TEST_SUPPORT_H
#define DNSARRAY_TESTS_TEST_SUPPORT_H

#include <DnsArray.h>

#include <string>
#include <vector>

#include "reference.h"

// The elements as seen through begin() and end().
using reference::values;

inline DnsArray arrayOf(const std::vector<std::string>& elements) {
    DnsArray array;
    for (const std::string& element : elements) {
        array.add(element);
    }
    return array;
}

#endif
