// SPDX-License-Identifier: MIT
// The C interface called from C++, beside the class it wraps: both must agree.
#include <DnsArray.h>
#include <dnsarray/c.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(CFromCpp, AgreesWithTheClass) {
    const char text[] = "{ a; b c; ; {d}; a; }";
    dnsarray* a = dnsarray_new();
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(dnsarray_read(a, text, DNSARRAY_NUL_TERMINATED), 0);
    DnsArray array(text);
    EXPECT_EQ(dnsarray_size(a), array.size());
    char* written = nullptr;
    std::size_t length = 0;
    ASSERT_EQ(dnsarray_to_text(a, &written, &length), 0);
    EXPECT_EQ(std::string(written, length), array.toString());
    std::free(written);
    EXPECT_EQ(dnsarray_remove(a, "a", 1), 2U);
    array.remove("a");
    EXPECT_EQ(dnsarray_size(a), array.size());
    dnsarray_free(a);
}

}  // namespace
