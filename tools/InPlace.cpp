// SPDX-License-Identifier: MIT
// In-place editing by the library's layout-keeping edit: the command reads
// each file, asks for the edit, and replaces the file with what it gives.
#include "InPlace.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Diff.h"
#include "FileLibrary.h"
#include "Input.h"
#include "Messages.h"
#include "Plan.h"

namespace tool {
namespace {

// With --strict: the first finding of any kind, as the filter refuses it.
void refuseAnyFinding(const std::string& path, std::string_view text, const Options& options) {
    if (options.at != nullptr) {  // a statement file's findings come with its list
        DnsArray::StatementRules firstOnly;
        firstOnly.maxFindings = 1;  // the first is refused: keep no more of a hostile text's
        const std::vector<DnsArray::Finding> findings =
            DnsArray()
                .readList(text.data(), text.size(), options.at, std::strlen(options.at), firstOnly)
                .findings;
        if (!findings.empty()) {
            fail(findingLine(path, findings.front()));
        }
        return;
    }
    constexpr std::size_t kPiece = std::size_t{1} << 16;
    DnsArray::Reader reader(options.rules());
    std::vector<DnsArray::Finding> findings;
    for (std::size_t at = 0; at <= text.size() && findings.empty(); at += kPiece) {
        DnsArray values;  // a piece's values at a time
        if (at < text.size()) {
            reader.feed(values, text.data() + at, std::min(kPiece, text.size() - at), &findings);
        } else {
            reader.finish(values, &findings);
        }
    }
    if (!findings.empty()) {
        fail(findingLine(path, findings.front()));
    }
}

// Whether `splices` leave `text` as it is (a value removed and added back in
// its place): then the file is not replaced, and keeps its inode and times.
bool changesNothing(std::string_view text, const std::vector<DnsArray::EditSplice>& splices) {
    std::size_t from = 0;  // in the text
    std::size_t at = 0;    // in the new text, which is compared with the old as it goes
    const auto same = [&](const char* data, std::size_t size) {
        const bool fits = at + size <= text.size() && text.compare(at, size, data, size) == 0;
        at += size;
        return fits;
    };
    for (const DnsArray::EditSplice& splice : splices) {
        if (!same(text.data() + from, splice.at - from) ||
            !same(splice.insert.data(), splice.insert.size())) {
            return false;
        }
        from = splice.at + splice.length;
    }
    return same(text.data() + from, text.size() - from) && at == text.size();
}

// `text` with `splices` made, for a diff to show.
std::string madeOf(std::string_view text, const std::vector<DnsArray::EditSplice>& splices) {
    std::string made;
    std::size_t from = 0;
    for (const DnsArray::EditSplice& splice : splices) {
        made.append(text, from, splice.at - from);
        made += splice.insert;
        from = splice.at + splice.length;
    }
    return made.append(text, from, std::string::npos);
}

// Why the edit of `path` was refused, as one message line.
[[noreturn]] void refused(const std::string& path, const DnsArray::EditResult& result,
                          const Options& options) {
    using Outcome = DnsArray::EditResult::Outcome;
    const bool located = result.outcome == Outcome::misread || result.outcome == Outcome::noRoom;
    std::string message = path + (located ? ":" : ": ") + result.message;
    if (result.outcome == Outcome::misread && options.at == nullptr) {
        message += options.comments
                       ? ": name a list of a statement file with --at PATH (see --paths)"
                       : ": read comments with --comments, or name a list of a statement file with "
                         "--at PATH";
    }
    fail(message + "; nothing written");
}

}  // namespace

int showChange(const std::string& diff) {
    writeAll(1, diff.data(), diff.size(), "standard output");
    return diff.empty() ? 0 : 1;
}

int editInPlace(const Options& options) {
    const DnsArray::Edits edits = editsOf(options);
    const DnsArray::ReadRules rules = options.rules();
    InPlaceFiles files(options.files);  // locked until the end
    std::string diffs;                  // shown once every file is read and edited, as -i writes
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = named(files.path(i));
        const std::string_view text = files.text(i);
        if (options.strict) {
            refuseAnyFinding(path, text, options);
        }
        // The changes alone: the file is written from its text as read, so
        // that the edit holds the file once, not beside a new copy.
        std::vector<DnsArray::EditSplice> splices;
        const DnsArray::EditResult result =
            options.at != nullptr
                ? DnsArray::editAtSplices(text.data(), text.size(), options.at, std::strlen(options.at),
                                          edits, splices)
                : DnsArray::editListSplices(text.data(), text.size(), rules, edits, splices);
        if (result.outcome != DnsArray::EditResult::edited) {
            refused(path, result, options);
        }
        if (options.dryRun) {
            diffs += unifiedDiff(text, madeOf(text, splices), path, path);
        } else if (!changesNothing(text, splices)) {
            // The text's unchanged stretches, each change's insert between.
            std::vector<dnsarray_span> spans;
            spans.reserve(2 * splices.size() + 1);
            std::size_t from = 0;
            for (const DnsArray::EditSplice& splice : splices) {
                spans.push_back({text.data() + from, splice.at - from});
                spans.push_back({splice.insert.data(), splice.insert.size()});
                from = splice.at + splice.length;
            }
            spans.push_back({text.data() + from, text.size() - from});
            files.replace(i, spans);
        }
    }
    if (options.dryRun) {
        return showChange(diffs);
    }
    files.commit(options.suffix);
    return 0;
}

}  // namespace tool
