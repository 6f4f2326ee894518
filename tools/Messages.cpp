// SPDX-License-Identifier: MIT
#include "Messages.h"

#include <unistd.h>

#include <cstdio>

namespace tool {

const char kTryHelp[] = "Try 'dnsarray --help' for more information.\n";

namespace {

void say(const std::string& message) {
    const std::string line = "dnsarray: " + message + "\n";
    (void)!::write(2, line.data(), line.size());
}

// Escapes every byte outside printable ASCII, the backslash, and in a quoted
// text the quote.
void escape(std::string& text, std::string_view bytes, bool quoted) {
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || (quoted && c == '\'')) {
            text += '\\';
            text += c;
        } else if (c == '\n' || c == '\r' || c == '\t' || c == '\0') {
            text += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "\\0";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
}

}  // namespace

[[noreturn]] void fail(const std::string& message) {
    say(message);
    throw Failure();
}

[[noreturn]] void failInput(const std::string& message) {
    say(message);
    throw InputFailure();
}

[[noreturn]] void usageError(const std::string& message) {
    fail(message + "\n" + std::string(kTryHelp, sizeof kTryHelp - 2));
}

std::string shown(std::string_view value) {
    constexpr std::size_t kShown = 64;
    std::string text = "'";
    escape(text, value.substr(0, kShown), true);
    text += '\'';
    if (value.size() > kShown) {
        text += "... (" + std::to_string(value.size()) + " bytes)";
    }
    return text;
}

std::string named(std::string_view name) {
    std::string text;
    text.reserve(name.size());
    escape(text, name, false);
    return text;
}

std::string located(const std::string& source, Where where) {
    std::string at = source + ":" + std::to_string(where.line);
    if (where.column != 0) {
        at += ":" + std::to_string(where.column);
    }
    return at;
}

std::string findingLine(const std::string& source, const DnsArray::Finding& finding) {
    return source + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
           DnsArray::Finding::describe(finding.kind);
}

}  // namespace tool
