// SPDX-License-Identifier: MIT
// The file library's C interface (include/dnsarray/files.h) over its engine:
// a step's failure comes here as a Refusal and leaves as -errno and a message.
#include <dnsarray/files.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "EditedFiles.h"
#include "Failing.h"
#include "IncludeTree.h"

namespace tool {
namespace {

// What fail throws and guarded catches: a positive errno value and the text for the caller's
// message.
struct Refusal {
    int error;
    std::string message;
};

}  // namespace

// errno is read before anything here can change it. A caller with no failed system call behind it
// sets errno first, as dnsarray_includes_edit does with EAGAIN. Zero becomes EPERM, since guarded
// returns the negated value and 0 would read as success.
[[noreturn]] void fail(const std::string& message) {
    const int error = errno;
    throw Refusal{error > 0 ? error : EPERM, message};
}

}  // namespace tool

struct dnsarray_edited_files {
    tool::EditedFiles files;
    explicit dnsarray_edited_files(const std::vector<std::string>& paths) : files(paths) {}
};

// The records in files and problems hold pointers to strings and arrays, not copies, so they are
// good only while what they point into stands. tree is declared first because the arrays are built
// from it.
struct dnsarray_include_tree {
    tool::IncludeTree tree;
    std::vector<dnsarray_included_file> files;
    std::vector<dnsarray_include_problem> problems;
    std::vector<std::vector<const char*>> standings;  // each file's, as C strings

    dnsarray_include_tree(const char* path, const char* text, std::size_t length, const char* root,
                          bool follow)
        : tree(path, text, length, root, follow) {
        // All of standings is filled before files, whose records point into its inner arrays; a
        // later push_back to one of those could move it. Below, files.size() is the index of the
        // record being made.
        for (const tool::IncludeTree::File& f : tree.files()) {
            standings.emplace_back();
            for (const std::string& within : f.standings) {
                standings.back().push_back(within.c_str());
            }
        }
        for (const tool::IncludeTree::File& f : tree.files()) {
            const std::vector<const char*>& mine = standings[files.size()];
            files.push_back({f.path.c_str(), f.name.c_str(), f.text.data(), f.text.size(), f.parent, f.line,
                             f.column, f.within.c_str(), f.inList ? 1 : 0, mine.data(), mine.size()});
        }
        for (const tool::IncludeTree::Problem& p : tree.problems()) {
            problems.push_back({p.error, p.file, p.message.c_str()});
        }
    }
};

struct dnsarray_output_file {
    tool::OutputFile file;
    explicit dnsarray_output_file(const std::string& path) : file(path) {}
};

namespace {

// Copied with malloc so that a C caller can release it with free; size() + 1 takes in the
// terminating zero. When malloc fails the message is null and the error code alone tells.
void say(char** message, const std::string& text) {
    if (message == nullptr) {
        return;
    }
    *message = static_cast<char*>(std::malloc(text.size() + 1));
    if (*message != nullptr) {
        std::memcpy(*message, text.data(), text.size() + 1);
    }
}

// Runs `step`, giving 0 or -errno with its message; nothing leaves but that.
template <typename Step>
int guarded(char** message, const Step& step) {
    // Cleared first, so that success leaves a null message and not the caller's old pointer.
    if (message != nullptr) {
        *message = nullptr;
    }
    try {
        step();
        return 0;
    } catch (const tool::Refusal& refusal) {
        say(message, refusal.message);
        return -refusal.error;
    } catch (const std::bad_alloc&) {
        say(message, "out of memory");
        return -ENOMEM;
    } catch (...) {
        say(message, "an unexpected error");
        return -EIO;
    }
}

int invalid(char** message, const char* why) {
    if (message != nullptr) {
        *message = nullptr;
        say(message, why);
    }
    return -EINVAL;
}

}  // namespace

int dnsarray_files_open(const char* const* paths, size_t count, dnsarray_edited_files** files,
                        char** message) {
    if (files == nullptr || (paths == nullptr && count != 0)) {
        return invalid(message, "no files given");
    }
    *files = nullptr;
    // Checked up front, as building a std::string from a null pointer is undefined.
    for (std::size_t i = 0; i < count; ++i) {
        if (paths[i] == nullptr) {
            return invalid(message, "a file name is NULL");
        }
    }
    return guarded(
        message, [&] { *files = new dnsarray_edited_files(std::vector<std::string>(paths, paths + count)); });
}

int dnsarray_files_text(dnsarray_edited_files* files, size_t i, const char** text, size_t* length,
                        char** message) {
    if (files == nullptr || text == nullptr || length == nullptr || i >= files->files.size()) {
        return invalid(message, "no such file of the edit");
    }
    return guarded(message, [&] {
        // The caller receives a pointer into this string, not a copy to free.
        const std::string& content = files->files.text(i);
        *text = content.data();
        *length = content.size();
    });
}

