// SPDX-License-Identifier: MIT
#include "Failing.h"

#include <cstdio>

namespace tool {
namespace {

// Escapes every byte outside printable ASCII, the backslash, and in a quoted
// text the quote.
void escape(std::string& text, std::string_view bytes, bool quoted) {
    for (const char c : bytes) {
        // Where char is signed, byte 0xe9 would be negative: it would pass for a control byte and
        // print as \xffffffe9 instead of \xe9.
        const auto byte = static_cast<unsigned char>(c);
        // The backslash is doubled so that a literal one cannot be mistaken for the start of an
        // escape.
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

std::string shown(std::string_view value) {
    constexpr std::size_t kShown = 64;
    std::string text = "'";
    // The cut counts bytes before escaping, so 64 control bytes may show as 256 characters. A
    // value of 65 bytes ends in "... (65 bytes)".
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

}  // namespace tool
