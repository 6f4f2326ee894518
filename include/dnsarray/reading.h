// SPDX-License-Identifier: MIT
/// @file
/// The rules for reading configuration text and what a read finds:
/// DnsArray::WhiteSpace, DnsArray::ReadRules, DnsArray::CheckRules,
/// DnsArray::Finding, DnsArray::Place, and the streaming DnsArray::Reader.
/// Included by <DnsArray.h>, the one header to include; the members that
/// read under these rules are declared there.
// The class comes first, whole: DnsArray.h defines it, then includes this.
#include <DnsArray.h>

#ifndef DNSARRAY_READING_H
#define DNSARRAY_READING_H

/// Which bytes a rules-driven read drops as white space.
enum class DnsArray::WhiteSpace : unsigned char {
    spaces,  ///< the space (0x20) alone, as `splitArrayStr` reads
    ascii,   ///< space, tab, line feed, vertical tab, form feed and carriage
             ///< return, and a UTF-8 byte-order mark at the very start
};

/// How `read`, `readChecked`, `readStrict` and `Reader` read a text. After
/// white space and comments are dropped, the rules of `splitArrayStr` apply:
/// braces are dropped wherever they stand, the rest is split at ';', and no
/// value is empty.
struct DnsArray::ReadRules {
    /// Which bytes are dropped as white space.
    WhiteSpace whiteSpace;
    /// Drop `#` and `//` to the end of the line (the `'\n'` itself stays, and is
    /// white space or a value byte as `whiteSpace` says), and `/* ... */`
    /// (not nested), before reading, so that a ';' or brace inside a comment
    /// counts for nothing. A comment is dropped wherever it starts, inside a
    /// value too: `"a/*x*/b"` reads `"ab"`. An unclosed `/*` drops the rest.
    bool comments;
    /// Limits for untrusted text, 0 for none: at most `maxValues` values, at
    /// most `maxValueBytes` bytes in one value. The first value past a limit
    /// stops the read: it is not appended, and nothing after it is read. A
    /// value is cut off at the byte past the limit, never built whole first.
    /// @{
    std::size_t maxValues;
    std::size_t maxValueBytes;
    /// @}

    /// The text form's own rule, as `splitArrayStr` reads: spaces alone are
    /// white space, no comments, no limits.
    ReadRules() : whiteSpace(WhiteSpace::spaces), comments(false), maxValues(0), maxValueBytes(0) {}

    /// Every ASCII white-space byte and comments dropped: a configuration
    /// file as a person reads it.
    static ReadRules configuration() {
        ReadRules rules;
        rules.whiteSpace = WhiteSpace::ascii;
        rules.comments = true;
        return rules;
    }
};

/// The reading rules and a limit on findings, for `readChecked` and `Reader`.
/// A struct of its own beside `ReadRules`, not a member of it: programs
/// built against 0.3.0 construct `ReadRules` inline with its size, so that
/// struct never grows.
///
/// Example:
/// @code
///   DnsArray a;
///   DnsArray::CheckRules rules(DnsArray::ReadRules::configuration(), 2);
///   auto f = a.readChecked("{ a;;;; }", rules);
///   // f.size() == 3, f[2].kind == Finding::tooManyFindings, f[2].column == 7
/// @endcode
struct DnsArray::CheckRules : ReadRules {
    /// At most `maxFindings` findings, 0 for none. The finding past the
    /// limit stops the read: a tooManyFindings finding, the last, stands in
    /// its place; the value open there is not appended, and nothing after it
    /// is read.
    std::size_t maxFindings;

    /// No limit on findings, and the text form's own rule; or `rules` with
    /// at most `limit` findings.
    /// @{
    CheckRules() : maxFindings(0) {}
    explicit CheckRules(const ReadRules& rules, std::size_t limit = 0)
        : ReadRules(rules), maxFindings(limit) {}
    /// @}
};

