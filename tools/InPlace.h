// SPDX-License-Identifier: MIT
// In-place editing: each --file edited in its own layout.
#ifndef DNSARRAY_TOOLS_INPLACE_H
#define DNSARRAY_TOOLS_INPLACE_H

#include <string>

#include "Options.h"

namespace tool {

// Edits each file in its own layout. Every file is read and checked before
// any is written, so that a refusal in one leaves them all as they were.
// With --dry-run, writes nothing but each file's change, as a unified diff on
// standard output, and gives 1 when a file would change, else 0.
int editInPlace(const Options& options);

// With --dry-run: writes `diff` on standard output and gives the exit status,
// 1 when something would change, else 0.
int showChange(const std::string& diff);

}  // namespace tool

#endif
