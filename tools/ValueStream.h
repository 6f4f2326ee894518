// SPDX-License-Identifier: MIT
// The command's input, read in blocks of any size and handed out value by
// value, so that memory grows with the longest value, never with the input.
#ifndef DNSARRAY_TOOLS_VALUESTREAM_H
#define DNSARRAY_TOOLS_VALUESTREAM_H

#include <DnsArray.h>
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

// Where a value stands: for text, the line and column of the ';' that ends it
// (or of the end of the text); for lists, its line or record and column 0.
struct Where {
    std::size_t line;
    std::size_t column;
};

class ValueStream {
public:
    // Gets each value in input order (the bytes live during the call only).
    using Sink = std::function<void(std::string_view value, Where where)>;
    // Gets each finding of the text form, when given.
    using FindingSink = std::function<void(const DnsArray::Finding&)>;

    ValueStream(InputForm form, const DnsArray::ReadRules& rules, Sink sink, FindingSink findings = nullptr);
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
