// SPDX-License-Identifier: MIT
// The command's messages: each goes to standard error on one line, and an
// error ends the command with exit status 2.
#ifndef DNSARRAY_TOOLS_MESSAGES_H
#define DNSARRAY_TOOLS_MESSAGES_H

#include <DnsArray.h>

#include <string>
#include <string_view>

#include "Failing.h"
#include "ValueStream.h"

namespace tool {

// Thrown to leave from deep inside with exit status 2 once the message is out,
// so that every destructor runs.
struct Failure {};

// A failure to open or read one input, which --check reports and goes past.
struct InputFailure : Failure {};

// fail (Failing.h), in the command: writes "dnsarray: MESSAGE" to standard
// error and throws Failure.

// Writes "dnsarray: MESSAGE" to standard error and goes on: a note.
void note(const std::string& message);

// fail, throwing InputFailure.
[[noreturn]] void failInput(const std::string& message);

// fail, with a pointer to --help after the message.
[[noreturn]] void usageError(const std::string& message);

// Where a value came from, for a message: "FILE:LINE:COL" or "FILE:LINE".
std::string located(const std::string& source, Where where);

std::string findingLine(const std::string& source, const DnsArray::Finding& finding);

}  // namespace tool

#endif
