// SPDX-License-Identifier: MIT
#include "Input.h"

#include <fcntl.h>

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
    if (source.text != nullptr) {
        stream.feed(source.text, std::strlen(source.text));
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
            stream.feed(data, size);
            stopped = writer.done();
            return !stopped;
        });
        if (stopped) {
            return false;
        }
    }
    stream.finish();
    return !writer.done();
}

}  // namespace tool
