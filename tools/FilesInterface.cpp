// SPDX-License-Identifier: MIT
// The file library's C interface (include/dnsarray/files.h) over its engine:
// a step's failure comes here as a Refusal and leaves as -errno and a message.
#include <dnsarray/files.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "EditedFiles.h"
#include "Failing.h"

namespace tool {
namespace {

struct Refusal {
    int error;
    std::string message;
};

}  // namespace

[[noreturn]] void fail(const std::string& message) {
    const int error = errno;
    throw Refusal{error > 0 ? error : EPERM, message};
}

}  // namespace tool

struct dnsarray_edited_files {
    tool::EditedFiles files;
    explicit dnsarray_edited_files(const std::vector<std::string>& paths) : files(paths) {}
};

struct dnsarray_output_file {
    tool::OutputFile file;
    explicit dnsarray_output_file(const std::string& path) : file(path) {}
};

namespace {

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
    for (std::size_t k = 0; k < count; ++k) {
        if ((spans[k].data == nullptr && spans[k].length != 0) || spans[k].length > PTRDIFF_MAX) {
            return invalid(message, "a span of no bytes, or longer than any object");
        }
    }
    return guarded(message, [&] { files->files.replace(i, spans, count); });
}

int dnsarray_files_commit(dnsarray_edited_files* files, const char* suffix, char** message) {
    if (files == nullptr) {
        return invalid(message, "no files");
    }
    return guarded(message, [&] { files->files.commit(suffix != nullptr ? suffix : ""); });
}

void dnsarray_files_close(dnsarray_edited_files* files) { delete files; }

int dnsarray_output_open(const char* path, dnsarray_output_file** file, int* fd, char** message) {
    if (path == nullptr || file == nullptr || fd == nullptr) {
        return invalid(message, "no file given");
    }
    *file = nullptr;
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
