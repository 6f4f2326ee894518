// SPDX-License-Identifier: MIT
#include "Input.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <new>

#include "StatementFile.h"
#include "ValueStream.h"

namespace tool {

std::vector<Source> sourcesOf(const Options& options) {
    std::vector<Source> sources;
    if (options.text != nullptr) {
        sources.push_back({options.text, ""});
    } else if (options.files.empty()) {
        sources.push_back({nullptr, "-"});
    }
    for (const std::string& file : options.files) {
        sources.push_back({nullptr, file});
    }
    return sources;
}

int openInput(const Source& source) {
    if (source.path == "-") {
        return 0;
    }
    const int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        failInput(source.name() + ": " + std::strerror(errno));
    }
    return fd;
}

WholeInput::WholeInput(const Source& source) {
    if (source.text != nullptr) {
        text_ = source.text;
        return;
    }
    const int fd = openInput(source);
    const struct Closer {
        int fd;
        ~Closer() {
            if (fd != 0) {
                close(fd);
            }
        }
    } closer{fd};
    const std::string name = fd == 0 ? "standard input" : source.name();
    struct stat st;
    // One byte past the size, so that a file that has not grown ends in the
    // mapping's first read past it rather than in a second mapping.
    grow(fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0
             ? static_cast<std::size_t>(st.st_size) + 1
             : std::size_t{65536});
    std::size_t size = 0;
    for (;;) {
        if (size == capacity_) {
            grow(capacity_ + capacity_ / 4);  // moved, not copied: no need to grow fast
        }
        const ssize_t got = ::read(fd, map_ + size, capacity_ - size);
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
        if (got == 0) {
            break;
        }
        size += static_cast<std::size_t>(got);
    }
    text_ = std::string_view(map_, size);
}

WholeInput::~WholeInput() {
    if (map_ != nullptr) {
        munmap(map_, capacity_);
    }
}

// Pages never written cost nothing, and the kernel moves the written ones
// rather than copying them.
void WholeInput::grow(std::size_t at_least) {
    void* const moved =
        map_ == nullptr ? mmap(nullptr, at_least, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0)
                        : mremap(map_, capacity_, at_least, MREMAP_MAYMOVE);
    if (moved == MAP_FAILED) {
        throw std::bad_alloc();
    }
    map_ = static_cast<char*>(moved);
    capacity_ = at_least;
}

bool readSource(const Options& options, const Source& source, Writer& writer) {
    if (options.at != nullptr || options.output == Output::paths) {
        return readStatementFile(options, source, writer);
    }
    const InputForm form = !options.fromList ? InputForm::text
                           : options.nul     ? InputForm::records
                                             : InputForm::lines;
    const std::string name = source.name();
    ValueStream::FindingSink onFinding;
    if (options.output == Output::check) {
        onFinding = [&](const DnsArray::Finding& finding) { writer.finding(name, finding); };
    } else if (options.strict) {
        onFinding = [&](const DnsArray::Finding& finding) { fail(findingLine(name, finding)); };
    }
    ValueStream* self = nullptr;
    ValueStream stream(
        form, options.rules(),
        [&](std::string_view value, std::size_t mark) {
            writer.take(value, [&] { return located(name, self->where(mark)); });
        },
        onFinding);
    self = &stream;
    stream.handPieces([&](const DnsArray& values, const std::vector<DnsArray::Place>& places) {
        writer.takeAll(values, places, [&](std::size_t mark) { return located(name, self->where(mark)); });
    });
    // A statement file is no bare list: told from its first bytes (StatementFile.h).
    StatementSniffer sniffer(options, name);
    const auto feed = [&](const char* data, std::size_t size) { stream.feed(data, size); };
    if (source.text != nullptr) {
        sniffer.take(source.text, std::strlen(source.text), feed);
    } else {
        const int fd = openInput(source);
        const struct Closer {
            int fd;
            ~Closer() {
                if (fd != 0) {
                    close(fd);
                }
            }
        } closer{fd};
        bool stopped = false;
        readBlocks(fd, fd == 0 ? "standard input" : name, [&](const char* data, std::size_t size) {
            sniffer.take(data, size, feed);
            stopped = writer.done();
            return !stopped;
        });
        if (stopped) {
            return false;
        }
    }
    sniffer.finish(feed);
    if (sniffer.statements()) {
        return checkStatementFile(name, sniffer.text(), writer);
    }
    stream.finish();
    return !writer.done();
}

}  // namespace tool
