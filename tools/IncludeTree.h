// SPDX-License-Identifier: MIT
// A statement file and the files its include statements reach: the one rule
// by which the command and Python follow them (include/dnsarray/files.h).
#ifndef DNSARRAY_TOOLS_INCLUDETREE_H
#define DNSARRAY_TOOLS_INCLUDETREE_H

#include <cctype>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace tool {

// Whether a path is a pattern: a bare word `*` or `**` outside quotes. Inline,
// so that the command asks the same question as the tree.
inline bool isPattern(std::string_view path) {
    bool quoted = false;
    for (std::size_t i = 0; i < path.size(); ++i) {
        const char c = path[i];
        if (c == '\\' && quoted && i + 1 < path.size()) {
            ++i;
        } else if (c == '"') {
            quoted = !quoted;
        } else if (!quoted && c == '*' && (i == 0 || std::isspace(static_cast<unsigned char>(path[i - 1])))) {
            const std::size_t end = i + (i + 1 < path.size() && path[i + 1] == '*' ? 2 : 1);
            if (end == path.size() || std::isspace(static_cast<unsigned char>(path[end]))) {
                return true;
            }
        }
    }
    return false;
}

class IncludeTree {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    struct File {
        std::string path;  // as opened; empty for standard input or a text
        std::string name;  // as messages show it
        std::string held;  // read here (the first file's text may be the caller's)
        std::string_view text;
        std::size_t parent = kNone;  // the file whose include names it
        std::size_t line = 0;        // of that include
        std::size_t column = 0;
        // The paths of the blocks its includes stand in, down the whole tree
        // ("" at the top), the first include's first: its lists' paths in
        // the configuration are each of these followed by their own. A file
        // included in two views stands in both.
        std::vector<std::string> standings;
        std::string within;   // the first of them
        bool inList = false;  // an include of it stands inside a list: its elements are that list's
    };
    struct Problem {
        int error;  // ENOENT (or what failed) for a file missing, ELOOP for a cycle, 0 outside the root
        std::size_t file;
        std::string message;
    };

    // Reads `path` (or takes text[0, length) as its content when `text` is
    // given; `path` may then be null, for standard input) and, when
    // `follow`, every file its includes reach, depth first, each once. Names
    // resolve against `root` (by default the first file's folder, or the
    // working folder without a path), as a name server resolves them against
    // its one working folder; a file outside it is not followed. A first file
    // that cannot be read, or a root that is no folder, fails.
    IncludeTree(const char* path, const char* text, std::size_t length, const char* root, bool follow);

    const std::vector<File>& files() const { return files_; }
    const std::vector<Problem>& problems() const { return problems_; }

    // The files that hold what `path` names: a pattern's, every file where it
    // selects a list; a path's, the one file where it selects its list. When
    // nothing anywhere is selected, the first file where the path names
    // something else (a block, several lists), else the first file, so that
    // reading or editing there gives the usual error. Fails (ENOTUNIQ) when
    // the lists of a path are in several files.
    std::vector<std::size_t> holding(std::string_view path) const;

    // The paths that select, in file `i` read alone, what `path` selects in
    // the whole configuration, file `i` read where its include stands: the
    // path less the words of its block (for a pattern, every way to match
    // them). None when it can select nothing there.
    // `standing` picks one of the file's standings; kNone takes them all,
    // each path once.
    std::vector<std::string> localPaths(std::string_view path, std::size_t i,
                                        std::size_t standing = kNone) const;

    // A file whose include stands inside the list `listPath` of file `i`
    // (or inside a list nested in it), else kNone.
    std::size_t includedInList(std::size_t i, std::string_view listPath) const;

    // File `i`'s text read here, for an edit to take over; then `now` is
    // where it stands.
    std::string& held(std::size_t i) { return files_[i].held; }
    bool readHere(std::size_t i) const { return files_[i].text.data() == files_[i].held.data(); }
    void movedTo(std::size_t i, std::string_view now) { files_[i].text = now; }

private:
    void stand();

    // An include followed, or one that names a file listed already.
    struct Edge {
        std::size_t parent;
        std::size_t child;
        std::string at;  // its block, in the parent's own paths
        bool inList;
    };
    std::vector<File> files_;
    std::vector<Edge> edges_;
    std::vector<Problem> problems_;
};

}  // namespace tool

#endif