int dnsarray_files_replace(dnsarray_edited_files* files, size_t i, const dnsarray_span* spans, size_t count,
                           char** message) {
    if (files == nullptr || i >= files->files.size() || (spans == nullptr && count != 0)) {
        return invalid(message, "no such file of the edit");
    }
    // All spans are checked before replace sees the first, so a bad one leaves the edit as it was.
    // A null pointer is accepted with length 0, as an empty span.
    for (std::size_t k = 0; k < count; ++k) {
        if ((spans[k].data == nullptr && spans[k].length != 0) || spans[k].length > PTRDIFF_MAX) {
            return invalid(message, "a span of no bytes, or longer than any object");
        }
    }
    return guarded(message, [&] { files->files.replace(i, spans, count); });
}

int dnsarray_files_replace_from(dnsarray_edited_files* files, size_t i, dnsarray_span_source next,
                                void* context, char** message) {
    if (files == nullptr || i >= files->files.size() || next == nullptr) {
        return invalid(message, "no such file of the edit, or no spans");
    }
    bool bad = false;  // a span no write could take: said as a null argument is
    const int rc = guarded(message, [&] {
        // Each batch from the caller's function is checked before it goes on to replace. A count
        // above room is passed on with no span read, since the batch has only room entries.
        files->files.replace(i, [&](dnsarray_span* spans, std::size_t room) {
            const std::size_t got = next(context, spans, room);
            for (std::size_t k = 0; got <= room && k < got; ++k) {
                if ((spans[k].data == nullptr && spans[k].length != 0) || spans[k].length > PTRDIFF_MAX) {
                    bad = true;
                    return DNSARRAY_SPANS_FAILED;
                }
            }
            return got;
        });
    });
    // The step can only report that its source gave up, so bad carries the real reason out, and
    // the result becomes -EINVAL whatever guarded returned.
    if (!bad) {
        return rc;
    }
    if (message != nullptr) {
        std::free(*message);  // the give-up's, said again as what it was
    }
    return invalid(message, "a span of no bytes, or longer than any object; nothing written");
}

int dnsarray_files_commit(dnsarray_edited_files* files, const char* suffix, char** message) {
    if (files == nullptr) {
        return invalid(message, "no files");
    }
    return guarded(message, [&] { files->files.commit(suffix != nullptr ? suffix : ""); });
}

// Deleting null does nothing, so the null that a failed open leaves may be passed here.
void dnsarray_files_close(dnsarray_edited_files* files) { delete files; }

int dnsarray_includes_open(const char* path, const char* text, size_t length, const char* root,
                           unsigned flags, dnsarray_include_tree** tree, char** message) {
    if (tree == nullptr || (path == nullptr && text == nullptr)) {
        return invalid(message, "no file given");
    }
    *tree = nullptr;
    if (length > PTRDIFF_MAX) {
        return invalid(message, "a text longer than any object");
    }
    return guarded(message, [&] {
        *tree = new dnsarray_include_tree(path, text, length, root, (flags & DNSARRAY_INCLUDES_FOLLOW) != 0);
    });
}

int dnsarray_includes_files(const dnsarray_include_tree* tree, const dnsarray_included_file** files,
                            size_t* count) {
    // The arrays were built with the tree, so nothing here can throw and guarded is not needed.
    // The caller borrows them and must not use them after closing the tree.
    if (tree == nullptr || files == nullptr || count == nullptr) {
        return -EINVAL;
    }
    *files = tree->files.data();
    *count = tree->files.size();
    return 0;
}

int dnsarray_includes_problems(const dnsarray_include_tree* tree, const dnsarray_include_problem** problems,
                               size_t* count) {
    if (tree == nullptr || problems == nullptr || count == nullptr) {
        return -EINVAL;
    }
    *problems = tree->problems.data();
    *count = tree->problems.size();
    return 0;
}

int dnsarray_includes_holding(const dnsarray_include_tree* tree, const char* path, size_t length,
                              size_t* holders, size_t* count, char** message) {
    if (tree == nullptr || path == nullptr || holders == nullptr || count == nullptr) {
        return invalid(message, "no tree or path given");
    }
    *count = 0;
    // holders comes without a size, so the caller must give room for every index found. count is
    // set after the copy and stays 0 on failure.
    return guarded(message, [&] {
        const std::vector<std::size_t> found = tree->tree.holding(std::string_view(path, length));
        std::copy(found.begin(), found.end(), holders);
        *count = found.size();
    });
}

