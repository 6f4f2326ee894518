// SPDX-License-Identifier: MIT
// The command's inputs: TEXT, the files, or standard input, each read as a
// text (or list) of its own.
#ifndef DNSARRAY_TOOLS_INPUT_H
#define DNSARRAY_TOOLS_INPUT_H

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <string>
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

// Reads one source as a text (or list) of its own into the writer; gives
// false when the writer needs no more.
bool readSource(const Options& options, const Source& source, Writer& writer);

}  // namespace tool

#endif
