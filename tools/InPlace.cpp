// SPDX-License-Identifier: MIT
// In-place editing by the library's layout-keeping edit: the command reads
// each file, asks for the edit, and replaces the file with what it gives.
#include "InPlace.h"

#include <unistd.h>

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

// A note on standard error for each removal that matched no element of the
// lists `report` covers, naming the element nearest to it. Gives whether
// there was one.
bool noteMisses(const std::string& file, const DnsArray::EditReport& report) {
    std::string notes;
    for (std::size_t u = 0; u < report.unmatched.size(); ++u) {
        notes += "dnsarray: note: " + file + ": " + shown(report.unmatched[u]) + " is not in ";
        if (report.path.empty()) {
            notes += report.lists > 1 ? "any of the " + std::to_string(report.lists) + " lists named by --at"
                                      : std::string("the list");
        } else if (report.lists == 1) {
            notes += report.path;
        } else {
            notes += "any of the " + std::to_string(report.lists) + " lists of " + report.path;
        }
        if (!report.nearest[u].empty()) {
            notes += (report.lists > 1 ? "; one holds " : "; it holds ") + shown(report.nearest[u]);
        }
        notes += "\n";
    }
    (void)!::write(2, notes.data(), notes.size());
    return !report.unmatched.empty();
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
    bool unchanged = false;             // with --must-change: a file that a removal missed or kept
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = named(files.path(i));
        const std::string_view text = files.text(i);
        if (options.strict) {
            refuseAnyFinding(path, text, options);
        }
        // The changes alone: the file is written from its text as read, so
        // that the edit holds the file once, not beside a new copy.
        std::vector<DnsArray::EditSplice> splices;
        std::vector<DnsArray::EditReport> reports(1);
        DnsArray::EditResult result =
            options.at != nullptr
                ? DnsArray::editPaths(text.data(), text.size(), options.ats, edits,
                                      DnsArray::StatementRules(), &splices, &reports)
                : DnsArray::editListSplices(text.data(), text.size(), rules, edits, splices, reports.front());
        if (options.create && result.outcome == DnsArray::EditResult::noList) {
            // A created list comes as a new text: one change, the whole of it.
            result = DnsArray::editOrCreateAt(text.data(), text.size(), options.ats.front().data(),
                                              options.ats.front().size(), edits, DnsArray::StatementRules());
            if (result.outcome == DnsArray::EditResult::edited) {
                splices.assign(1, DnsArray::EditSplice{0, text.size(), std::move(result.text)});
            }
        }
        if (result.outcome != DnsArray::EditResult::edited) {
            refused(path, result, options);
        }
        // A removal that misses in one list of several is no news; in every
        // list named, it is.
        DnsArray::EditReport all = reports.front();
        for (std::size_t r = 1; r < reports.size(); ++r) {
            all.path.clear();
            all.lists += reports[r].lists;
            std::size_t kept = 0;
            for (std::size_t u = 0; u < all.unmatched.size(); ++u) {
                const auto& other = reports[r].unmatched;
                const auto at = std::find(other.begin(), other.end(), all.unmatched[u]);
                if (at != other.end()) {
                    const std::string& near =
                        reports[r].nearest[static_cast<std::size_t>(at - other.begin())];
                    all.nearest[kept] = all.nearest[u].empty() ? near : all.nearest[u];
                    all.unmatched[kept++] = all.unmatched[u];
                }
            }
            all.unmatched.resize(kept);
            all.nearest.resize(kept);
        }
        const bool missed = noteMisses(path, all);
        if (options.mustChange && (missed || changesNothing(text, splices))) {
            unchanged = true;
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
    if (unchanged) {
        return 1;  // nothing written: the run did not do what it said
    }
    if (options.dryRun) {
        return showChange(diffs);
    }
    files.commit(options.suffix);
    return 0;
}

}  // namespace tool
