// SPDX-License-Identifier: MIT
// The command's output: the values that the plan keeps, in the chosen form.
#ifndef DNSARRAY_TOOLS_OUTPUT_H
#define DNSARRAY_TOOLS_OUTPUT_H

#include <DnsArray.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Files.h"
#include "HeldOutput.h"
#include "Messages.h"
#include "Options.h"
#include "Plan.h"

namespace tool {

// The output, held back until a first block is complete, so that an error in
// a small input leaves it empty; then written a block at a time, or into
// `hold` (when not null) until the input is accepted. A value of a block or
// more goes out from where it stands, never copied.
class OutputBlock {
public:
    OutputBlock(int fd, std::string name, HeldOutput* hold)
        : fd_(fd), name_(std::move(name)), hold_(hold), buffer_(2 * kBlock) {}
    void put(const char* data, std::size_t size) {
        if (size >= kBlock) {
            flush();
            emit(data, size);
            return;
        }
        // Below a block each, so that two always fit.
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
        if (used_ >= kBlock) {
            flush();
        }
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    // A value and the byte that ends its line, in one copy.
    void putLine(const char* data, std::size_t size, char end) {
        if (size >= kBlock) {
            put(data, size);
            put(end);
            return;
        }
        std::memcpy(buffer_.data() + used_, data, size);
        buffer_[used_ + size] = end;
        used_ += size + 1;
        if (used_ >= kBlock) {
            flush();
        }
    }
    void put(char c) { put(&c, 1); }
    void flush() {
        emit(buffer_.data(), used_);
        used_ = 0;
    }

private:
    void emit(const char* data, std::size_t size) {
        if (hold_ != nullptr) {
            hold_->put(data, size);
        } else {
            writeAll(fd_, data, size, name_);
        }
    }

    static constexpr std::size_t kBlock = 65536;
    int fd_;
    std::string name_;
    HeldOutput* hold_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Whether data[0, size) is UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool isUtf8(std::string_view s);

void putJsonString(OutputBlock& out, std::string_view value);

// Ends the command on a value that the output cannot hold; out of line, so
// that the writer's loop over values stays small.
[[noreturn]] void refuse(const std::string& where, std::string_view value, const char* what, const char* why);

// Takes the values that the plan keeps and writes them in the chosen form.
class Writer {
public:
    Writer(const Options& options, Plan& plan, int fd, std::string name, HeldOutput* hold);

    void begin();

    // `from` says where the value came from; it is asked only for a refusal.
    // An --add value (`added`) is one that the plan appends.
    template <typename From>
    void take(std::string_view value, const From& from, bool added = false) {
        if (!added && !plan_.keeps(value)) {
            return;
        }
        switch (options_.output) {
            case Output::text:
                // Under --at too, the written form is read back by the bare
                // reader: an element of several words would come back joined.
                if (const char* why = unwritable(value, rules_, options_.exact)) {
                    refuse(from(), value,
                           options_.at != nullptr ? "cannot be written (--list and --json give it exactly): "
                                                  : "cannot be written: ",
                           why);
                }
                if (options_.pretty) {
                    out_.put("    ");
                }
                out_.put(value);
                out_.put(options_.pretty ? ";\n" : "; ");
                break;
            case Output::list: {
                const char end = options_.nul ? '\0' : '\n';
                if (std::memchr(value.data(), end, value.size()) != nullptr) {
                    refuse(from(), value, "cannot be listed: it holds ",
                           options_.nul ? "a NUL byte" : "a line feed");
                }
                if (!options_.nul && !value.empty() && value.back() == '\r') {
                    // --from-list would take it for the CR of a CRLF line end
                    refuse(from(), value, "cannot be listed: ", "it ends with a carriage return");
                }
                out_.put(value);
                out_.put(end);
                break;
            }
            case Output::count:
                ++count_;
                break;
            case Output::contains:
                missing_.erase(value);
                break;
            case Output::json:
                if (!isUtf8(value)) {
                    refuse(from(), value, "cannot be written as JSON: ", "it is not UTF-8");
                }
                if (count_++ != 0) {
                    out_.put(',');
                }
                if (options_.pretty) {
                    out_.put("\n  ");
                }
                putJsonString(out_, value);
                break;
            case Output::check:
            case Output::paths:
                break;
        }
    }

    // The values of one text piece and their places, as `take` of each: the
    // mode is looked at once a piece, and a count needs no value.
    template <typename Locate>
    void takeAll(const DnsArray& values, const std::vector<DnsArray::Place>& places, const Locate& locate) {
        if (options_.output == Output::count && plan_.keepsAll()) {
            count_ += values.size();
            return;
        }
        auto place = places.begin();
        for (const std::string& value : values) {
            const std::size_t mark = (place++)->semicolon;
            take(value, [&] { return locate(mark); });
        }
    }

    // The values of one batch of the view reader, the first of them value
    // `first` of the text, as `take` of each; `locate(index)` is asked only
    // for a refusal.
    template <typename Locate>
    void takeViews(const DnsArray::View* values, std::size_t size, std::size_t first, const Locate& locate) {
        if (options_.output == Output::count && plan_.keepsAll()) {
            count_ += size;
            return;
        }
        if (listsAsRead()) {
            for (std::size_t i = 0; i != size; ++i) {
                out_.putLine(values[i].data, values[i].size, '\n');
            }
            return;
        }
        for (std::size_t i = 0; i != size; ++i) {
            take(std::string_view(values[i].data, values[i].size), [&] { return locate(first + i); });
        }
    }

    // Whether the values themselves matter, or only how many there are.
    bool countsAlone() const { return options_.output == Output::count && plan_.keepsAll(); }
    void addCount(std::size_t n) { count_ += n; }

    // A line of --paths, as it stands.
    void line(const std::string& text) { out_.put(text); }
    // What is written so far, out before an error ends the command.
    void flush() { out_.flush(); }

    void finding(const std::string& source, const DnsArray::Finding& finding);
    // A finding as a line of its own (the whole-file check's, with its message).
    void checked(const std::string& line) {
        ++findings_;
        out_.put(line);
    }

    // A finding beside a statement file's paths or values, or a pattern that
    // selects nothing: said on standard error, and the status is 1.
    void doubt(const std::string& message) {
        ++findings_;
        note(message);
    }

    // --contains can stop reading once every value sought is found.
    bool done() const { return options_.output == Output::contains && missing_.empty() && !options_.strict; }

    // Writes what only the end knows and gives the exit status.
    int end();

private:
    // Whether --list writes each value read as it is: the plan passes every
    // one, and the rules drop every line end, so that no value read holds
    // one for take() to refuse (a look at each cost 18 instructions a value).
    bool listsAsRead() const {
        return options_.output == Output::list && !options_.nul && plan_.passesAll() &&
               rules_.whiteSpace == DnsArray::WhiteSpace::ascii;
    }

    const Options& options_;
    const DnsArray::ReadRules rules_ = options_.rules();  // what the output is read back under
    Plan& plan_;
    OutputBlock out_;
    ValueSet missing_;  // --contains values not found yet
    std::size_t count_ = 0;
    std::size_t findings_ = 0;
};

}  // namespace tool

#endif
