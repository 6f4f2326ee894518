// SPDX-License-Identifier: MIT
// In-place editing by the library's layout-keeping edit: the command reads
// each file, asks for the edit, and replaces the file with what it gives.
#include "InPlace.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Diff.h"
#include "FileLibrary.h"
#include "IncludeTree.h"
#include "Input.h"
#include "Messages.h"
#include "Plan.h"
#include "StatementFile.h"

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
    if (!notes.empty()) {
        (void)!::write(2, notes.data(), notes.size());
    }
    return !report.unmatched.empty();
}

}  // namespace

int showChange(const std::string& diff) {
    writeAll(1, diff.data(), diff.size(), "standard output");
    return diff.empty() ? 0 : 1;
}

namespace {

// What the removals of all `reports` missed: a removal that matched in any
// list is no news; in every list named, it is. The path stays when every
// report is of one path.
DnsArray::EditReport merged(const std::vector<DnsArray::EditReport>& reports) {
    if (reports.empty()) {
        return DnsArray::EditReport();  // a created list: nothing was to be removed
    }
    DnsArray::EditReport all = reports.front();
    for (std::size_t r = 1; r < reports.size(); ++r) {
        if (reports[r].path != all.path) {
            all.path.clear();
        }
        all.lists += reports[r].lists;
        std::size_t kept = 0;
        for (std::size_t u = 0; u < all.unmatched.size(); ++u) {
            const auto& other = reports[r].unmatched;
            const auto at = std::find(other.begin(), other.end(), all.unmatched[u]);
            if (at != other.end()) {
                const std::string& near = reports[r].nearest[static_cast<std::size_t>(at - other.begin())];
                all.nearest[kept] = all.nearest[u].empty() ? near : all.nearest[u];
                all.unmatched[kept++] = all.unmatched[u];
            }
        }
        all.unmatched.resize(kept);
        all.nearest.resize(kept);
    }
    return all;
}

// A list that holds an include holds that file's elements too, which the
// edit would not see: a removal would miss them and an addition repeat
// them. Refused before anything is written.
void refuseIncludedElements(const IncludedFiles& tree, std::size_t i, const std::string& name,
                            std::string_view text, const std::vector<std::string>& paths) {
    bool any = false;
    for (std::size_t c = 1; c < tree.size(); ++c) {
        any = any || (tree.file(c).parent == i && tree.file(c).in_list != 0);
    }
    if (!any) {
        return;
    }
    struct Seen {
        const IncludedFiles& tree;
        std::size_t file;
        std::size_t included;
        DnsArray::StatementList list;
    } seen{tree, i, static_cast<std::size_t>(-1), {}};
    const auto visit = [](void* context, const DnsArray::StatementBlock& b) {
        Seen& s = *static_cast<Seen*>(context);
        s.included = s.tree.includedInList(s.file, b.list.path);
        s.list = b.list;
        return s.included == static_cast<std::size_t>(-1);
    };
    for (const std::string& at : paths) {
        DnsArray::visitBlocks(text.data(), text.size(), at.data(), at.size(), false, visit, &seen,
                              DnsArray::StatementRules());
        if (seen.included != static_cast<std::size_t>(-1)) {
            errno = EINVAL;
            fail(located(name, {seen.list.line, seen.list.column}) + ": the list `" + seen.list.path +
                 "` includes " + tree.file(seen.included).name +
                 ", whose elements an edit would not see; edit that file alone; nothing written");
        }
    }
}

// A list created in a block whose included file holds it already would
// stand twice where the server reads it: refused, the block and file named.
void refuseCreatedBesideInclude(const IncludedFiles& tree, std::size_t i, const std::string& name,
                                std::string_view text, const std::vector<std::string>& paths) {
    if (tree.size() < 2) {
        return;
    }
    for (const std::string& path : paths) {
        // The last word is the list's keyword; the words before it, its blocks.
        bool quoted = false;
        std::size_t cut = std::string::npos;
        for (std::size_t k = 0; k < path.size(); ++k) {
            if (path[k] == '\\' && quoted) {
                ++k;
            } else if (path[k] == '"') {
                quoted = !quoted;
            } else if (path[k] == ' ' && !quoted) {
                cut = k;
            }
        }
        if (cut == std::string::npos) {
            continue;
        }
        const std::string blocks = path.substr(0, cut);
        const std::string keyword = path.substr(cut + 1);
        struct Found {
            std::vector<DnsArray::StatementBlock> blocks;
        } found;
        const auto keep = [](void* context, const DnsArray::StatementBlock& b) {
            if (b.statements) {
                static_cast<Found*>(context)->blocks.push_back(b);
            }
            return true;
        };
        DnsArray::visitBlocks(text.data(), text.size(), blocks.data(), blocks.size(), true, keep, &found,
                              DnsArray::StatementRules());
        const dnsarray_included_file& here = tree.file(i);
        for (const DnsArray::StatementBlock& b : found.blocks) {
            DnsArray own;
            const std::string mine = b.list.path + " " + keyword;
            if (own.readList(text.data(), text.size(), mine.data(), mine.size(), DnsArray::StatementRules())
                    .outcome == DnsArray::ListLookup::found) {
                continue;  // edited where it stands, not created
            }
            for (std::size_t w = 0; w < here.standing_count; ++w) {
                const std::string within = here.standings[w];
                const std::string block = within.empty() ? b.list.path : within + " " + b.list.path;
                for (std::size_t c = 1; c < tree.size(); ++c) {
                    const dnsarray_included_file& f = tree.file(c);
                    for (std::size_t k = 0; k < f.standing_count; ++k) {
                        DnsArray theirs;
                        const std::string_view other = tree.text(c);
                        if (block == f.standings[k] &&
                            theirs.readList(other.data(), other.size(), keyword.data(), keyword.size(),
                                            DnsArray::StatementRules())
                                    .outcome == DnsArray::ListLookup::found) {
                            errno = EEXIST;
                            fail(located(name, {b.list.line, b.list.column}) + ": `" + block + "` includes " +
                                 f.name + ", which holds `" + keyword +
                                 "`: a list created here would stand twice; nothing written");
                        }
                    }
                }
            }
        }
    }
}

// One file's edit: the splices that make it, from its text as read.
struct Made {
    std::size_t file;
    std::vector<DnsArray::EditSplice> splices;
};

// The edit of one -f input's files (its own, and under --at those its
// includes reach, `count` of them from `first`): each path goes to the files
// that hold its lists. Gives each file's splices and the input's reports.
std::vector<Made> editInput(const Options& options, InPlaceFiles& files,
                            const std::vector<std::string>& names, const IncludedFiles* tree,
                            std::size_t first, const DnsArray::Edits& edits,
                            std::vector<DnsArray::EditReport>& reports) {
    const std::size_t count = tree != nullptr ? tree->size() : 1;
    std::vector<std::vector<std::string>> pathsOf(count);
    std::vector<std::vector<std::string>> givenOf(count);  // the --at each path of a file comes from
    // Each file edited by the paths of the whole as it reads them alone.
    const auto localOf = [&](const std::string& at, std::size_t i) {
        std::vector<std::string> local = i == 0 ? std::vector<std::string>{at} : tree->localPaths(at, i);
        return local.empty() ? std::vector<std::string>{at} : local;  // the usual error there
    };
    const auto add = [&](std::size_t i, const std::string& at, const std::vector<std::string>& local) {
        pathsOf[i].insert(pathsOf[i].end(), local.begin(), local.end());
        givenOf[i].insert(givenOf[i].end(), local.size(), at);
    };
    if (tree != nullptr && options.create && count > 1) {
        // Where a path creates lists is where its blocks are: each file is
        // asked, a pattern going to every file where it edits or creates a
        // list, a path to the first, and one that takes none to the file
        // that says why.
        for (const std::string& at : options.ats) {
            const std::vector<std::size_t> holding = tree->holding(at);
            std::vector<std::size_t> order = holding;
            for (std::size_t i = 0; i < count; ++i) {
                if (std::find(holding.begin(), holding.end(), i) == holding.end()) {
                    order.push_back(i);
                }
            }
            bool placed = false;
            for (const std::size_t i : order) {
                if (i != 0 && tree->localPaths(at, i).empty()) {
                    continue;  // nothing of it can stand in that file
                }
                // Each way into the file asked alone: those that edit or
                // create a list there.
                std::vector<std::string> local;
                const std::string_view text = files.text(first + i);
                for (const std::string& one : localOf(at, i)) {
                    std::vector<DnsArray::EditReport> probe;
                    const DnsArray::EditResult r = DnsArray::editOrCreatePaths(
                        text.data(), text.size(), {one}, edits, DnsArray::StatementRules(), nullptr, &probe);
                    if (r.outcome == DnsArray::EditResult::edited && !probe.empty() &&
                        probe.front().lists > 0) {
                        local.push_back(one);
                    }
                }
                if (!local.empty()) {
                    add(i, at, local);
                    placed = true;
                    if (!isPattern(at)) {
                        break;
                    }
                }
            }
            if (!placed) {
                add(holding.front(), at, localOf(at, holding.front()));
            }
        }
    } else if (tree != nullptr) {
        for (const std::string& at : options.ats) {
            for (const std::size_t i : tree->holding(at)) {
                add(i, at, localOf(at, i));
            }
        }
    }
    std::vector<Made> made;
    for (std::size_t i = 0; i < count; ++i) {
        if (tree != nullptr && pathsOf[i].empty()) {
            continue;  // holds none of the lists
        }
        const std::size_t f = first + i;
        const std::string& path = names[f];
        const std::string_view text = files.text(f);
        if (options.strict) {
            refuseAnyFinding(path, text, options);
        }
        if (tree != nullptr) {
            refuseIncludedElements(*tree, i, path, text, pathsOf[i]);
            if (options.create) {
                refuseCreatedBesideInclude(*tree, i, path, text, pathsOf[i]);
            }
        }
        // The changes alone: the file is written from its text as read, so
        // that the edit holds the file once, not beside a new copy.
        std::vector<DnsArray::EditSplice> splices;
        std::vector<DnsArray::EditReport> got(1);
        const DnsArray::EditResult result =
            tree == nullptr  ? DnsArray::editListSplices(text.data(), text.size(), options.rules(), edits,
                                                         splices, got.front())
            : options.create ? DnsArray::editOrCreatePaths(text.data(), text.size(), pathsOf[i], edits,
                                                           DnsArray::StatementRules(), &splices, &got)
                             : DnsArray::editPaths(text.data(), text.size(), pathsOf[i], edits,
                                                   DnsArray::StatementRules(), &splices, &got);
        const std::size_t at = f;
        if (result.outcome != DnsArray::EditResult::edited) {
            refused(path, result, options);
        }
        for (std::size_t r = 0; tree != nullptr && r < got.size() && r < givenOf[i].size(); ++r) {
            got[r].path = givenOf[i][r];  // as the user named it
        }
        reports.insert(reports.end(), got.begin(), got.end());
        made.push_back(Made{at, std::move(splices)});
    }
    return made;
}

}  // namespace

