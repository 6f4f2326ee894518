// SPDX-License-Identifier: MIT
#include "Output.h"

#include <cstdio>

namespace tool {

// Renders values as JSON strings and writes what stands before and after them in each output form.
// A Writer is built first, begin opens the form, its take calls add the values, and end closes the
// form, flushes and gives the exit status. For JSON, take runs isUtf8 before putJsonString, which
// therefore escapes single bytes without checking the encoding. Findings counted on the way raise
// the status that end returns.
bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t more;
        unsigned low = 0x80;
        unsigned high = 0xbf;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xc2 && b <= 0xdf) {
            more = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            more = 2;
            // Only the second byte has a narrower range. After E0 it starts at A0, as E0 9F BF
            // would be an overlong U+07FF; after ED it stops at 9F, which keeps out the
            // surrogates.
            low = b == 0xe0 ? 0xa0 : 0x80;
            high = b == 0xed ? 0x9f : 0xbf;
        } else if (b >= 0xf0 && b <= 0xf4) {
            more = 3;
            // F0 needs 90 or more to avoid overlong forms, and F4 stops at 8F, the end of
            // U+10FFFF.
            low = b == 0xf0 ? 0x90 : 0x80;
            high = b == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        // The lead byte counts among those left: E2 82 at the end leaves 2 with `more` 2, so it is
        // cut short.
        if (s.size() - i <= more) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf)) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

void putJsonString(OutputBlock& out, std::string_view value) {
    out.put('"');
    std::size_t from = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b >= 0x20 && b != '"' && b != '\\') {
            continue;
        }
        // Copies the run of plain bytes before this one in a single put; the last run goes out
        // after the loop.
        out.put(value.data() + from, i - from);
        from = i + 1;
        switch (b) {
            case '"':
                out.put("\\\"");
                break;
            case '\\':
                out.put("\\\\");
                break;
            case '\n':
                out.put("\\n");
                break;
            case '\r':
                out.put("\\r");
                break;
            case '\t':
                out.put("\\t");
                break;
            case '\b':
                out.put("\\b");
                break;
            case '\f':
                out.put("\\f");
                break;
            default: {
                char escape[7];
                std::snprintf(escape, sizeof escape, "\\u%04x", b);
                out.put(escape);
            }
        }
    }
    out.put(value.data() + from, value.size() - from);
    out.put('"');
}

void refuse(const std::string& where, std::string_view value, const char* what, const char* why) {
    fail(where + ": value " + shown(value) + " " + what + why);
}

Writer::Writer(const Options& options, Plan& plan, int fd, std::string name, HeldOutput* hold)
    : options_(options),
      plan_(plan),
      out_(fd, std::move(name), hold),
      missing_(0, ValueCompare{options.ignoreCase}, ValueCompare{options.ignoreCase}) {
    for (const std::string& probe : options.probes) {
        missing_.insert(probe);
    }
    for (const std::string& value : plan.edits().add) {
        missing_.erase(value);  // an added value is present whatever the input holds
    }
}

void Writer::begin() {
    if (options_.output == Output::text) {
        // Each value brings its own separator after it, so an empty list still closes properly, as
        // "{ }".
        out_.put(options_.pretty ? "{\n" : "{ ");
    } else if (options_.output == Output::json) {
        out_.put('[');
    }
}

void Writer::finding(const std::string& source, const DnsArray::Finding& finding) {
    ++findings_;
    out_.put(findingLine(source, finding) + "\n");
}

int Writer::end() {
    switch (options_.output) {
        case Output::text:
            out_.put("}\n");
            break;
        case Output::json:
            // An empty array stays "[]" even with --pretty, since no value has started a new line.
            out_.put(options_.pretty && count_ != 0 ? "\n]\n" : "]\n");
            break;
        case Output::count:
            out_.put(std::to_string(count_) + "\n");
            break;
        case Output::contains:
            out_.flush();
            // A finding gives 1 even when each value sought was found.
            return missing_.empty() && findings_ == 0 ? 0 : 1;
        case Output::list:
            break;
        case Output::paths:
            out_.flush();
            return findings_ == 0 ? 0 : 1;
        case Output::check:
            out_.flush();
            // --strict raises the status for findings from 1 to 2.
            return findings_ == 0 ? 0 : options_.strict ? 2 : 1;
    }
    out_.flush();
    return findings_ == 0 ? 0 : 1;  // a doubt said on standard error
}

}  // namespace tool
