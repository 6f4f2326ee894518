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

}  // namespace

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
    files_.push_back(std::move(first));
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
        if (std::find(seen.begin(), seen.end(), id) != seen.end()) {
            continue;  // listed already, by another include
        }
        seen.push_back(id);
        File file;
        file.path = target;
        file.name = named(shownAs(include.file));
        file.held = readFile(target, file.name);
        file.parent = from;
        file.line = include.line;
        file.column = include.column;
        std::vector<FileId> chain = at.chain;  // `at` may move once the stack grows
        chain.push_back(id);
        std::vector<DnsArray::StatementInclude> more = includesOf(file.held);
        files_.push_back(std::move(file));
        stack.push_back(Visit{files_.size() - 1, std::move(more), 0, std::move(chain)});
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
            const DnsArray::Selection s =
                DnsArray::visitLists(text.data(), text.size(), path.data(), path.size(), &firstOne, &selects,
                                     DnsArray::StatementRules(), false);
            if (s.outcome == DnsArray::Selection::badPattern) {
                return {0};  // said there, as for a file alone
            }
            if (selects) {
                found.push_back(i);
            }
        }
        return found.empty() ? std::vector<std::size_t>{0} : found;
    }
    std::size_t other = kNone;  // the first file where the path names something but its list
    for (std::size_t i = 0; i < files_.size(); ++i) {
        DnsArray values;
        const std::string_view text = files_[i].text;
        const DnsArray::ListLookup at =
            values.readList(text.data(), text.size(), path.data(), path.size(), DnsArray::StatementRules());
        if (at.outcome == DnsArray::ListLookup::found) {
            found.push_back(i);
        } else if (at.outcome == DnsArray::ListLookup::badPath) {
            return {0};
        } else if (at.outcome != DnsArray::ListLookup::noList && other == kNone) {
            other = i;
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