int dnsarray_includes_paths(const dnsarray_include_tree* tree, const char* path, size_t length, size_t file,
                            size_t standing, char** paths, size_t* count, char** message) {
    // standing is either an index valid for that file or -1 as a size_t, which skips the range
    // test and goes on to localPaths unchanged. file is checked before it is used as an index.
    if (tree == nullptr || path == nullptr || paths == nullptr || count == nullptr ||
        file >= tree->files.size() ||
        (standing != static_cast<size_t>(-1) && standing >= tree->files[file].standing_count)) {
        return invalid(message, "no tree, path or file given");
    }
    *paths = nullptr;
    *count = 0;
    return guarded(message, [&] {
        std::string all;
        const std::vector<std::string> local =
            tree->tree.localPaths(std::string_view(path, length), file, standing);
        // The paths are packed end to end, each closed by a zero byte: a and bc become the 5 bytes
        // a, 0, b, c, 0 with a count of 2. One free releases them all.
        for (const std::string& p : local) {
            all.append(p).append(1, '\0');
        }
        // The extra byte keeps the size above zero: malloc(0) may return null, and an empty result
        // would then pass for lack of memory.
        char* out = static_cast<char*>(std::malloc(all.size() + 1));
        if (out == nullptr) {
            throw std::bad_alloc();
        }
        std::memcpy(out, all.data(), all.size());
        *paths = out;
        *count = local.size();
    });
}

int dnsarray_includes_in_list(const dnsarray_include_tree* tree, size_t file, const char* path, size_t length,
                              size_t* included) {
    if (tree == nullptr || path == nullptr || included == nullptr || file >= tree->files.size()) {
        return -EINVAL;
    }
    *included = tree->tree.includedInList(file, std::string_view(path, length));
    return 0;
}

int dnsarray_includes_edit(dnsarray_include_tree* const* trees, size_t count, dnsarray_edited_files** files,
                           char** message) {
    if (files == nullptr || (trees == nullptr && count != 0)) {
        return invalid(message, "no tree given");
    }
    *files = nullptr;
    // Pairs each file with its tree and its index there. The position in all is also the file's
    // index in the new edit: with trees of 3 and 2 files, edit index 3 is file 0 of the second
    // tree.
    std::vector<std::pair<dnsarray_include_tree*, std::size_t>> all;
    for (std::size_t t = 0; t < count; ++t) {
        if (trees[t] == nullptr) {
            return invalid(message, "a tree is NULL");
        }
        if (trees[t]->files.front().path[0] == '\0') {
            return invalid(message, "standard input cannot be edited in place");
        }
        // A problem with error 0 does not stop the edit; the first other one does, and its code
        // becomes the result. Every tree passes this before the edit is built.
        for (const dnsarray_include_problem& p : trees[t]->problems) {
            if (p.error != 0) {
                say(message, std::string(p.message) + "; nothing written");
                return -p.error;
            }
        }
        for (std::size_t i = 0; i < trees[t]->files.size(); ++i) {
            all.emplace_back(trees[t], i);
        }
    }
    return guarded(message, [&] {
        std::vector<std::string> paths;
        for (const auto& f : all) {
            paths.push_back(f.first->files[f.second].path);
        }
        // Owned here until the last check passes: a file found changed throws, and the edit is
        // then deleted while *files stays null.
        std::unique_ptr<dnsarray_edited_files> edit(new dnsarray_edited_files(paths));
        for (std::size_t i = 0; i < all.size(); ++i) {
            dnsarray_include_tree& tree = *all[i].first;
            const std::size_t k = all[i].second;
            bool same;
            if (tree.tree.readHere(k)) {
                // The edit takes the tree's bytes over: a file is held once.
                same = edit->files.adopt(i, tree.tree.held(k));
                // The tree and its C record are both pointed at the edit's string, since the
                // tree's own bytes were handed over. The record's text is then good only while the
                // edit keeps that string.
                const std::string& now = edit->files.text(i);
                tree.tree.movedTo(k, now);
                tree.files[k].text = now.data();
            } else {
                const std::string& now = edit->files.text(i);
                // Sizes are compared first, so that memcmp stays within both texts.
                same = now.size() == tree.files[k].length &&
                       std::memcmp(now.data(), tree.files[k].text, now.size()) == 0;
            }
            if (!same) {
                // fail turns this into the result, -EAGAIN, by which a caller can tell a changed
                // file from other refusals.
                errno = EAGAIN;
                tool::fail(std::string(tree.files[k].name) +
                           ": changed since its include statements were read; nothing written, try again");
            }
        }
        *files = edit.release();
    });
}

void dnsarray_includes_close(dnsarray_include_tree* tree) { delete tree; }

int dnsarray_output_open(const char* path, dnsarray_output_file** file, int* fd, char** message) {
    if (path == nullptr || file == nullptr || fd == nullptr) {
        return invalid(message, "no file given");
    }
    *file = nullptr;
    // The caller writes through the descriptor and then calls dnsarray_output_commit on the
    // handle.
    return guarded(message, [&] {
        *file = new dnsarray_output_file(path);
        *fd = (*file)->file.fd();
    });
}

int dnsarray_output_commit(dnsarray_output_file* file, char** message) {
    if (file == nullptr) {
        return invalid(message, "no file");
    }
    return guarded(message, [&] { file->file.commit(); });
}

void dnsarray_output_close(dnsarray_output_file* file) { delete file; }