int editInPlace(const Options& options) {
    const DnsArray::Edits edits = editsOf(options);
    // A statement file's edit takes every file its includes reach, each
    // list edited in the file that holds it, all of them written or none.
    std::vector<std::unique_ptr<IncludedFiles>> trees;
    std::vector<IncludedFiles*> treeList;
    std::unique_ptr<InPlaceFiles> locked;
    if (options.at != nullptr) {
        for (const std::string& file : options.files) {
            trees.emplace_back(
                new IncludedFiles(file.c_str(), nullptr, 0, options.root, !options.noIncludes));
            sayIncludeNotes(*trees.back());
            treeList.push_back(trees.back().get());
        }
        locked.reset(new InPlaceFiles(treeList));  // locked until the end
    } else {
        locked.reset(new InPlaceFiles(options.files));
    }
    InPlaceFiles& files = *locked;
    // How messages and diffs name each file: an included one as the tree
    // shows it, under the root as written.
    std::vector<std::string> names;
    for (std::size_t input = 0; input < options.files.size(); ++input) {
        names.push_back(named(options.files[input]));
        for (std::size_t i = 1; options.at != nullptr && i < treeList[input]->size(); ++i) {
            names.push_back(treeList[input]->file(i).name);
        }
    }
    std::string diffs;       // shown once every file is read and edited, as -i writes
    bool unchanged = false;  // with --must-change: an input that a removal missed or kept
    std::size_t first = 0;
    for (std::size_t input = 0; input < options.files.size(); ++input) {
        const IncludedFiles* tree = options.at != nullptr ? treeList[input] : nullptr;
        std::vector<DnsArray::EditReport> reports;
        const std::size_t start = first;
        std::vector<Made> made = editInput(options, files, names, tree, start, edits, reports);
        first += tree != nullptr ? tree->size() : 1;
        // A miss is said in the file that holds the lists, when one does.
        std::size_t holder = made.empty() ? start : made.front().file;
        for (const Made& m : made) {
            holder = m.file == holder ? holder : start;
        }
        const bool missed = noteMisses(names[holder], merged(reports));
        bool changes = false;
        for (Made& m : made) {
            const std::string& path = names[m.file];
            const std::string_view text = files.text(m.file);
            if (changesNothing(text, m.splices)) {
                continue;
            }
            changes = true;
            if (options.dryRun) {
                diffs += unifiedDiff(text, madeOf(text, m.splices), path, path);
                continue;
            }
            // The text's unchanged stretches, each change's insert between,
            // made a batch at a time as they are written: all of them at
            // once would be two spans a list beside the splices.
            const DnsArray::EditSplice* const splices = m.splices.data();
            const std::size_t count = m.splices.size();
            std::size_t next = 0;  // the next splice
            std::size_t from = 0;  // the text kept after the last one
            bool inserts = false;  // whether splice `next`'s insert comes next, its kept text out
            bool done = false;
            auto fill = [&](dnsarray_span* batch, std::size_t room) {
                // Held in locals: a span stored through `batch` may alias them.
                std::size_t k = next;
                std::size_t kept = from;
                bool insert = inserts;
                std::size_t got = 0;
                for (; got < room && !done; ++got, insert = !insert) {
                    if (insert) {
                        batch[got] = {splices[k].insert.data(), splices[k].insert.size()};
                        kept = splices[k].at + splices[k].length;
                        ++k;
                    } else if (k < count) {
                        batch[got] = {text.data() + kept, splices[k].at - kept};
                    } else {
                        batch[got] = {text.data() + kept, text.size() - kept};
                        done = true;
                    }
                }
                next = k;
                from = kept;
                inserts = insert;
                return got;
            };
            files.replaceFrom(m.file, fill);
            std::vector<DnsArray::EditSplice>().swap(m.splices);  // written: the next file's room
        }
        if (options.mustChange && (missed || !changes)) {
            unchanged = true;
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
