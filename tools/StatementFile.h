// SPDX-License-Identifier: MIT
// Files of statements (named.conf and the like): --at reads the one list that
// a path names, --paths lists every list. The reading is the library's.
#ifndef DNSARRAY_TOOLS_STATEMENTFILE_H
#define DNSARRAY_TOOLS_STATEMENTFILE_H

#include <cstddef>
#include <string>
#include <string_view>

#include "FileLibrary.h"
#include "Input.h"
#include "Options.h"
#include "Output.h"

namespace tool {

// Tells a statement file from a bare list by its first bytes, for the modes
// that read a bare list (every read mode, and --check) without --at: a file
// whose first word comes before any '{' and is followed by a '{' before any
// ';' (`options {`, `zone "x" IN {`), or that starts with `include`, is one.
// The bytes are held until that is settled, at most the first 64 KiB; then a
// list's go on to the reader, a statement file's are kept whole for --check,
// and any other mode refuses it with -i's advice (--at, --paths).
class StatementSniffer {
public:
    StatementSniffer(const Options& options, std::string name);

    // Takes the next bytes of the input; hands on through `feed` every byte
    // that is not held.
    template <typename Feed>
    void take(const char* data, std::size_t size, const Feed& feed) {
        if (state_ == State::list) {
            feed(data, size);
            return;
        }
        held_.append(data, size);
        if (state_ == State::deciding) {
            decide(false);
            if (state_ == State::list) {
                feed(held_.data(), held_.size());
                std::string().swap(held_);
            }
        }
    }

    // The input ended: hands on what is still held, unless it is a statement file.
    template <typename Feed>
    void finish(const Feed& feed) {
        if (state_ == State::deciding) {
            decide(true);
        }
        if (state_ != State::statements && !held_.empty()) {
            feed(held_.data(), held_.size());
            std::string().swap(held_);
        }
    }

    // After finish: whether the input is a statement file for --check, whose text is kept.
    bool statements() const { return state_ == State::statements; }
    const std::string& text() const { return held_; }

private:
    enum class State { deciding, list, statements };
    void decide(bool complete);

    const Options& options_;
    const std::string name_;
    State state_;
    std::string held_;
};

// --check without --at on a statement file: every finding of the whole file
// and of each file its includes reach, each with what to fix. `path` is null
// for TEXT and standard input. Gives false when the writer needs no more.
// Notes each include of `tree` that is not followed since it is outside the
// root; an edit refuses a tree with any other problem in the library's words.
void sayIncludeNotes(const IncludedFiles& tree);

// The path of a file input, null for TEXT and standard input.
const char* pathOf(const Source& source);

bool checkStatementFile(const Options& options, const char* path, const std::string& name,
                        std::string_view text, Writer& writer);

// Reads one input as a statement file into the writer: with --paths every
// list's place and path, else the values of the list that --at names (and,
// for --check, the findings of the whole file). Gives false when the writer
// needs no more.
bool readStatementFile(const Options& options, const Source& source, Writer& writer);

}  // namespace tool

#endif
