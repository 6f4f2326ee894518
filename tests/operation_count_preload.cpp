// SPDX-License-Identifier: MIT
// Preloaded into a command that a test runs, with operation_count.cpp: counts
// the work of the whole run as operation_count.h says, and at exit writes
// "operation_count: N" on standard error.
#include <unistd.h>

#include <cstdio>

#include "operation_count.h"

namespace {

__attribute__((constructor)) void begin() { operation_count::start(); }

__attribute__((destructor)) void report() {
    const long long count = operation_count::stop();
    char line[64];
    const int size = std::snprintf(line, sizeof line, "operation_count: %lld\n", count);
    (void)!write(2, line, static_cast<std::size_t>(size));
}

}  // namespace
