// SPDX-License-Identifier: MIT
// What a copy of a file must have of the original for no access to widen.
#ifndef DNSARRAY_TOOLS_ATTRIBUTES_H
#define DNSARRAY_TOOLS_ATTRIBUTES_H

#include <string>

namespace tool {

// Gives `to` the owner and group of `original`, every extended attribute
// (so a POSIX ACL, exactly), none that `original` lacks, and then its mode.
// What cannot be given ends the command; `name` is for messages.
void keepAttributes(int original, int to, const std::string& name);

}  // namespace tool

#endif
