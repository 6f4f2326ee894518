/* SPDX-License-Identifier: MIT */
/* The C tests' one check: it reports a failed condition where it stands and
 * counts it, so that a test goes on and its main gives the count. */
#ifndef DNSARRAY_TESTS_C_CHECK_H
#define DNSARRAY_TESTS_C_CHECK_H

#include <dnsarray/c.h>
#include <stdio.h>

static int failures = 0;

#define CHECK(condition)                                                                  \
    do {                                                                                  \
        if (!(condition)) {                                                               \
            fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition); \
            ++failures;                                                                   \
        }                                                                                 \
    } while (0)

#define NUL DNSARRAY_NUL_TERMINATED

#endif