/// A place where reading changed or dropped what a person may have meant.
///
/// Where each kind stands: joinedWords and braceInValue at the first byte
/// dropped between the two value bytes; nestedBrace and unbalancedBrace at
/// the brace, but a '{' never closed at the end of the text; outsideBraces at
/// a value's first byte outside; emptyValue at the ';'; missingSemicolon, for
/// a value that the '}' closing the list or the end of the text cuts off
/// without its ';', just past its last kept byte, where the ';' belongs;
/// whiteSpaceInValue, quote and nulByte at the first such byte of a value,
/// once per value; commentLike at the value's first byte; byteOrderMark at
/// offset 0; openComment at its "/*"; tooManyValues and valueTooLong at the
/// first byte past the limit; tooManyFindings where the finding past the
/// limit would stand.
///
/// Braces inside the white space of a value (between two of its kept bytes,
/// or before its ';') are held until the next kept byte or ';' settles what
/// the gap is, so that findings stay in text order. At most 16 of them are
/// held and given one by one; a moreBraces finding at the next stands for
/// the rest of that gap, so that a hostile run of braces costs fixed memory.
///
/// A single ';' right after a '}' (white space and comments between aside),
/// the "};" that ends a statement or a nested block in configuration files,
/// is no emptyValue.
struct DnsArray::Finding {
    /// One bit each, so that a set of kinds is their bitwise or. openQuote,
    /// nestedList and tooDeep only the statement reader (`readList`,
    /// `listPaths`) gives; `allKinds` keeps its meaning and leaves them out.
    enum Kind : unsigned {
        joinedWords = 1u << 0,        ///< white space dropped between two value bytes
        braceInValue = 1u << 1,       ///< a brace dropped between two value bytes
        nestedBrace = 1u << 2,        ///< a '{' while one is open
        unbalancedBrace = 1u << 3,    ///< a '}' with none open, or a '{' never closed
        outsideBraces = 1u << 4,      ///< a value byte before the first '{' or after a '}' closed the list
        emptyValue = 1u << 5,         ///< a ';' with nothing kept since the one before
        missingSemicolon = 1u << 6,   ///< the last value is not followed by ';'
        whiteSpaceInValue = 1u << 7,  ///< spaces rule: tab, line end or other white space kept in a value
        byteOrderMark = 1u << 8,      ///< spaces rule: a UTF-8 byte-order mark kept at the start
        commentLike = 1u << 9,        ///< comments off: a value that starts with `#`, `//` or `/*`
        quote = 1u << 10,             ///< a `"` or `'` kept in a value
        nulByte = 1u << 11,           ///< a NUL byte kept in a value
        openComment = 1u << 12,       ///< a "/*" never closed: the rest of the text is dropped
        tooManyValues = 1u << 13,     ///< a value past `maxValues`: the read stopped there
        valueTooLong = 1u << 14,      ///< a value past `maxValueBytes`: the read stopped there
        tooManyFindings = 1u << 15,   ///< a finding past `CheckRules::maxFindings`: the read stopped there
        moreBraces = 1u << 16,        ///< more brace findings in one gap than are given one by one
        // Kinds that only the statement reader (`readList`, `listPaths`)
        // gives; `allKinds` keeps its meaning and leaves them out.
        openQuote = 1u << 17,        ///< a '"' never closed: the rest of the text is that word
        nestedList = 1u << 18,       ///< a block with no words before it: kept untouched, no value
        tooDeep = 1u << 19,          ///< a '{' past `maxDepth`: the read stopped there
        runOnStatement = 1u << 20,   ///< words run across a line end into the next statement's block
        joinedAddresses = 1u << 21,  ///< two addresses in one element: a ';' likely missing between them
    };
    enum : unsigned {
        allKinds = (1u << 17) -
                   1  ///< every kind but the statement reader's own: what `readStrict` fails on by default
    };
    enum : std::size_t {
        noValue = ~static_cast<std::size_t>(0)  ///< as `value`: the finding belongs to no value
    };

    Kind kind;           ///< what was found
    std::size_t offset;  ///< in bytes from the start of the text (for a Reader, of all it was fed)
    std::size_t line;    ///< 1-based; a line ends with its `'\n'`
    std::size_t column;  ///< 1-based, in bytes
    std::size_t value;   ///< the index, among the values this read appended, of the
                         ///< value it belongs to; `noValue` when none (an empty
                         ///< value, a brace between values, a comment, a limit)

