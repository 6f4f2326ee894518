// SPDX-License-Identifier: MIT
// dnsarray: reads array texts (or lists of values), applies edits, and writes
// the result, streaming: memory grows with the longest value, never with the
// input. In-place editing is the exception: it holds each file whole.
#include <DnsArray.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>

#include "Files.h"
#include "InPlace.h"
#include "Input.h"
#include "Messages.h"
#include "Options.h"
#include "Output.h"
#include "Plan.h"

namespace tool {
namespace {

// Reads every source in turn and writes the result; gives the exit status.
int filter(const Options& options) {
    const Plan plan(options);
    std::unique_ptr<AtomicFile> file;
    int fd = 1;
    std::string name = "standard output";
    if (options.outputFile != nullptr) {
        name = options.outputFile;
        struct stat st;
        if (stat(options.outputFile, &st) == 0 && !S_ISREG(st.st_mode)) {
            // A device or a pipe is written to, never replaced.
            fd = open(options.outputFile, O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                fail(name + ": " + std::strerror(errno));
            }
        } else {
            file.reset(new AtomicFile(options.outputFile));
            fd = file->fd();
        }
    }
    Writer writer(options, plan, fd, name);
    writer.begin();
    bool more = true;
    for (const Source& source : sourcesOf(options)) {
        if (!(more = readSource(options, source, writer))) {
            break;
        }
    }
    if (more) {
        for (const std::string_view value : plan.appended) {
            writer.take(
                value, [] { return std::string("--add"); }, true);
        }
    }
    const int status = writer.end();
    if (file) {
        file->commit("");
    }
    return status;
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
