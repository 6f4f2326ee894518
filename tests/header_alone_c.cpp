// SPDX-License-Identifier: MIT
// The C interface's header compiled as C++, on its own, under every standard
// from C++11 on.
#include <dnsarray/c.h>

size_t countValues(const char* text) {
    dnsarray* a = dnsarray_new();
    const size_t n =
        a != nullptr && dnsarray_read(a, text, DNSARRAY_NUL_TERMINATED) == 0 ? dnsarray_size(a) : 0;
    dnsarray_free(a);
    return n;
}
