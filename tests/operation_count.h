// SPDX-License-Identifier: MIT
// The work an operation does, in units that no load on the machine changes:
// the executable that links operation_count.cpp interposes the memory and
// string functions (the library's and the standard library's calls reach
// them too) and the global operator new, and counts, while counting is on,
// one per call plus one per byte each call is given.
#ifndef DNSARRAY_TESTS_OPERATION_COUNT_H
#define DNSARRAY_TESTS_OPERATION_COUNT_H

namespace operation_count {

// Starts counting from zero.
void start();

// Stops counting and gives the count since start().
long long stop();

// The bytes asked of operator new between start() and stop(): memory an
// operation needs, in a unit no load changes.
long long allocatedBytes();

}  // namespace operation_count

#endif
