// SPDX-License-Identifier: MIT
// dnsarray: reads array texts (or lists of values), applies edits, and writes
// the result, streaming: memory grows with the longest value, never with the
// input. In-place editing is the exception: it holds each file whole.
#include <DnsArray.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <vector>

#include "Diff.h"
#include "FileLibrary.h"
#include "Files.h"
#include "HeldOutput.h"
#include "InPlace.h"
#include "Input.h"
#include "Messages.h"
#include "Options.h"
#include "Output.h"
#include "Plan.h"

namespace tool {
namespace {

// Where the output goes: standard output (also for "-o -"); a descriptor that
// the path names (/dev/stdout), or a device or pipe, written through; or a
// regular file, replaced once all is written.
struct Destination {
    int fd = 1;
    std::string name = "standard output";
    std::unique_ptr<AtomicFile> file;
    bool held = false;  // --dry-run: in memory, to compare with the file

    Destination(const char* path, bool dryRun) {
        if (path == nullptr || std::strcmp(path, "-") == 0) {
            if (dryRun) {
                usageError("--dry-run compares the output with the file it would replace: '-o -' names none");
            }
            return;
        }
        name = named(path);
        const int descriptor = descriptorNamed(path);
        struct stat st;
        if (dryRun) {
            if (descriptor != kNoDescriptor || (stat(path, &st) == 0 && !S_ISREG(st.st_mode))) {
                usageError("--dry-run compares the output with the file it would replace: " + name +
                           " is not a regular file");
            }
            fd = memfd_create("dnsarray-dry-run", MFD_CLOEXEC);
            if (fd < 0) {
                fail(std::string("cannot hold the output: ") + std::strerror(errno));
            }
            held = true;
        } else if (descriptor == kOtherProcess) {
            fail(name + ": names another process's open file descriptor, which is not written");
        } else if (descriptor >= 0) {
            // Shares the descriptor's offset, as a shell's redirection does.
            fd = fcntl(descriptor, F_DUPFD_CLOEXEC, 3);
            if (fd < 0) {
                fail("cannot write " + name + ": " + std::strerror(errno));
            }
        } else if (stat(path, &st) == 0 && !S_ISREG(st.st_mode)) {
            fd = open(path, O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                fail(name + ": " + std::strerror(errno));
            }
        } else {
            file.reset(new AtomicFile(path));
            fd = file->fd();
        }
    }
};

// An output written through to a file that is also an input would read what
// it writes, after the shell has emptied it ("> file"): refused before
// reading, as cat does.
void refuseInputAsOutput(int fd, const std::vector<Source>& sources) {
    struct stat out;
    if (fstat(fd, &out) != 0 || !S_ISREG(out.st_mode)) {
        return;
    }
    for (const Source& source : sources) {
        struct stat in;
        if (source.text == nullptr &&
            (source.path == "-" ? fstat(0, &in) : stat(source.path.c_str(), &in)) == 0 &&
            in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            fail((source.path == "-" ? std::string("standard input") : source.name()) +
                 ": input file is output file");
        }
    }
}

// The whole of the open file `fd`, from its start.
std::string readAll(int fd, const std::string& name) {
    std::string text;
    char block[65536];
    for (;;) {
        const ssize_t got = pread(fd, block, sizeof block, static_cast<off_t>(text.size()));
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail(name + ": " + std::strerror(errno));
        }
        if (got == 0) {
            return text;
        }
        text.append(block, static_cast<std::size_t>(got));
    }
}

// With --dry-run: the change that `to` holds for the -o file, shown.
int showHeld(const Destination& to, const char* path) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0 && errno != ENOENT) {
        fail(to.name + ": " + std::strerror(errno));
    }
    const std::string before = fd < 0 ? std::string() : readAll(fd, to.name);
    if (fd >= 0) {
        close(fd);
    }
    return showChange(unifiedDiff(before, readAll(to.fd, to.name), fd < 0 ? "/dev/null" : to.name, to.name));
}

// -o replaces its file with the output (the written form of one list, a
// count, the paths): naming an input would put that where the file was, so it
// is refused before anything is read or written; -i is the edit that keeps a
// file. The same file is the same device and inode, by any name or link.
void refuseOutputAmongInputs(const char* path, const std::vector<Source>& sources) {
    struct stat out;
    if (path == nullptr || std::strcmp(path, "-") == 0 || descriptorNamed(path) != kNoDescriptor ||
        stat(path, &out) != 0 || !S_ISREG(out.st_mode)) {
        return;  // a new file, or one written through, which refuseInputAsOutput checks
    }
    for (const Source& source : sources) {
        const bool standard = source.path == "-";
        struct stat in;
        if (source.text == nullptr && (standard ? fstat(0, &in) : stat(source.path.c_str(), &in)) == 0 &&
            in.st_dev == out.st_dev && in.st_ino == out.st_ino) {
            fail(named(path) + ": is " +
                 (standard ? std::string("standard input") : "the input " + source.name()) +
                 ", and -o would replace it with the output; edit it with -i, or write to another file; "
                 "nothing written");
        }
    }
}

// Reads every source in turn and writes the result; gives the exit status.
int filter(const Options& options) {
    Plan plan(options);
    const std::vector<Source> sources = sourcesOf(options);
    refuseOutputAmongInputs(options.outputFile, sources);
    Destination to(options.outputFile, options.dryRun);
    if (!to.file) {
        refuseInputAsOutput(to.fd, sources);
    }
    // --strict refuses all or nothing, also where the output cannot wait
    // unseen in a temporary file of its own.
    std::unique_ptr<HeldOutput> hold;
    if (options.strict && !to.file && options.output != Output::check) {
        hold.reset(new HeldOutput);
    }
    Writer writer(options, plan, to.fd, to.name, hold.get());
    writer.begin();
    bool more = true;
    bool unread = false;
    for (const Source& source : sources) {
        try {
            if (!(more = readSource(options, source, writer))) {
                break;
            }
        } catch (const InputFailure&) {
            if (options.output != Output::check) {
                throw;
            }
            unread = true;  // reported; the other inputs' findings still count
        }
    }
    if (more) {
        for (const std::string_view value : plan.appended()) {
            writer.take(
                value, [] { return std::string("--add"); }, true);
        }
    }
    const int status = writer.end();
    if (hold) {
        hold->release(to.fd, to.name);
    }
    if (to.file) {
        to.file->commit();
    }
    if (to.held) {
        return showHeld(to, options.outputFile);
    }
    return unread ? 2 : status;
}

}  // namespace
}  // namespace tool

int main(int argc, char** argv) {
    try {
        const tool::Options options = tool::parseOptions(argc, argv);
        return options.inPlace ? tool::editInPlace(options) : tool::filter(options);
    } catch (const tool::Failure&) {
        return 2;
    } catch (const std::bad_alloc&) {
        try {
            tool::fail("out of memory");
        } catch (const tool::Failure&) {
            return 2;
        }
    }
}
