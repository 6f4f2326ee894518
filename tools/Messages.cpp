// SPDX-License-Identifier: MIT
#include "Messages.h"

#include <unistd.h>

#include "../src/Located.h"

namespace tool {

// Puts messages on standard error and ends the command by exception. fail, failInput and
// usageError write their message first and throw afterwards, so whoever catches Failure has
// nothing left to print; note returns to its caller.
const char kTryHelp[] = "Try 'dnsarray --help' for more information.\n";

namespace {

void say(const std::string& message) {
    const std::string line = "dnsarray: " + message + "\n";
    (void)!::write(2, line.data(), line.size());
}

}  // namespace

void note(const std::string& message) { say(message); }

[[noreturn]] void fail(const std::string& message) {
    say(message);
    throw Failure();
}

[[noreturn]] void failInput(const std::string& message) {
    say(message);
    throw InputFailure();
}

[[noreturn]] void usageError(const std::string& message) {
    // Leaves out the array's closing NUL and its final newline, because say ends the line itself.
    fail(message + "\n" + std::string(kTryHelp, sizeof kTryHelp - 2));
}

std::string located(const std::string& source, Where where) {
    return source + ":" +
           (where.column != 0 ? dnsarray_internal::lineColumn(where.line, where.column)
                              : std::to_string(where.line));
}

std::string findingLine(const std::string& source, const DnsArray::Finding& finding) {
    return source + ":" + dnsarray_internal::findingAt(finding);
}

}  // namespace tool