    /// What a kind means, in a few words, for a message such as
    /// "servers.conf:3:5: two words joined: white space dropped between them".
    /// A static string; "unknown finding" for anything but one kind.
    static const char* describe(Kind kind);
};

/// @struct DnsArray::Finding
/// The statement reader's kinds stand: openQuote at the '"', nestedList at
/// its '{', tooDeep at the '{' past the limit; it also gives unbalancedBrace
/// (at a '}' with none open, or at the end for a '{' never closed),
/// missingSemicolon (just past a '}' or an element's last word, where the
/// ';' belongs), emptyValue (at a ';' that ends no statement or element),
/// openComment, nulByte (a word's first NUL byte), tooManyValues and
/// valueTooLong, as described above.

/// Where a value stands in the text that was read: [begin, end) runs from
/// its first kept byte to one past its last, and `semicolon` is the offset
/// of the ';' that ends it, or `Finding::noValue` when none does.
struct DnsArray::Place {
    std::size_t begin;      ///< the offset of the value's first kept byte
    std::size_t end;        ///< one past the offset of its last kept byte
    std::size_t semicolon;  ///< the offset of its ';', or `Finding::noValue`
};

/// Reads a text that arrives in pieces of any size exactly as `readChecked`
/// reads it whole: the state (line and column, an open comment, a value cut
/// by a piece's end, the open braces, the counts for the limits) is carried
/// from one piece to the next.
///
/// Example:
/// @code
///   DnsArray a;
///   DnsArray::Reader reader(DnsArray::ReadRules::configuration());
///   reader.feed(a, "{ a; b", 6);
///   reader.feed(a, "c; }\n", 5);
///   reader.finish(a);  // elements: "a", "bc"
/// @endcode
///
/// Offsets, lines and columns count from the first byte fed, and value
/// indexes from the first value this reader appended, whatever the pieces.
/// A finding comes out with the piece that settles it, which may lie after
/// the piece it stands in (two words are joined only once the second comes).
/// Findings and places are given for the pieces fed with vectors for them.
///
/// Memory: the reader keeps no input, only the kept bytes of the value still
/// open at a piece's end (at most `maxValueBytes` of them) and at most 17
/// brace findings inside white space that no later byte has settled yet.
/// Under `CheckRules`, `maxFindings` bounds the findings of all pieces.
class DNSARRAY_API DnsArray::Reader {
public:
    /// A reader at the start of a text, reading under `rules`.
    /// Throws std::bad_alloc.
    /// @{
    explicit Reader(const ReadRules& rules = ReadRules());
    explicit Reader(const CheckRules& rules);
    /// @}
    /// Releases the reader's state; the values it appended stay in their arrays.
    ~Reader();
    /// Not copyable: a reader's state belongs to the one text it reads.
    /// @{
    Reader(const Reader&) = delete;
    Reader& operator=(const Reader&) = delete;
    /// @}

    /// Reads data[0, size): appends to `into` each value that it completes,
    /// and to `*findings` and `*places` (when not null) what it found of
    /// them. Gives false once a limit has stopped the read; what is fed
    /// after that is ignored. `into` may differ from one call to the next.
    /// Throws std::bad_alloc; the values appended before the failure stay
    /// and the reader starts afresh, as if new.
    bool feed(DnsArray& into, const char* data, std::size_t size, std::vector<Finding>* findings = nullptr,
              std::vector<Place>* places = nullptr);

    /// The text has ended: appends the value still open and reports what
    /// only the end shows (no ';' after the last value, an open comment or
    /// brace). Gives false when a limit stopped the read. The reader then
    /// starts afresh, as if new.
    bool finish(DnsArray& into, std::vector<Finding>* findings = nullptr,
                std::vector<Place>* places = nullptr);

    /// Where the next byte fed will stand: its offset, 1-based line and
    /// column. Once a limit has stopped the read: where the byte that
    /// stopped it stands.
    /// @{
    std::size_t offset() const;
    std::size_t line() const;
    std::size_t column() const;
    /// @}

private:
    struct State;
    State* state_;
};

#endif  // DNSARRAY_READING_H
