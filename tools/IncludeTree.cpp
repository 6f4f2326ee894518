// SPDX-License-Identifier: MIT
#include "IncludeTree.h"

#include <DnsArray.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <utility>

#include "../src/Located.h"
#include "EditedFiles.h"
#include "Failing.h"

namespace tool {
namespace {

// A file as the system knows it, whatever its name.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};

std::string realFolder(const std::string& folder) {
    char real[PATH_MAX];
    if (realpath(folder.c_str(), real) == nullptr) {
        fail(named(folder) + ": " + std::strerror(errno) +
             " (the folder that include statements resolve in)");
    }
    struct stat st;
    if (stat(real, &st) != 0 || !S_ISDIR(st.st_mode)) {
        errno = ENOTDIR;
        fail(named(folder) + ": not a folder, so include statements cannot resolve in it");
    }
    return real;
}

// The folder that holds `path` ("." for a bare name).
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

bool inside(const std::string& file, const std::string& root) {
    return root == "/" || (file.compare(0, root.size(), root) == 0 &&
                           (file.size() == root.size() || file[root.size()] == '/'));
}

// `path` (absolute) with its "." and ".." words and doubled slashes gone, as
// written: a name outside the root is told without looking it up, since it
// is not followed whether or not it exists.
std::string lexical(const std::string& path) {
    std::vector<std::string> words;
    std::size_t at = 0;
    while (at <= path.size()) {
        std::size_t end = path.find('/', at);
        if (end == std::string::npos) {
            end = path.size();
        }
        const std::string word = path.substr(at, end - at);
        if (word == "..") {
            if (!words.empty()) {
                words.pop_back();
            }
        } else if (!word.empty() && word != ".") {
            words.push_back(word);
        }
        at = end + 1;
    }
    std::string out;
    for (const std::string& word : words) {
        out += "/" + word;
    }
    return out.empty() ? "/" : out;
}

bool passBy(void*, const DnsArray::ListView&) { return true; }

// The first list selected ends the read: all that a holder needs.
bool firstOne(void* found, const DnsArray::ListView&) {
    *static_cast<bool*>(found) = true;
    return false;
}

// The includes of a text. A text that never spells the word has none, and
// is not parsed for them: most files of a tree include nothing.
std::vector<DnsArray::StatementInclude> includesOf(std::string_view text) {
    if (text.find("include") == std::string_view::npos) {
        return {};
    }
    // Visited, not selected: the lists pass and none is kept; unnumbered,
    // in one read.
    return DnsArray::visitLists(text.data(), text.size(), nullptr, 0, &passBy, nullptr,
                                DnsArray::StatementRules(), false)
        .includes;
}

// A word of a path as written, and what it stands for: the path syntax's
// words (include/dnsarray/statements.h), told apart as the library tells
// them, so that a path less some words is written back as it was given.
struct Word {
    enum Kind { literal, one, any, nested, index } kind;
    std::string_view written;
    std::string value;  // a literal's bytes, quotes and escapes resolved; a nested word's N
};

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::vector<Word> wordsOf(std::string_view path) {
    std::vector<Word> words;
    std::size_t i = 0;
    while (true) {
        while (i < path.size() && isSpace(path[i])) {
            ++i;
        }
        if (i == path.size()) {
            return words;
        }
        const std::size_t start = i;
        Word w{Word::literal, {}, {}};
        if (path[i] == '"') {
            for (++i; i < path.size() && path[i] != '"'; ++i) {
                if (path[i] == '\\' && i + 1 < path.size()) {
                    ++i;
                }
                w.value += path[i];
            }
            i = std::min(i + 1, path.size());
        } else {
            while (i < path.size() && !isSpace(path[i]) && path[i] != '"') {
                ++i;
            }
            w.value.assign(path.data() + start, i - start);
            const std::string& v = w.value;
            w.kind = v == "*"                                              ? Word::one
                     : v == "**"                                           ? Word::any
                     : v[0] == '#'                                         ? Word::index
                     : v.size() > 2 && v.front() == '{' && v.back() == '}' ? Word::nested
                                                                           : Word::literal;
        }
        w.written = path.substr(start, i - start);
        words.push_back(std::move(w));
    }
}

// Whether a word of a block's path is the pattern's word `p`: DNS names (the
// word after `zone` or `view`) compare without ASCII case, as the reader
// compares them.
bool sameWord(const Word& p, const Word& block, bool name) {
    if (block.kind == Word::nested) {
        return p.kind == Word::nested && p.value == block.value;
    }
    if (p.kind != Word::literal || p.value.size() != block.value.size()) {
        return false;
    }
    for (std::size_t k = 0; k < p.value.size(); ++k) {
        char a = p.value[k];
        char b = block.value[k];
        if (name) {
            a = (a >= 'A' && a <= 'Z') ? static_cast<char>(a - 'A' + 'a') : a;
            b = (b >= 'A' && b <= 'Z') ? static_cast<char>(b - 'A' + 'a') : b;
        }
        if (a != b) {
            return false;
        }
    }
    return true;
}

bool isName(const std::vector<Word>& block, std::size_t j) {
    return j > 0 && block[j - 1].kind == Word::literal &&
           (block[j - 1].value == "zone" || block[j - 1].value == "view");
}

std::string joined(const std::vector<Word>& words, std::size_t from) {
    std::string out;
    for (std::size_t k = from; k < words.size(); ++k) {
        out.append(out.empty() ? "" : " ").append(words[k].written);
    }
    return out;
}

// The offsets of a list's `#N` gone: a path's list stands in its block's
// text whichever of its name's lists it is.
std::string_view withoutIndex(std::string_view path) {
    const std::size_t hash = path.rfind(" #");
    return hash != std::string_view::npos &&
                   path.find_first_not_of("0123456789", hash + 2) == std::string_view::npos
               ? path.substr(0, hash)
               : path;
}

// The paths that select, in a file read alone, what `path` selects in the
// whole when the file stands in the block `within`.
std::vector<std::string> derivative(std::string_view path, const std::string& within) {
    if (within.empty()) {
        return {std::string(path)};
    }
    const std::vector<Word> words = wordsOf(path);
    const std::vector<Word> block = wordsOf(within);
    if (!isPattern(path)) {
        // A path names its list by its words in order, some left out: the
        // block takes as many of them as it holds, the file the rest.
        std::size_t at = 0;
        for (std::size_t j = 0; j < block.size() && at < words.size(); ++j) {
            if (sameWord(words[at], block[j], isName(block, j))) {
                ++at;
            }
        }
        if (at == words.size() || words[at].kind == Word::index) {
            return {};  // the block itself, or a block on the way to it
        }
        return {joined(words, at)};
    }
    // Every position the pattern may stand at after the block's words.
    std::vector<bool> at(words.size() + 1, false);
    const auto close = [&words](std::vector<bool>& set) {
        for (std::size_t k = 0; k < words.size(); ++k) {
            if (set[k] && words[k].kind == Word::any) {
                set[k + 1] = true;
            }
        }
    };
    at[0] = true;
    close(at);
    for (std::size_t j = 0; j < block.size(); ++j) {
        std::vector<bool> next(words.size() + 1, false);
        for (std::size_t k = 0; k < words.size(); ++k) {
            if (!at[k]) {
                continue;
            }
            if (words[k].kind == Word::any) {
                next[k] = true;
            } else if (words[k].kind == Word::one || sameWord(words[k], block[j], isName(block, j))) {
                next[k + 1] = true;
            }
        }
        close(next);
        at.swap(next);
    }
    std::vector<std::string> out;
    for (std::size_t k = 0; k < words.size(); ++k) {
        // What a `**` selects from here, the words after it select too.
        if (at[k] && !(k > 0 && at[k - 1] && words[k - 1].kind == Word::any)) {
            out.push_back(joined(words, k));
        }
    }
    return out;
}

}  // namespace

std::vector<std::string> IncludeTree::localPaths(std::string_view path, std::size_t i,
                                                 std::size_t standing) const {
    const File& file = files_[i];
    if (file.inList) {
        return {};  // its elements are a list's: it holds no list of its own
    }
    if (standing != kNone) {
        return derivative(path, file.standings[standing]);
    }
    std::vector<std::string> all;
    for (const std::string& within : file.standings) {
        for (std::string& local : derivative(path, within)) {
            if (std::find(all.begin(), all.end(), local) == all.end()) {
                all.push_back(std::move(local));
            }
        }
    }
    if (!isPattern(path)) {
        // The standing whose block takes most of a path's words first: the
        // words left out are the fewest there.
        std::stable_sort(all.begin(), all.end(), [](const std::string& a, const std::string& b) {
            return wordsOf(a).size() < wordsOf(b).size();
        });
        // A path names one list: the first way that names one is the path
        // here, so that a read or an edit of it takes that one.
        for (std::size_t k = 0; all.size() > 1 && k < all.size(); ++k) {
            DnsArray values;
            const DnsArray::ListLookup at = values.readList(file.text.data(), file.text.size(), all[k].data(),
                                                            all[k].size(), DnsArray::StatementRules());
            if (at.outcome == DnsArray::ListLookup::found) {
                return {all[k]};
            }
        }
        all.resize(std::min<std::size_t>(all.size(), 1));
        return all;
    }
    if (all.size() > 1) {
        // The ways that select no list here are dropped, so that an edit
        // is not refused for a pattern that selects nothing (unless none
        // selects: a list may be created).
        std::vector<std::string> selecting;
        for (const std::string& local : all) {
            bool selects = false;
            DnsArray::visitLists(file.text.data(), file.text.size(), local.data(), local.size(), &firstOne,
                                 &selects, DnsArray::StatementRules(), false);
            if (selects) {
                selecting.push_back(local);
            }
        }
        if (!selecting.empty()) {
            all.swap(selecting);
        }
    }
    return all;
}

std::size_t IncludeTree::includedInList(std::size_t i, std::string_view listPath) const {
    const std::string_view list = withoutIndex(listPath);
    for (const Edge& e : edges_) {
        if (e.parent == i && e.inList && e.at.compare(0, list.size(), list) == 0 &&
            (e.at.size() == list.size() || e.at[list.size()] == ' ')) {
            return e.child;
        }
    }
    return kNone;
}

IncludeTree::IncludeTree(const char* path, const char* text, std::size_t length, const char* root,
                         bool follow) {
    File first;
    if (path != nullptr) {
        first.path = path;
    }
    first.name = path != nullptr ? named(path) : "-";
    if (text != nullptr) {
        first.text = std::string_view(text, length);
    } else {
        first.held = readFile(first.path, first.name);
    }
    std::vector<FileId> seen;  // every file listed, each listed once
    struct stat st;
    if (path != nullptr && stat(path, &st) == 0) {
        seen.push_back({st.st_dev, st.st_ino});
    }
    const std::string top = root != nullptr ? realFolder(root) : realFolder(folderOf(path ? path : "./."));
    // Names are shown under the root as the user wrote it, so that a file
    // named relative to the working folder has includes named so too.
    std::string given = root != nullptr ? std::string(root) : folderOf(path ? path : "./.");
    while (given.size() > 1 && given.back() == '/') {
        given.pop_back();
    }
    const auto shownAs = [&given](const std::string& file) {
        return !file.empty() && file[0] == '/' ? file
               : given == "."                  ? file
               : given == "/"                  ? "/" + file
                                               : given + "/" + file;
    };
    first.standings.assign(1, std::string());
    files_.push_back(std::move(first));
    std::vector<FileId> ids(1,
                            FileId{static_cast<dev_t>(-1), static_cast<ino_t>(-1)});  // of each file listed
    if (!seen.empty()) {
        ids.front() = seen.front();
    }
    // Whether the block `within` of file `from` is a list: an include
    // inside a list gives it elements, not statements.
    const auto listHolds = [&](std::size_t from, const std::string& within) {
        if (within.empty()) {
            return false;
        }
        const std::string_view parent =
            from == 0 && text != nullptr ? files_.front().text : std::string_view(files_[from].held);
        DnsArray values;
        const DnsArray::ListLookup list = values.readList(parent.data(), parent.size(), within.data(),
                                                          within.size(), DnsArray::StatementRules());
        return list.outcome == DnsArray::ListLookup::found ||
               list.outcome == DnsArray::ListLookup::severalLists;
    };
    // Each text a view of its file's own string once the list stops
    // growing, since a string moved with the list may move its bytes.
    const struct Views {
        std::vector<File>& files;
        bool given;
        ~Views() {
            for (std::size_t i = given ? 1 : 0; i < files.size(); ++i) {
                files[i].text = files[i].held;
            }
        }
    } views{files_, text != nullptr};
    if (!follow) {
        return;
    }
    // Depth first on an explicit stack, so that a long chain costs no call
    // stack: each file's chain is the files on the way to it, which a cycle
    // leads back to.
    struct Visit {
        std::size_t file;
        std::vector<DnsArray::StatementInclude> includes;
        std::size_t next;
        std::vector<FileId> chain;
    };
    std::vector<Visit> stack;
    stack.push_back(
        Visit{0, includesOf(text != nullptr ? files_.front().text : files_.front().held), 0, seen});
    while (!stack.empty()) {
        Visit& at = stack.back();
        if (at.next == at.includes.size()) {
            stack.pop_back();
            continue;
        }
        const DnsArray::StatementInclude include = at.includes[at.next++];
        const std::size_t from = at.file;
        const std::string where = files_[from].name + ":" +
                                  dnsarray_internal::lineColumn(include.line, include.column) + ": include " +
                                  shown(include.file);
        const std::string target = !include.file.empty() && include.file[0] == '/' ? include.file
                                   : top == "/"                                    ? "/" + include.file
                                                                                   : top + "/" + include.file;
        const std::string written = lexical(target);
        if (!inside(written, top)) {
            problems_.push_back(
                {0, from, where + ": " + named(written) + " is outside " + named(top) + ", not followed"});
            continue;
        }
        char real[PATH_MAX];
        if (realpath(target.c_str(), real) == nullptr || stat(real, &st) != 0) {
            const int error = errno;
            problems_.push_back({error, from,
                                 where + ": " + std::strerror(error) + " (resolved as " +
                                     named(shownAs(include.file)) + ")"});
            continue;
        }
        const std::string resolved = real;
        if (!inside(resolved, top)) {
            problems_.push_back(
                {0, from, where + ": " + named(resolved) + " is outside " + named(top) + ", not followed"});
            continue;
        }
        const FileId id{st.st_dev, st.st_ino};
        if (std::find(at.chain.begin(), at.chain.end(), id) != at.chain.end()) {
            problems_.push_back({ELOOP, from,
                                 where + ": " + named(shownAs(include.file)) +
                                     " leads back to a file that includes it: a cycle"});
            continue;
        }
        const auto known = std::find(ids.begin(), ids.end(), id);
        if (known != ids.end()) {
            // Listed already, by another include: read once, it stands here too.
            edges_.push_back({from, static_cast<std::size_t>(known - ids.begin()), include.within,
                              listHolds(from, include.within)});
            continue;
        }
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            continue;  // the first file, named again
        }
        seen.push_back(id);
        ids.push_back(id);
        File file;
        file.path = target;
        file.name = named(shownAs(include.file));
        file.held = readFile(target, file.name);
        file.parent = from;
        file.line = include.line;
        file.column = include.column;
        edges_.push_back({from, files_.size(), include.within, listHolds(from, include.within)});
        std::vector<FileId> chain = at.chain;  // `at` may move once the stack grows
        chain.push_back(id);
        std::vector<DnsArray::StatementInclude> more = includesOf(file.held);
        files_.push_back(std::move(file));
        stack.push_back(Visit{files_.size() - 1, std::move(more), 0, std::move(chain)});
    }
    stand();
}

