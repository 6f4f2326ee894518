// SPDX-License-Identifier: MIT
#include "Messages.h"

#include <unistd.h>

#include <cstdio>

namespace tool {

const char kTryHelp[] = "Try 'dnsarray --help' for more information.\n";

std::string pendingTemporary;

[[noreturn]] void fail(const std::string& message) {
    if (!pendingTemporary.empty()) {
        unlink(pendingTemporary.c_str());
        pendingTemporary.clear();
    }
    const std::string line = "dnsarray: " + message + "\n";
    (void)!::write(2, line.data(), line.size());
    throw Failure();
}

[[noreturn]] void usageError(const std::string& message) {
    fail(message + "\n" + std::string(kTryHelp, sizeof kTryHelp - 2));
}

std::string shown(std::string_view value) {
    constexpr std::size_t kShown = 64;
    std::string text = "'";
    for (const char c : value.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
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
    text += '\'';
    if (value.size() > kShown) {
        text += "... (" + std::to_string(value.size()) + " bytes)";
    }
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
