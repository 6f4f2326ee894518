// SPDX-License-Identifier: MIT
#include "HeldOutput.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Files.h"
#include "Messages.h"

namespace tool {

HeldOutput::~HeldOutput() {
    if (spill_ >= 0) {
        close(spill_);
    }
}

void HeldOutput::put(const char* data, std::size_t size) {
    // A piece that would pass the bound goes to the file whole, and so does each later one,
    // however small: memory holds the start of the output and the file the rest. With 1048000
    // bytes held, a piece of 1000 makes 1049000, past 1048576, and opens the file.
    if (spill_ < 0 && memory_.size() + size <= kInMemory) {
        memory_.append(data, size);
        return;
    }
    if (spill_ < 0) {
        const char* const tmpdir = std::getenv("TMPDIR");
        spillName_ = tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
        spill_ = open(spillName_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
        // Not every file system supports O_TMPFILE.
        if (spill_ < 0) {
            // Named for a moment only.
            std::string name = spillName_ + "/.dnsarray-held-XXXXXX";
            spill_ = mkstemp(&name[0]);
            if (spill_ >= 0) {
                (void)unlink(name.c_str());
            }
        }
        if (spill_ < 0) {
            fail("cannot hold the output in " + named(spillName_) + ": " + std::strerror(errno));
        }
        // Until here the bare directory; from now on the phrase that error messages use.
        spillName_ = "the output held in " + named(spillName_);
    }
    writeAll(spill_, data, size, spillName_);
}

void HeldOutput::release(int fd, const std::string& name) {
    writeAll(fd, memory_.data(), memory_.size(), name);
    // Swapped, as clear could keep the memory allocated.
    std::string().swap(memory_);
    if (spill_ < 0) {
        return;
    }
    char block[65536];
    // pread takes its own offset, as the file's stands at the end after the writes.
    for (off_t at = 0;;) {
        const ssize_t got = pread(spill_, block, sizeof block, at);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            fail("cannot read " + spillName_ + ": " + std::strerror(errno));
        }
        if (got == 0) {
            break;
        }
        writeAll(fd, block, static_cast<std::size_t>(got), name);
        at += got;
    }
    close(spill_);
    spill_ = -1;
}

}  // namespace tool
