// SPDX-License-Identifier: MIT
#include "StatementFile.h"

#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "Messages.h"

namespace tool {
namespace {

// The line and column of text[offset], for a message.
Where whereIs(std::string_view text, std::size_t offset) {
    const auto begin = text.begin();
    const auto at = begin + static_cast<std::ptrdiff_t>(std::min(offset, text.size()));
    const std::size_t line = 1 + static_cast<std::size_t>(std::count(begin, at, '\n'));
    const std::size_t lineStart = offset == 0 ? 0 : text.rfind('\n', offset - 1) + 1;  // npos + 1 is 0
    return {line, offset - lineStart + 1};
}

}  // namespace

const char* unwritableInList(std::string_view value) {
    if (value.empty()) {
        return "it is empty";
    }
    DnsArray back;
    const std::string list = "x { " + std::string(value) + "; };";
    const DnsArray::ListLookup found = back.readList(list, "x");
    if (found.outcome != DnsArray::ListLookup::found || back.size() != 1 || back.front() != value) {
        return "it would not read back as itself from a list of a statement file";
    }
    return nullptr;
}

bool readStatementFile(const Options& options, const Source& source, Writer& writer) {
    const std::string name = source.name();
    const WholeInput input(source);
    const std::string_view text = input.text();
    if (options.output == Output::paths) {
        for (const DnsArray::StatementList& list : DnsArray::listPaths(text.data(), text.size())) {
            writer.line(located(name, {list.line, list.column}) + ": " + list.path + "\n");
        }
        return true;
    }
    DnsArray::StatementRules rules;
    if (options.strict && options.output != Output::check) {
        rules.maxFindings = 1;  // the first is refused: keep no more of a hostile text's
    }
    DnsArray values;
    const DnsArray::ListLookup at =
        values.readList(text.data(), text.size(), options.at, std::strlen(options.at), rules);
    for (const DnsArray::Finding& finding : at.findings) {
        if (options.output == Output::check) {
            writer.finding(name, finding);
        } else if (options.strict) {
            fail(findingLine(name, finding));
        }
    }
    if (at.outcome != DnsArray::ListLookup::found) {
        failInput(name + ": " + at.message);
    }
    std::size_t i = 0;
    for (const std::string& value : values) {
        const std::size_t offset = at.places[i++].begin;
        writer.take(value, [&] { return located(name, whereIs(text, offset)); });
        if (writer.done()) {
            return false;
        }
    }
    return true;
}

}  // namespace tool
