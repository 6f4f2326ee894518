// SPDX-License-Identifier: MIT
// The command line, read into options.
#ifndef DNSARRAY_TOOLS_OPTIONS_H
#define DNSARRAY_TOOLS_OPTIONS_H

#include <DnsArray.h>

#include <string>
#include <string_view>
#include <vector>

namespace tool {

enum class Output { text, list, count, contains, json, check };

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
    bool ignoreCase = false;
    bool fromList = false;
    bool nul = false;
    bool exact = false;
    bool comments = false;
    bool strict = false;
    bool inPlace = false;
    std::string suffix;
    const char* text = nullptr;  // null: read the files, or standard input
    std::vector<std::string> files;
    const char* outputFile = nullptr;

    DnsArray::ReadRules rules() const {
        DnsArray::ReadRules r;
        r.whiteSpace = exact ? DnsArray::WhiteSpace::spaces : DnsArray::WhiteSpace::ascii;
        r.comments = comments;
        return r;
    }
};

// Why `value` would not read back as itself from the written form, or null.
const char* unwritable(std::string_view value, bool exact);

// Reads the command line into options; a usage error ends the command.
Options parseOptions(int argc, char** argv);

}  // namespace tool

#endif
