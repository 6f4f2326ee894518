// SPDX-License-Identifier: MIT
// In-place editing by the library's layout-keeping edit: the command reads
// each file, asks for the edit, and replaces the file with what it gives.
#include "InPlace.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "Diff.h"
#include "EditedFiles.h"
#include "Files.h"
#include "Input.h"
#include "Messages.h"
#include "Plan.h"

namespace tool {
namespace {

// The edits of the command line as the library takes them: the plan has
// already settled their order (an --add that a later --remove names is gone).
DnsArray::Edits editsOf(const Options& options, const Plan& plan) {
    DnsArray::Edits edits;
    edits.remove.assign(plan.removed.begin(), plan.removed.end());
    edits.add.assign(plan.appended.begin(), plan.appended.end());
    edits.unique = options.unique;
    edits.ignoreCase = options.ignoreCase;
    return edits;
}

// With --strict: the first finding of any kind, as the filter refuses it.
void refuseAnyFinding(const std::string& path, const std::string& text, const Options& options) {
    if (options.at != nullptr) {  // a statement file's findings come with its list
        DnsArray::StatementRules firstOnly;
        firstOnly.maxFindings = 1;  // the first is refused: keep no more of a hostile text's
        const std::vector<DnsArray::Finding> findings =
            DnsArray().readList(text, options.at, firstOnly).findings;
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
    const Plan plan(options);
    const DnsArray::Edits edits = editsOf(options, plan);
    const DnsArray::ReadRules rules = options.rules();
    EditedFiles files(options.files);  // locked until the end
    std::string diffs;                 // shown once every file is read and edited, as -i writes
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string path = named(files.path(i));
        const std::string& text = files.text(i);
        if (options.strict) {
            refuseAnyFinding(path, text, options);
        }
        DnsArray::EditResult result = options.at != nullptr ? DnsArray::editAt(text, options.at, edits)
                                                            : DnsArray::editList(text, rules, edits);
        if (result.outcome != DnsArray::EditResult::edited) {
            refused(path, result, options);
        }
        if (options.dryRun) {
            diffs += unifiedDiff(text, result.text, path, path);
        } else if (result.text != text) {
            files.replace(i, std::move(result.text));
        }
    }
    if (options.dryRun) {
        return showChange(diffs);
    }
    files.commit(options.suffix);
    return 0;
}

}  // namespace tool