void IncludeTree::stand() {
    // Each file stands where each standing of each file that includes it
    // has its include; the includes form no cycle, so a pass a level settles.
    constexpr std::size_t kMostStandings = 256;
    bool grew = true;
    for (std::size_t pass = 0; grew && pass <= files_.size(); ++pass) {
        grew = false;
        for (const Edge& e : edges_) {
            for (std::size_t k = 0; k < files_[e.parent].standings.size(); ++k) {
                std::string within = files_[e.parent].standings[k];
                if (!e.at.empty()) {
                    within.append(within.empty() ? "" : " ").append(e.at);
                }
                std::vector<std::string>& mine = files_[e.child].standings;
                if (std::find(mine.begin(), mine.end(), within) != mine.end()) {
                    continue;
                }
                if (mine.size() == kMostStandings) {
                    errno = E2BIG;
                    fail(files_[e.child].name + " is included in more than " +
                         std::to_string(kMostStandings) + " places of the configuration: too many to follow");
                }
                mine.push_back(std::move(within));
                grew = true;
            }
        }
    }
    for (const Edge& e : edges_) {
        files_[e.child].inList = files_[e.child].inList || e.inList;
    }
    for (File& f : files_) {
        f.within = f.standings.empty() ? std::string() : f.standings.front();
    }
}

