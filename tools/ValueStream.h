// SPDX-License-Identifier: MIT
// The command's input, read in blocks of any size and handed out value by
// value, so that memory grows with the longest value, never with the input.
// The text form is read by the library's streaming reader, under its rules.
#ifndef DNSARRAY_TOOLS_VALUESTREAM_H
#define DNSARRAY_TOOLS_VALUESTREAM_H

#include <DnsArray.h>

#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum class InputForm {
    text,     // the text form, read by the library
    lines,    // one value a line, LF or CRLF
    records,  // one value per NUL-terminated record
};

// Where a value stands: for text, the line and column of the ';' that ends it
// (or of the end of the text); for lists, its line or record, and column 0.
struct Where {
    std::size_t line;
    std::size_t column;
};

class ValueStream {
public:
    // Gets each value in input order (the bytes live during the call only),
    // and a mark that `where` turns into its place while the call lasts.
    using Sink = std::function<void(std::string_view value, std::size_t mark)>;
    // Gets each finding of the text form, in text order, before the values
    // that the same bytes complete.
    using FindingSink = std::function<void(const DnsArray::Finding&)>;

    // Gets the values of a text piece all at once, with their places (whose
    // `semicolon` is the mark), in place of the sink's call per value.
    using PieceSink = std::function<void(const DnsArray& values, const std::vector<DnsArray::Place>& places)>;

    // `rules` apply to the text form; findings are sought only when
    // `findings` is given.
    ValueStream(InputForm form, const DnsArray::ReadRules& rules, Sink sink, FindingSink findings = nullptr);

    // From now on, hands text pieces to `sink` whole.
    void handPieces(PieceSink sink) { pieceSink_ = std::move(sink); }

    // Takes the next bytes of the input.
    void feed(const char* data, std::size_t size);

    // The input has ended: what waits is read too.
    void finish();

    // Where the value given with `mark` stands. Only a refused value needs
    // it, so the line ends before it are counted on demand.
    Where where(std::size_t mark) const;

private:
    void readText(const char* data, std::size_t size, bool last);
    void readList(const char* data, std::size_t size);

    InputForm form_;
    Sink sink_;
    PieceSink pieceSink_;
    FindingSink onFinding_;
    DnsArray::Reader reader_;
    DnsArray values_;  // what one piece completed, emptied after each
    std::vector<DnsArray::Finding> findings_;
    std::vector<DnsArray::Place> places_;
    // The text piece being handed out, and where it starts.
    const char* piece_ = nullptr;
    std::size_t pieceOffset_ = 0;
    Where pieceStart_{1, 1};
    std::string pending_;   // list input: the bytes after the last record end
    std::size_t line_ = 1;  // list input: the line at which `pending_` starts
};

#endif
