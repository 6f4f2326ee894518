// SPDX-License-Identifier: MIT
// In-place editing: each --file edited in its own layout.
#ifndef DNSARRAY_TOOLS_INPLACE_H
#define DNSARRAY_TOOLS_INPLACE_H

#include "Options.h"

namespace tool {

// Edits each file in its own layout. Every file is read and checked before
// any is written, so that a refusal in one leaves them all as they were.
int editInPlace(const Options& options);

}  // namespace tool

#endif
