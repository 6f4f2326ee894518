// SPDX-License-Identifier: MIT
#ifndef DNSARRAY_TESTS_TEST_SUPPORT_H
#define DNSARRAY_TESTS_TEST_SUPPORT_H

#include <DnsArray.h>
#include <dnsarray/c.h>

#include <string>
#include <vector>

#include "reference.h"

// The elements as seen through begin() and end().
using reference::values;

// The elements of a C array, each whole.
inline std::vector<std::string> values(const dnsarray* a) {
    std::vector<std::string> got;
    dnsarray_foreach(
        a,
        [](const char* value, std::size_t length, void* user) {
            static_cast<std::vector<std::string>*>(user)->emplace_back(value, length);
            return 0;
        },
        &got);
    return got;
}

#endif
