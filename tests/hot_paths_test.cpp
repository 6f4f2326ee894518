// SPDX-License-Identifier: MIT
// The reader's hot path, counted (operation_count.h): a short value is built
// in place, with no call into the memory functions of its own, so that reading
// costs what building its list costs. A speed-only loss, such as copying each
// value through memcpy, shows here in the test command, not only in bench/.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <string>

#include "operation_count.h"

namespace {

// n values of 2 to 15 bytes, some with a dropped byte inside.
std::string shortValues(std::size_t n) {
    std::string text = "{ ";
    for (std::size_t i = 0; i < n; ++i) {
        const std::string value = std::to_string(i * 7919 % 1000000000000ULL).substr(0, 2 + i % 14);
        text += i % 4 == 0 ? value.substr(0, 1) + " " + value.substr(1) + "; " : value + "; ";
    }
    return text + "}";
}

TEST(HotPaths, ReadingAShortValueCallsNoMemoryFunction) {
#ifndef __OPTIMIZE__
    GTEST_SKIP() << "an unoptimised build calls out for what an optimised one builds in place";
#endif
    constexpr std::size_t kN = 10000;
    const std::string text = shortValues(kN);
    for (const bool c : {false, true}) {
        SCOPED_TRACE(c ? "dnsarray_read" : "read under the default rules");
        DnsArray array;
        dnsarray* a = dnsarray_new();
        operation_count::start();
        if (c) {
            dnsarray_read(a, text.data(), text.size());
        } else {
            array.read(text, DnsArray::ReadRules());
        }
        const long long count = operation_count::stop();
        EXPECT_EQ(c ? dnsarray_size(a) : array.size(), kN);
        dnsarray_free(a);
        // One for each node's allocation; a memcpy per value would add its
        // call and its bytes, several per value.
        EXPECT_LE(count, static_cast<long long>(kN + kN / 4)) << count << " for " << kN << " values";
    }
}

}  // namespace
