/* SPDX-License-Identifier: MIT */
/* The C interface's header, compiled on its own as C99 and C11. */
#include <dnsarray/c.h>

size_t count_values(const char *text);
size_t count_values(const char *text) {
    dnsarray *a = dnsarray_new();
    const size_t n = a != NULL && dnsarray_read(a, text, DNSARRAY_NUL_TERMINATED) == 0 ? dnsarray_size(a) : 0;
    dnsarray_free(a);
    return n;
}
