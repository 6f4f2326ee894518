// SPDX-License-Identifier: MIT
// The command line, read into options.
#ifndef DNSARRAY_TOOLS_OPTIONS_H
#define DNSARRAY_TOOLS_OPTIONS_H

#include <DnsArray.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

enum class Output { text, list, count, contains, json, check, paths };

struct Edit {
    bool add;
    std::string value;
};

struct Options {
    std::vector<Edit> edits;
    Output output = Output::text;
    std::string outputOption;  // as typed, for a conflict
    std::vector<std::string> probes;
    bool pretty = false;
    bool unique = false;
    bool ifAbsent = false;  // --if-absent: an --add only where the list lacks it
    bool create = false;    // --create: the --at list made in its block when missing
    bool ignoreCase = false;
    bool fromList = false;
    bool nul = false;
    bool exact = false;
    bool comments = false;
    bool strict = false;
    bool inPlace = false;
    bool dryRun = false;        // --dry-run: -i or -o shows its change and writes nothing
    bool fileOperands = false;  // --files: every operand is a FILE
    std::string suffix;
    const char* text = nullptr;  // null: read the files, or standard input
    std::vector<std::string> files;
    const char* outputFile = nullptr;
    const char* at =
        nullptr;  // --at PATH: a list of a statement file, or a pattern of lists (the first --at)
    std::vector<std::string> ats;  // every --at, in order: -i edits each list they name
    bool mustChange = false;       // --must-change: status 1 when a removal misses or nothing changes
    bool blocks = false;           // --blocks: --paths lists blocks of statements too
    bool pathsJson = false;        // --paths --json: one JSON object a block
    bool noIncludes = false;       // --no-includes: --paths lists the files named alone
    const char* root = nullptr;    // --root DIR: where includes resolve, and the files they may reach

    DnsArray::ReadRules rules() const {
        DnsArray::ReadRules r;
        r.whiteSpace = exact ? DnsArray::WhiteSpace::spaces : DnsArray::WhiteSpace::ascii;
        r.comments = comments;
        return r;
    }
};

// The offset of the first line end in `value`, or npos.
std::size_t firstLineEnd(std::string_view value);

// Why the byte at `at` stops `value` from being written, in a few words.
const char* unwritableReason(std::string_view value, std::size_t at);

// Why the command refuses to write `value` in the written form, or null: it
// would not read back as itself under `rules` (the library's rule), or, with
// --exact, it holds a line end, which the command keeps out of the written form
// although it would read back. Inline: the command asks it of every value.
inline const char* unwritable(std::string_view value, const DnsArray::ReadRules& rules, bool exact) {
    std::size_t at = DnsArray::firstUnwritable(value.data(), value.size(), rules);
    if (exact) {
        at = std::min(at, firstLineEnd(value));
    }
    return at == std::string_view::npos ? nullptr : unwritableReason(value, at);
}

// With --at: why `value` would not come back as itself from a list of a
// statement file, written as "{ value; }", or null (the statement reader's
// rule, asked of it).
const char* unwritableInList(std::string_view value);

// Why `value`, which unwritableInList refuses, is no element: its first byte
// that breaks a rule of the element's spelling, and the rule; `otherwise`
// when no one byte is to blame.
std::string whyNotAnElement(std::string_view value, const char* otherwise);

// Reads the command line into options; a usage error ends the command.
Options parseOptions(int argc, char** argv);

}  // namespace tool

#endif