std::vector<std::size_t> IncludeTree::holding(std::string_view path) const {
    std::vector<std::size_t> found;
    if (files_.size() == 1) {
        return {0};
    }
    if (isPattern(path)) {
        for (std::size_t i = 0; i < files_.size(); ++i) {
            const std::string_view text = files_[i].text;
            bool selects = false;
            for (const std::string& local : localPaths(path, i)) {
                const DnsArray::Selection s =
                    DnsArray::visitLists(text.data(), text.size(), local.data(), local.size(), &firstOne,
                                         &selects, DnsArray::StatementRules(), false);
                if (s.outcome == DnsArray::Selection::badPattern) {
                    return {0};  // said there, as for a file alone
                }
                if (selects) {
                    found.push_back(i);
                    break;
                }
            }
        }
        return found.empty() ? std::vector<std::size_t>{0} : found;
    }
    std::size_t other = kNone;  // the first file where the path names something but its list
    for (std::size_t i = 0; i < files_.size(); ++i) {
        const std::vector<std::string> local = localPaths(path, i);
        if (local.empty()) {
            continue;
        }
        const std::string_view text = files_[i].text;
        bool here = false;
        for (const std::string& one : local) {
            DnsArray values;
            const DnsArray::ListLookup at =
                values.readList(text.data(), text.size(), one.data(), one.size(), DnsArray::StatementRules());
            if (at.outcome == DnsArray::ListLookup::found) {
                here = true;
                break;
            }
            if (at.outcome == DnsArray::ListLookup::badPath) {
                return {0};
            }
            if (at.outcome != DnsArray::ListLookup::noList && other == kNone) {
                other = i;
            }
        }
        if (here) {
            found.push_back(i);
        }
    }
    if (found.size() > 1) {
        std::string where;
        for (const std::size_t i : found) {
            where += (where.empty() ? "" : i == found.back() ? " and " : ", ") + files_[i].name;
        }
        errno = ENOTUNIQ;
        fail("`" + std::string(path) + "` names a list in " + std::to_string(found.size()) +
             " files of the include tree: " + where + "; name one of them alone, following no include");
    }
    return !found.empty() ? found : std::vector<std::size_t>{other != kNone ? other : 0};
}

}  // namespace tool
