// SPDX-License-Identifier: MIT
// Counts every allocation in the process: the benchmark replaces operator new
// and interposes malloc and strdup. Kept in its own file so that no call to
// them is inlined into one benchmark and not another.
#ifndef DNSARRAY_BENCH_COUNTING_ALLOC_H
#define DNSARRAY_BENCH_COUNTING_ALLOC_H

#include <cstddef>

namespace counting_alloc {

std::size_t allocations();
std::size_t bytes();

}  // namespace counting_alloc

#endif
