// SPDX-License-Identifier: MIT
// The command's input, read in blocks of any size and handed out value by
// value, so that memory grows with the longest value, never with the input.
#ifndef DNSARRAY_TOOLS_VALUESTREAM_H
#define DNSARRAY_TOOLS_VALUESTREAM_H

#include <dnsarray/c.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>

enum class InputForm {
    text,     // the text form, read by the library
    lines,    // one value a line, LF or CRLF
    records,  // one value per NUL-terminated record
};

class ValueStream {
public:
    // Gets each value in input order (the bytes live during the call only),
    // and a position that `lineOf` turns into the value's line (or record)
    // number while the call lasts.
    using Sink = std::function<void(std::string_view value, std::size_t position)>;

    // `exact`: text input goes to the library byte for byte; otherwise every
    // ASCII white-space byte (tab, LF, VT, FF, CR) is dropped first, as the
    // library drops spaces.
    ValueStream(InputForm form, bool exact, Sink sink);
    ~ValueStream();
    ValueStream(const ValueStream&) = delete;
    ValueStream& operator=(const ValueStream&) = delete;

    // Takes the next bytes of the input. Everything up to the last ';' (the
    // last line or record end in list input) is read now: no value can
    // straddle that cut, since the reader drops spaces and braces wherever
    // they stand; the rest waits for more.
    void feed(const char* data, std::size_t size);

    // The input has ended: what waits is read too.
    void finish();

    // The line (record) number, counted as `cat -n` counts, skipped empty lines
    // included, of the value at `position`; for text input, the line where the
    // value's first byte stands.
    std::size_t lineOf(std::size_t position) const;

private:
    void read(const char* data, std::size_t size);
    void readText(const char* data, std::size_t size);
    void readList(const char* data, std::size_t size);

    InputForm form_;
    bool exact_;
    Sink sink_;
    std::string pending_;   // bytes after the last cut
    std::size_t line_ = 1;  // the line at which `pending_` starts
    std::string kept_;      // a text part without its white space, reused
    // The C interface reads straight from a buffer and walks the values in
    // place: no copy of the text, no string per value.
    dnsarray* values_ = nullptr;
    // The text part being handed out, for `lineOf`.
    const char* part_ = nullptr;
    std::size_t partSize_ = 0;
    std::size_t partLine_ = 1;
};

#endif
