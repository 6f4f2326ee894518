// SPDX-License-Identifier: MIT
// How a step of the command or of the file library fails, and how the names
// and values in its message are shown.
#ifndef DNSARRAY_TOOLS_FAILING_H
#define DNSARRAY_TOOLS_FAILING_H

#include <string>
#include <string_view>

namespace tool {

// Ends the step with `message`, which names what failed and says what is left.
// The command writes it and exits with status 2 (Messages.cpp); the file
// library hands it, with errno as it stood, to its caller (FilesInterface.cpp).
[[noreturn]] void fail(const std::string& message);

// A value shown in a message: its first 64 bytes, each byte outside printable
// ASCII escaped, then its length when it is longer.
std::string shown(std::string_view value);

// A file name shown in a message: whole, unquoted, its bytes escaped as
// shown() escapes them, so that no control byte reaches the terminal.
std::string named(std::string_view name);

}  // namespace tool

#endif
