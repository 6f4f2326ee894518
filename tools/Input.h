// SPDX-License-Identifier: MIT
// The command's inputs: TEXT, the files, or standard input, each read as a
// text (or list) of its own.
#ifndef DNSARRAY_TOOLS_INPUT_H
#define DNSARRAY_TOOLS_INPUT_H

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "Messages.h"
#include "Options.h"
#include "Output.h"

namespace tool {

// Reads all of `fd` a block at a time into `feed`, which gives false to stop.
template <typename Feed>
void readBlocks(int fd, const std::string& name, const Feed& feed) {
    std::vector<char> block(65536);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLIN, 0};
            (void)poll(&wait, 1, -1);
            continue;
        }
        if (got < 0) {
            failInput(name + ": " + std::strerror(errno));
        }
        if (got == 0 || !feed(block.data(), static_cast<std::size_t>(got))) {
            return;
        }
    }
}

// An input: TEXT, a file, or standard input, with its name for messages.
struct Source {
    const char* text;  // null for a file
    std::string path;  // "-" for standard input
    std::string name() const { return text != nullptr ? "TEXT" : named(path); }
};

std::vector<Source> sourcesOf(const Options& options);

// Opens a file to read, or gives standard input.
int openInput(const Source& source);

// One input held whole, for the modes that need all of it at once: TEXT
// where it stands, a file read straight into one anonymous mapping of its
// size. Input of unknown size (a pipe, a file still growing) grows the
// mapping in place (mremap), so the peak is the bytes read, never an old
// copy beside a new one as a string's doubling would be. Exhausted memory
// throws std::bad_alloc.
class WholeInput {
public:
    explicit WholeInput(const Source& source);
    ~WholeInput();
    WholeInput(const WholeInput&) = delete;
    WholeInput& operator=(const WholeInput&) = delete;

    std::string_view text() const { return text_; }

private:
    void grow(std::size_t at_least);

    char* map_ = nullptr;
    std::size_t capacity_ = 0;
    std::string_view text_;
};

// Reads one source as a text (or list) of its own into the writer; gives
// false when the writer needs no more.
bool readSource(const Options& options, const Source& source, Writer& writer);

}  // namespace tool

#endif
