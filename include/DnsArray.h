// SPDX-License-Identifier: MIT
/// @file
/// DnsArray: an ordered list of strings and the brace-and-semicolon text form in
/// which DNS configuration code reads and writes such a list.
///
/// @code
///   DnsArray servers("{ 192.0.2.1; ns1.example.net; }");
///   servers.add("2001:db8::53");
///   servers.remove("192.0.2.1");
///   servers.isPresent("ns1.example.net");  // true
///   servers.toString();                    // "{ ns1.example.net; 2001:db8::53; }"
/// @endcode
///
/// Memory management: the caller owns each DnsArray; the array owns its elements
/// and keeps a copy of every string it is given, never a reference. What an
/// operation returns is the caller's: `toString` returns a std::string by value,
/// and the blocks that `toArray` and `toNullTerminatedArray` return, and every
/// string in them, are released by the caller with free() (or `freeArray`).
/// Iterators from `begin` and `end` refer into the array and live no longer than
/// the element they refer to.
///
/// Errors: no operation has error codes or logs anything. Exhausted memory
/// surfaces as std::bad_alloc; each operation below says what state it leaves.
///
/// Threads: the library has no global state. Distinct objects may be used from
/// different threads freely. One object may be read from several threads at once
/// through its const members; any other concurrent use of one object needs the
/// caller's own locking.
///
/// Text is bytes: no encoding is assumed, and equality is byte for byte.
#ifndef DNSARRAY_H
#define DNSARRAY_H

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <list>
#include <ostream>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>
#if __cplusplus >= 201703L
#include <string_view>
#endif

/// Only this class (and the C interface of `<dnsarray/c.h>`) leaves the shared
/// library; everything else in it is hidden.
#define DNSARRAY_API __attribute__((visibility("default")))

/// An ordered list of strings, which reads and writes the brace-and-semicolon
/// text form; a standard container of std::string in every other respect.
///
/// Overloads that do the same thing are documented once, as a group. A member
/// marked "kept for binaries built against 0.1.0" is a symbol that such
/// binaries call: it stays while libdnsarray.so.0 does, even where a newer
/// overload would serve every new caller.
class DNSARRAY_API DnsArray {
public:
    /// Bidirectional iterators of the element list; dereferencing yields the
    /// element string itself.
    /// @{
    using iterator = std::list<std::string>::iterator;
    using const_iterator = std::list<std::string>::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;
    /// @}

    /// The member types of a standard container, so that generic code and the
    /// standard algorithms take a DnsArray as they take a std::list.
    /// @{
    using value_type = std::string;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::string&;
    using const_reference = const std::string&;
    /// @}

    /// Creates an array with no elements.
    DnsArray();

    /// Creates an array from the values of `text`, read as `splitArrayStr`
    /// reads; see there for the rules. A null `text` reads as "".
    ///
    /// Example:
    /// @code
    ///   DnsArray a("{ a; b; }");  // elements: "a", "b"
    /// @endcode
    ///
    /// Reading stops at the first NUL byte of `text`.
    /// Throws std::bad_alloc; then every value read so far is released.
    explicit DnsArray(const char* text);

    /// Deep, independent copies. Copy assignment gives the strong guarantee:
    /// on std::bad_alloc the target is unchanged.
    /// @{
    DnsArray(const DnsArray& other);
    DnsArray& operator=(const DnsArray& other);
    /// @}

    /// Takes the elements of `other`, which is left a valid, empty array.
    /// Iterators into `other` now refer into this array.
    /// @{
    DnsArray(DnsArray&& other) noexcept;
    DnsArray& operator=(DnsArray&& other) noexcept;
    /// @}

    /// Releases every element.
    ~DnsArray();

    /// An array holding `values` as elements, in order, each taken as `add`
    /// takes it: no text is read, so spaces, braces and semicolons stay.
    ///
    /// Example:
    /// @code
    ///   DnsArray a = DnsArray::fromValues({"a b", "c"});  // elements: "a b", "c"
    /// @endcode
    ///
    /// There is deliberately no constructor from a braced list: `DnsArray a{"{ a; b; }"}`
    /// reads the text, as `DnsArray a("{ a; b; }")` does.
    /// Throws std::bad_alloc; nothing is then left allocated.
    static DnsArray fromValues(std::initializer_list<std::string> values);

    /// An array holding the values of [first, last), in order, each converted
    /// to std::string and taken as `add` takes it.
    ///
    /// Example:
    /// @code
    ///   std::vector<std::string> v = {"a", "b"};
    ///   DnsArray a = DnsArray::fromValues(v.begin(), v.end());  // elements: "a", "b"
    /// @endcode
    ///
    /// Throws std::bad_alloc (and whatever the iterators throw); nothing is then
    /// left allocated.
    template <class InputIt>
    static DnsArray fromValues(InputIt first, InputIt last) {
        DnsArray array;
        for (; first != last; ++first) {
            array.add(std::string(*first));
        }
        return array;
    }

    /// Appends `value` after the last element. Duplicates and empty strings
    /// are kept like any other value.
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   a.add("x"); a.add("x");  // elements: "x", "x"
    /// @endcode
    ///
    /// Throws std::bad_alloc; the array is then unchanged.
    void add(std::string value);

    /// Erases every element equal to `value` (same length, same bytes); the
    /// others keep their order. A value equal to no element changes nothing.
    /// Iterators to erased elements become invalid; all others stay valid.
    /// Linear time. The operation throws nothing; making the by-value argument
    /// may throw std::bad_alloc in the caller, before the call.
    void remove(std::string value);

    /// Erases just the element at `position` and gives the iterator to the one
    /// after it, so that a walk can erase as it goes.
    ///
    /// Example:
    /// @code
    ///   for (auto it = a.begin(); it != a.end();)
    ///       it = it->empty() ? a.erase(it) : std::next(it);
    /// @endcode
    ///
    /// `position` must refer to an element of this array (not `end()`).
    /// Iterators to other elements stay valid. Throws nothing.
    iterator erase(const_iterator position);

    /// Erases every element. Iterators other than `end()` become invalid.
    void clear() noexcept;

    /// Erases [first, last) and gives the iterator to the element after them,
    /// as std::list::erase does: the pair form of the erase-remove idiom.
    ///
    /// Example:
    /// @code
    ///   DnsArray a = DnsArray::fromValues({"a", "", "b", ""});
    ///   a.erase(std::remove(a.begin(), a.end(), ""), a.end());  // elements: "a", "b"
    /// @endcode
    ///
    /// [first, last) must be a range of this array. Iterators to other elements
    /// stay valid. Throws nothing.
    iterator erase(const_iterator first, const_iterator last);

    /// Appends `value` after the last element, as `add` does, under the names
    /// that std::back_inserter and generic code call. Duplicates and empty
    /// strings are kept.
    ///
    /// Example:
    /// @code
    ///   std::vector<std::string> v = {"a", "b"};
    ///   std::copy(v.begin(), v.end(), std::back_inserter(a));  // elements: "a", "b"
    /// @endcode
    ///
    /// Throws std::bad_alloc; the array is then unchanged.
    /// @{
    void push_back(const std::string& value);
    void push_back(std::string&& value);
    /// @}

    /// Appends the element std::string(args...) and gives a reference to it.
    ///
    /// Example:
    /// @code
    ///   a.emplace_back(3, 'x');  // elements: "xxx"
    /// @endcode
    ///
    /// Throws std::bad_alloc (and whatever that constructor throws); the array
    /// is then unchanged.
    template <class... Args>
    reference emplace_back(Args&&... args) {
        push_back(std::string(std::forward<Args>(args)...));
        return back();
    }

    /// Inserts `value` before `position` (`end()` appends) and gives the
    /// iterator to it, as std::inserter needs. Every iterator stays valid.
    ///
    /// Example:
    /// @code
    ///   DnsArray a("a;c");
    ///   a.insert(std::next(a.begin()), "b");  // elements: "a", "b", "c"
    /// @endcode
    ///
    /// Throws std::bad_alloc; the array is then unchanged.
    iterator insert(const_iterator position, std::string value);

    /// The first and the last element. The array must not be empty. Throws nothing.
    /// @{
    reference front();
    const_reference front() const;
    reference back();
    const_reference back() const;
    /// @}

    /// Exchanges the elements of the two arrays in constant time; iterators
    /// keep referring to the same elements, now in the other array. Throws
    /// nothing. The free `swap` below does the same, for `using std::swap;`.
    void swap(DnsArray& other) noexcept;

    /// Erases every element equal to one before it, keeping the first of each
    /// where it stands, and gives the number erased. Unlike std::list::unique,
    /// which only merges neighbours, equal elements need not stand together.
    ///
    /// Example:
    /// @code
    ///   DnsArray a("b;a;b;a;c");
    ///   a.removeDuplicates();  // 2; elements: "b", "a", "c"
    /// @endcode
    ///
    /// Linear time on average. Iterators to erased elements become invalid.
    /// Throws std::bad_alloc; the array is then unchanged.
    std::size_t removeDuplicates();

#if __cplusplus >= 201703L
    /// For C++17 callers: the additions and queries straight from a
    /// std::string_view, with no std::string to build for a query. They take
    /// exactly std::string_view, so that a string literal or a std::string
    /// picks the std::string overload and no call is ambiguous.
    ///
    /// Example:
    /// @code
    ///   std::string_view sv = "x";
    ///   a.add(sv);
    ///   a.isPresent(sv) == a.isPresent("x");  // true
    /// @endcode
    ///
    /// `add` and `push_back` throw std::bad_alloc, leaving the array unchanged;
    /// `isPresent` and `remove` throw nothing and allocate nothing.
    /// @{
    template <class View, typename std::enable_if<std::is_same<View, std::string_view>::value, int>::type = 0>
    void add(View value) {
        add(std::string(value));
    }
    template <class View, typename std::enable_if<std::is_same<View, std::string_view>::value, int>::type = 0>
    void push_back(View value) {
        push_back(std::string(value));
    }
    template <class View, typename std::enable_if<std::is_same<View, std::string_view>::value, int>::type = 0>
    bool isPresent(View value) const {
        for (const std::string& element : *this) {
            if (element == value) {
                return true;
            }
        }
        return false;
    }
    template <class View, typename std::enable_if<std::is_same<View, std::string_view>::value, int>::type = 0>
    void remove(View value) {
        for (const_iterator it = cbegin(); it != cend();) {
            it = *it == value ? erase(it) : std::next(it);
        }
    }
    /// @}
#endif

    /// True when at least one element equals `value` byte for byte: no case
    /// folding, no trimming, and a prefix is no match.
    ///
    /// Example:
    /// @code
    ///   DnsArray a("a;b");
    ///   a.isPresent("a");  // true
    ///   a.isPresent("A");  // false
    /// @endcode
    ///
    /// Linear time. The operation throws nothing; making the by-value argument
    /// may throw std::bad_alloc in the caller, before the call. Kept for
    /// binaries built against 0.1.0.
    bool isPresent(std::string value);

    /// As above, for a const array; the value is compared where it stands.
    /// Throws nothing.
    bool isPresent(const std::string& value) const;

    /// The number of elements. Constant time. Throws nothing. The non-const
    /// form is kept for binaries built against 0.1.0.
    /// @{
    std::size_t size();
    std::size_t size() const;
    /// @}

    /// Whether the array holds no element. Throws nothing.
    bool empty() const;

    /// The first element, or `end()` when the array is empty. Iterators stay
    /// valid across `add` and across the removal of other elements. The const
    /// forms, and `cbegin`, give iterators that cannot change an element.
    /// Throws nothing. The non-const form is kept for binaries built against
    /// 0.1.0.
    /// @{
    iterator begin();
    const_iterator begin() const;
    const_iterator cbegin() const;
    /// @}

    /// Past the last element. The non-const form is kept for binaries built
    /// against 0.1.0.
    /// @{
    iterator end();
    const_iterator end() const;
    const_iterator cend() const;
    /// @}

    /// The elements from last to first.
    /// @{
    reverse_iterator rbegin();
    const_reverse_iterator rbegin() const;
    reverse_iterator rend();
    const_reverse_iterator rend() const;
    /// @}

    /// Whether both arrays hold equal elements in the same order (byte for
    /// byte, NUL bytes included). Throws nothing.
    /// @{
    bool operator==(const DnsArray& other) const;
    bool operator!=(const DnsArray& other) const;
    /// @}

    /// A new plain array holding a copy of each element, in order. The block has
    /// exactly `size()` slots and NO terminating null slot. Each copy is made
    /// with strdup(), so it ends at the element's first NUL byte.
    ///
    /// Example:
    /// @code
    ///   std::size_t n = a.size();
    ///   char** v = a.toArray();
    ///   for (std::size_t i = 0; i < n; ++i) free(v[i]);
    ///   free(v);
    /// @endcode
    ///
    /// Ownership: the block (from malloc) and every string in it are the
    /// caller's; free each string, then the block, with free(). For an empty
    /// array the result is whatever malloc(0) gives (null or not); free() it.
    /// Throws std::bad_alloc when any allocation fails; then everything this
    /// call allocated is released and the array is unchanged. The non-const
    /// form is kept for binaries built against 0.1.0.
    /// @{
    char** toArray();
    char** toArray() const;
    /// @}

    /// As `toArray`, with one slot more, holding a null pointer, for the many C
    /// interfaces that take a null-terminated (argv-style) array.
    ///
    /// Example:
    /// @code
    ///   char** v = a.toNullTerminatedArray();
    ///   for (char** p = v; *p != nullptr; ++p) std::puts(*p);
    ///   DnsArray::freeArray(v);
    /// @endcode
    ///
    /// Ownership: the block (from malloc, never null) and every string in it
    /// (from strdup) are the caller's; release them with `freeArray(v)`, or free()
    /// each string and then the block.
    /// Throws std::bad_alloc when any allocation fails; then everything this
    /// call allocated is released.
    char** toNullTerminatedArray() const;

    /// Releases what `toArray` returned: the first `count` strings of `array`,
    /// then the block. `count` is the `size()` the array had then. A null
    /// `array` does nothing.
    static void freeArray(char** array, std::size_t count) noexcept;

    /// Releases what `toNullTerminatedArray` returned: every string up to the
    /// null slot, then the block. A null `array` does nothing.
    static void freeArray(char** array) noexcept;

    /// When the array holds no element: reads `text` into it as `splitArrayStr`
    /// does (up to its first NUL byte; a null `text` reads as "") and gives
    /// true, also when the text yields no value. When it holds an element: gives
    /// false and changes nothing, without looking at `text`.
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   a.populate("{ a; }");  // true; elements: "a"
    ///   a.populate("{ b; }");  // false; elements: "a"
    /// @endcode
    ///
    /// Throws std::bad_alloc; the values appended before the failure stay.
    bool populate(const char* text);

    /// Reads `text` and appends each value it holds, in order, after the
    /// existing elements; the array is not cleared first.
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   a.splitArrayStr("{ a; b c; }");  // elements: "a", "bc"
    ///   a.splitArrayStr(";;a;;;b;;");    // elements: "a", "bc", "a", "b"
    /// @endcode
    ///
    /// Every space (0x20) and every brace is dropped wherever it stands, inside
    /// a value too; what remains is split at ';', and runs of ';' yield no empty
    /// value. Every other byte, tab, line break and NUL included, is kept. No
    /// text is rejected. Linear time.
    /// Throws std::bad_alloc; the values appended before the failure stay.
    void splitArrayStr(std::string text);

    /// Edits `text` in place: removes every non-overlapping occurrence of
    /// `pattern`, found left to right in the original text. The element list is
    /// neither read nor changed. A null or empty pattern changes nothing.
    ///
    /// Example:
    /// @code
    ///   std::string s = "a b c";
    ///   a.removeChars(s, " ");   // s == "abc"
    ///   s = "aabb";
    ///   a.removeChars(s, "ab");  // s == "ab"
    /// @endcode
    ///
    /// Linear time in the length of `text` for a given pattern.
    /// Throws nothing.
    void removeChars(std::string& text, const char* pattern);

    /// The written form: "{ ", then each element up to its first NUL byte
    /// followed by "; ", then "}". No line break is added.
    ///
    /// Example:
    /// @code
    ///   DnsArray().toString();       // "{ }"
    ///   DnsArray("a;b").toString();  // "{ a; b; }"
    /// @endcode
    ///
    /// Read under some rules, the result gives back the same elements when
    /// `firstUnwritable` finds nothing in any of them under those rules.
    /// Throws std::bad_alloc; nothing is then left allocated. The non-const
    /// form is kept for binaries built against 0.1.0.
    /// @{
    std::string toString();
    std::string toString() const;
    /// @}

    struct ReadRules;

    /// Whether `value`, written as `toString` writes it and read back under
    /// `rules`, comes back as itself: the offset of its first byte that stops
    /// it, or `std::string::npos` when none does. Those bytes are a NUL (the
    /// written form ends there), a space, a brace, a semicolon, white space
    /// that `rules` drop, with `rules.comments` a '#' or the '/' that starts
    /// "//" or "/*", and the byte past `rules.maxValueBytes`. The empty value
    /// never comes back, since reading skips it: 0. `rules.maxValues` counts
    /// an array's values, not bytes of one, and plays no part.
    ///
    /// Example:
    /// @code
    ///   DnsArray::firstUnwritable("ns1.example.net") == std::string::npos;  // true
    ///   DnsArray::firstUnwritable("a b");  // 1
    ///   DnsArray::firstUnwritable("a\tb") == std::string::npos;  // true
    ///   DnsArray::firstUnwritable("a\tb", DnsArray::ReadRules::configuration());  // 1
    ///   DnsArray::firstUnwritable("");  // 0
    /// @endcode
    ///
    /// Linear time in the length of `value`. Throws nothing.
    /// @{
    static std::size_t firstUnwritable(const char* value, std::size_t length,
                                       const ReadRules& rules = ReadRules()) noexcept;
    static std::size_t firstUnwritable(const std::string& value,
                                       const ReadRules& rules = ReadRules()) noexcept {
        return firstUnwritable(value.data(), value.size(), rules);
    }
    /// @}

    /// @class DnsArray
    /// @par Reading real configuration text
    /// The members above (the constructor from text, `populate`,
    /// `splitArrayStr`) read by the text form's one rule: drop spaces and
    /// braces, split at ';'. Configuration files also hold line breaks, tabs,
    /// comments and mistakes; the members below (`read`, `readChecked`,
    /// `readStrict` and `Reader`) read them under chosen rules and say where the
    /// reading changed or dropped what a person may have meant. With the
    /// default `ReadRules` they read exactly as `splitArrayStr`.
    ///
    /// What a value costs: a list node (two pointers and a std::string, 48 bytes,
    /// 64 with the allocator's header) and, beyond 15 bytes, a heap block of its
    /// length plus one. So 256 MiB of "a;" reads to 134 million values and about
    /// 8.6 GB; `ReadRules::maxValues` and `maxValueBytes` bound that for untrusted
    /// text. The exports add a pointer and a malloc'd copy (length plus one) per
    /// value.

    /// Which bytes a rules-driven read drops as white space.
    enum class WhiteSpace : unsigned char {
        spaces,  ///< the space (0x20) alone, as `splitArrayStr` reads
        ascii,   ///< space, tab, line feed, vertical tab, form feed and carriage
                 ///< return, and a UTF-8 byte-order mark at the very start
    };

    /// How `read`, `readChecked`, `readStrict` and `Reader` read a text. After
    /// white space and comments are dropped, the rules of `splitArrayStr` apply:
    /// braces are dropped wherever they stand, the rest is split at ';', and no
    /// value is empty.
    struct ReadRules {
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
    struct CheckRules : ReadRules {
        /// At most `maxFindings` findings, 0 for none. The finding past the
        /// limit stops the read: a tooManyFindings finding, the last, stands in
        /// its place; the value open there is not appended, and nothing after it
        /// is read.
        std::size_t maxFindings;

        /// No limit on findings, and the text form's own rule; or `rules` with
        /// at most `maxFindings` findings.
        /// @{
        CheckRules() : maxFindings(0) {}
        explicit CheckRules(const ReadRules& rules, std::size_t maxFindings = 0)
            : ReadRules(rules), maxFindings(maxFindings) {}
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
    struct Finding {
        /// One bit each, so that a set of kinds is their bitwise or. openQuote,
        /// nestedList and tooDeep only the statement reader (`readList`,
        /// `listPaths`) gives; `allKinds` keeps its meaning and leaves them out.
        enum Kind : unsigned {
            joinedWords = 1u << 0,       ///< white space dropped between two value bytes
            braceInValue = 1u << 1,      ///< a brace dropped between two value bytes
            nestedBrace = 1u << 2,       ///< a '{' while one is open
            unbalancedBrace = 1u << 3,   ///< a '}' with none open, or a '{' never closed
            outsideBraces = 1u << 4,     ///< a value byte before the first '{' or after a '}' closed the list
            emptyValue = 1u << 5,        ///< a ';' with nothing kept since the one before
            missingSemicolon = 1u << 6,  ///< the last value is not followed by ';'
            whiteSpaceInValue = 1u << 7,  ///< spaces rule: tab, line end or other white space kept in a value
            byteOrderMark = 1u << 8,      ///< spaces rule: a UTF-8 byte-order mark kept at the start
            commentLike = 1u << 9,        ///< comments off: a value that starts with `#`, `//` or `/*`
            quote = 1u << 10,             ///< a `"` or `'` kept in a value
            nulByte = 1u << 11,           ///< a NUL byte kept in a value
            openComment = 1u << 12,       ///< a "/*" never closed: the rest of the text is dropped
            tooManyValues = 1u << 13,     ///< a value past `maxValues`: the read stopped there
            valueTooLong = 1u << 14,      ///< a value past `maxValueBytes`: the read stopped there
            tooManyFindings = 1u << 15,  ///< a finding past `CheckRules::maxFindings`: the read stopped there
            moreBraces = 1u << 16,       ///< more brace findings in one gap than are given one by one
            // Kinds that only the statement reader (`readList`, `listPaths`)
            // gives; `allKinds` keeps its meaning and leaves them out.
            openQuote = 1u << 17,   ///< a '"' never closed: the rest of the text is that word
            nestedList = 1u << 18,  ///< a block with no words before it: kept untouched, no value
            tooDeep = 1u << 19,     ///< a '{' past `maxDepth`: the read stopped there
        };
        enum : unsigned {
            allKinds =
                (1u << 17) -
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
    struct Place {
        std::size_t begin;      ///< the offset of the value's first kept byte
        std::size_t end;        ///< one past the offset of its last kept byte
        std::size_t semicolon;  ///< the offset of its ';', or `Finding::noValue`
    };

    /// Reads text[0, length) under `rules` and appends each value, in order;
    /// NUL bytes are value bytes. A null `text` with length 0 is the empty text.
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   a.read("{ a;\n  # b;\n  c; }", DnsArray::ReadRules::configuration());  // elements: "a", "c"
    /// @endcode
    ///
    /// Gives true, or false when a limit stopped the read (the values before it
    /// stay). Linear time.
    /// Throws std::bad_alloc; the values appended before the failure stay.
    /// @{
    bool read(const char* text, std::size_t length, const ReadRules& rules);
    bool read(const std::string& text, const ReadRules& rules) {
        return read(text.data(), text.size(), rules);
    }
    /// @}

    /// As `read`, and gives every finding, in text order.
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   auto f = a.readChecked("{ 192.0.2.1 192.0.2.2; }", DnsArray::ReadRules());
    ///   // elements: "192.0.2.1192.0.2.2"; f[0].kind == Finding::joinedWords,
    ///   // f[0].line == 1, f[0].column == 12, f[0].value == 0
    /// @endcode
    ///
    /// Findings come in text order (by offset). The values are exactly those
    /// that `read` appends under the same rules, and the text that `toString`
    /// writes of values that read back and hold nothing a finding is about (a
    /// quote, a NUL byte, white space kept, a comment-like start) has no
    /// finding. A limit that stops the read is a finding, the last one.
    /// Linear time.
    /// Throws std::bad_alloc; the values appended before the failure stay.
    /// @{
    std::vector<Finding> readChecked(const char* text, std::size_t length, const ReadRules& rules);
    std::vector<Finding> readChecked(const std::string& text, const ReadRules& rules) {
        return readChecked(text.data(), text.size(), rules);
    }
    /// @}
    /// As above, stopping at `rules.maxFindings` findings: memory bounded by the
    /// limit whatever the text holds (`;;;;` has a finding per byte).
    /// @{
    std::vector<Finding> readChecked(const char* text, std::size_t length, const CheckRules& rules);
    std::vector<Finding> readChecked(const std::string& text, const CheckRules& rules) {
        return readChecked(text.data(), text.size(), rules);
    }
    /// @}

    /// Reads text[0, length) under `rules` unless it has a finding of a kind in
    /// `failOn`: then it appends nothing, stores the first such finding in
    /// `*first` (when `first` is not null) and gives false. A limit that stops
    /// the read fails it whatever `failOn` says, so that a cut list is never
    /// taken for the whole.
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   DnsArray::Finding why;
    ///   a.readStrict("{ a; b }", DnsArray::ReadRules(), &why);  // false, a stays empty;
    ///   // why.kind == Finding::missingSemicolon
    /// @endcode
    ///
    /// It reads no further than the first such finding, and keeps no finding
    /// but that one: memory is that of the values, whatever the text holds.
    /// Throws std::bad_alloc; the array is then unchanged.
    /// @{
    bool readStrict(const char* text, std::size_t length, const ReadRules& rules, Finding* first = nullptr,
                    unsigned failOn = Finding::allKinds);
    bool readStrict(const std::string& text, const ReadRules& rules, Finding* first = nullptr,
                    unsigned failOn = Finding::allKinds) {
        return readStrict(text.data(), text.size(), rules, first, failOn);
    }
    /// @}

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
    class DNSARRAY_API Reader {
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
        bool feed(DnsArray& into, const char* data, std::size_t size,
                  std::vector<Finding>* findings = nullptr, std::vector<Place>* places = nullptr);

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

    /// @name Lists inside statement files
    ///
    /// Whole configuration files of name servers and resolvers are made of
    /// statements, not of one bare list. The members below read such a file
    /// and find one list in it by a path.
    ///
    /// The file: a sequence of statements. A statement is one or more words,
    /// then optionally a block `{ ... }` holding statements or elements, then
    /// `;`. A word is bare (a run of bytes other than ASCII white space, '"',
    /// ';', '{', '}' and a comment's start) or quoted: from '"' to the next '"'
    /// not escaped by a backslash, the quotes part of the word. Comments (`#`
    /// and `//` to the end of the line, `/* ... */` not nested) count as white
    /// space anywhere outside quotes; a UTF-8 byte-order mark at the very start
    /// is dropped. Words or a block after a '}' with no ';' between start a new
    /// statement, with a missingSemicolon finding: so the few statements that
    /// hold two blocks (`inet 127.0.0.1 allow { ... } keys { ... };`) read as
    /// two, the second one's path ending in `keys`.
    ///
    /// A list is a block whose entries are elements: words and ';', no block of
    /// their own. A block with at least one entry that has words and a block is
    /// a block of statements; a block with no words before it, standing as an
    /// entry (a nested anonymous list), is reported (Finding::nestedList), left
    /// as it stands and gives no value. An element's value is its words as
    /// written, quotes kept, joined by one space:
    ///
    /// @code
    ///     allow-transfer { key "xfr-key"; !192.0.2.66; 192.0.2.53 port 53; };
    /// @endcode
    ///
    /// holds the values `key "xfr-key"`, `!192.0.2.66` and `192.0.2.53 port 53`.
    ///
    /// Paths. A path names a list by the words of the statements that lead to
    /// it, from the top level down, all of each statement's words in order:
    ///
    /// @code
    ///     options allow-query                    options { allow-query { ... }; };
    ///     acl trusted                            acl "trusted" { ... };
    ///     zone "example.com" allow-transfer      zone "example.com" { allow-transfer { ... }; };
    ///     zone example.com IN allow-transfer     zone "example.com" IN { allow-transfer { ... }; };
    ///     zone 0/26.2.0.192.in-addr.arpa allow-update
    ///     options allow-query #2                 the second of two such lists
    /// @endcode
    ///
    /// The path's words are separated by ASCII white space and written as the
    /// file writes words: bare, or in double quotes where a backslash escapes
    /// the next byte. Words compare by what they hold, not how they are
    /// written: `"trusted"` and `trusted` are one word, so quotes are needed
    /// only for a word that holds white space, '"', '\\', ';', a brace, '#' or
    /// a comment's start, or is empty. Dots and '/' are word bytes like any
    /// other; bytes compare exactly, case included. When the words lead to
    /// several lists, a last word `#N` (N from 1, in text order) picks one; no
    /// bare word of a file starts with '#', which opens a comment there.
    /// A path matches a list when it holds exactly the words of the list's
    /// statement and of every statement around it, so the split into
    /// statements needs no marking.
    ///
    /// For the command's manual page, this paragraph: "A PATH names one list
    /// of a statement file by the words of the statements that lead to it,
    /// from the top level down, each statement's words whole, separated by
    /// spaces: `options allow-query`, `acl trusted`,
    /// `zone "example.com" allow-transfer`,
    /// `zone 0/26.2.0.192.in-addr.arpa IN allow-update`. A quoted word and a
    /// bare one holding the same bytes are the same word; quote a word that
    /// holds white space, '"', '\\', ';', a brace, '#' or a comment's start.
    /// When the words lead to several lists, a last word `#N` (from 1, in file
    /// order) picks one. A path that selects no list or several, or a
    /// statement with no block or a block of statements, is an error naming
    /// the candidates, with their lines and columns. --paths prints every list
    /// of the file as FILE:LINE:COL: PATH, each PATH one that --at accepts and
    /// that selects exactly that list."
    ///
    /// The lists' places: offsets count bytes from the start of the text, lines
    /// and columns as in Finding. Every read under these members is linear in
    /// the text, keeps an explicit stack (no recursion on the nesting depth)
    /// and copies only the values of the list it reads.
    /// @{

    /// Limits for reading untrusted statement files, 0 for none. `maxValues`
    /// and `maxValueBytes` mean what they mean in ReadRules, for the values of
    /// the list read and for the lists listed (a word, value or listed path
    /// longer than `maxValueBytes` stops the read); `maxDepth` bounds the
    /// nesting of blocks, `maxFindings` the findings, as in CheckRules. The
    /// first thing past a limit stops the read, with a finding (tooManyValues,
    /// valueTooLong, tooDeep, tooManyFindings), the last one.
    ///
    /// Memory without limits: the text is never copied; reading a list keeps
    /// its values, an open block costs 40 bytes of stack, a finding 40, and
    /// a listed list its path. The default has no limit.
    struct StatementRules {
        std::size_t maxValues;      ///< at most this many values, or lists listed
        std::size_t maxValueBytes;  ///< at most this many bytes in a word, value or path
        std::size_t maxDepth;       ///< at most this many blocks one inside another
        std::size_t maxFindings;    ///< at most this many findings

        /// No limits.
        StatementRules() : maxValues(0), maxValueBytes(0), maxDepth(0), maxFindings(0) {}
        /// The limits of `rules` (its white-space and comment rules do not
        /// apply: a statement file is always read with both), no depth or
        /// findings limit.
        explicit StatementRules(const ReadRules& rules)
            : maxValues(rules.maxValues), maxValueBytes(rules.maxValueBytes), maxDepth(0), maxFindings(0) {}
    };

    /// A list of a statement file: the path that selects it and where it stands.
    struct StatementList {
        std::string path;    ///< as `listPaths` writes it: exactly this list
        std::size_t offset;  ///< of its statement's first word
        std::size_t line;    ///< of that word, 1-based
        std::size_t column;  ///< 1-based, in bytes
        std::size_t open;    ///< offset of its '{'
        std::size_t close;   ///< offset of its '}', or Finding::noValue when never closed
    };

    /// What `readList` found, or why it found no single list.
    struct ListLookup {
        /// What the lookup came to.
        enum Outcome : unsigned {
            found,         ///< the path selects one list: its values were appended
            noList,        ///< the path selects no list (nor a statement), or fewer than its `#N`
            severalLists,  ///< the path selects more than one list (add `#N`)
            notAList,      ///< the path names a statement with no block, or a block of statements
            badPath,       ///< the path itself is malformed (an open quote, an empty path, a bad `#N`)
            stopped,       ///< a limit stopped the read before the whole text was seen
        };
        Outcome outcome;  ///< what the lookup came to
        /// For anything but `found`: one line, with LINE:COL where it points
        /// into the text, naming at most ten candidates, each as a path that
        /// selects it, such as
        /// "no list at `options allow-qury`; lists under `options`:
        /// `options allow-query` (2:5), `options forwarders` (3:5)".
        /// Empty for `found`.
        std::string message;
        /// The lists the message names, every one of them, in text order:
        /// for severalLists those selected, each path with its `#N`; for
        /// notAList the lists inside the block named; for noList those that
        /// end in the path's last word, else those under its first word, else
        /// every list.
        std::vector<StatementList> candidates;
        /// For `found`: the list, its path the one given, written as
        /// `listPaths` writes paths.
        StatementList list;
        /// For `found`: the place of each value appended, in order (the
        /// element's first and last word, and its ';' or Finding::noValue).
        std::vector<Place> places;
        /// The findings of the whole text, in text order, whatever the
        /// outcome (but the finding of a limit that stopped the read, which
        /// comes last). `Finding::value` indexes the values appended, so it is
        /// noValue in all but a `found` lookup's findings about an element.
        std::vector<Finding> findings;

        ListLookup() : outcome(noList), list(), places(), findings() {}
    };

    /// Reads the list that `path` selects in the statement file
    /// text[0, length) and appends its values, in order; a `found` outcome
    /// says it did. On any other outcome nothing is appended, and the
    /// message says why, naming the candidates. A null `text` with length 0
    /// is the empty text; NUL bytes are word bytes (reported as nulByte).
    ///
    /// Example:
    /// @code
    ///   DnsArray a;
    ///   DnsArray::ListLookup at = a.readList("options {\n  allow-query { trusted; localhost; };\n};\n",
    ///                                        "options allow-query");
    ///   // elements: "trusted", "localhost"; at.outcome == DnsArray::ListLookup::found;
    ///   // at.list.line == 2; at.list.column == 3; at.list.open == 24; at.places[0].begin == 26
    /// @endcode
    ///
    /// Linear in the text. Owns nothing: the result is the caller's.
    /// Throws std::bad_alloc; the array is then unchanged.
    ListLookup readList(const char* text, std::size_t length, const char* path, std::size_t pathLength,
                        const StatementRules& rules = StatementRules());
    ListLookup readList(const std::string& text, const std::string& path,
                        const StatementRules& rules = StatementRules()) {
        return readList(text.data(), text.size(), path.data(), path.size(), rules);
    }

    /// Every list of the statement file text[0, length), in text order, each
    /// with the path that selects exactly it (`readList` given that path
    /// finds that list) and where it stands; `*findings` (when not null) gets
    /// the findings of the whole text.
    ///
    /// Example:
    /// @code
    ///   std::vector<DnsArray::StatementList> lists = DnsArray::listPaths(
    ///       "acl \"trusted\" { 192.0.2.0/24; };\nzone \"example.com\" { allow-transfer { none; }; };\n");
    ///   lists.size();     // 2
    ///   lists[0].path;    // "acl trusted"
    ///   lists[1].path;    // "zone example.com allow-transfer"
    ///   lists[1].line;    // 2
    ///   lists[1].column;  // 22
    /// @endcode
    ///
    /// A word is written bare when it needs no quotes, else quoted with '"'
    /// and '\\' escaped; lists that the same words lead to are told apart by
    /// `#N`. A limit that stops the read ends the list there.
    /// Throws std::bad_alloc.
    static std::vector<StatementList> listPaths(const char* text, std::size_t length,
                                                std::vector<Finding>* findings = nullptr,
                                                const StatementRules& rules = StatementRules());
    static std::vector<StatementList> listPaths(const std::string& text,
                                                std::vector<Finding>* findings = nullptr,
                                                const StatementRules& rules = StatementRules()) {
        return listPaths(text.data(), text.size(), findings, rules);
    }
    /// @}

    /// @name Editing a list in its own layout
    ///
    /// The members above read a list and `toString` writes it anew, in the
    /// written form. A configuration file is kept by people: its comments,
    /// line ends (LF or CRLF), tabs, byte-order mark and final line end (or
    /// none) matter. The members below make an edit to one list of such a
    /// text and give the new text, byte for byte as it was outside the
    /// elements removed and the values added.
    ///
    /// What goes: every element equal to one of `Edits::remove`, and with
    /// `Edits::unique` every element equal to one before it. A removed element
    /// goes with the ';' that ends it and the blanks after it; a line that it
    /// leaves blank goes whole, with its own trailing comment (`a; # old` on a
    /// line of its own). What comes: each of `Edits::add`, in order, after the
    /// last element kept: on a line of its own, indented as that element, when
    /// the list spans lines; else after it on its line. A text with no list at
    /// all gets one, "{ a; }", at its end.
    ///
    /// Every edit reads its own result back: unless the new text reads to
    /// the intended values (the kept ones in order, then those added), the
    /// edit is refused and no text is given. So is an edit of a text whose
    /// reading is not to be trusted: a value that looks like a comment, a
    /// nested or unbalanced brace, a brace inside a value, a value outside the
    /// braces, or a limit that stopped the read.
    /// @{

    /// The edits to make to one list. The removals apply to the list's
    /// elements, the additions come after them: a value both removed and
    /// added moves to the end. Equality is byte for byte, or with ASCII
    /// letters folded when `ignoreCase` is set.
    struct Edits {
        std::vector<std::string> add;     ///< values appended after those kept, in order
        std::vector<std::string> remove;  ///< every element equal to one of these goes
        bool unique;                      ///< keep the first of equal values, the added ones included
        bool addIfAbsent;                 ///< an added value already kept, or added before, is not added
        bool ignoreCase;                  ///< fold ASCII letters in remove, unique and addIfAbsent

        /// No edit at all.
        Edits() : add(), remove(), unique(false), addIfAbsent(false), ignoreCase(false) {}
    };

    /// What an edit gave, or why it gave nothing.
    struct EditResult {
        /// What the edit came to.
        enum Outcome : unsigned {
            edited,        ///< `text` is the new text (the old one when no edit applied)
            misread,       ///< the reading has a finding that makes an edit unsafe: `finding`
            noRoom,        ///< no list to add to, and the text ends inside an unclosed comment: `finding`
            notReadBack,   ///< the new text would not read back to the intended values
            noList,        ///< editAt: the path matches no statement, as ListLookup says
            severalLists,  ///< editAt: the path selects several lists
            notAList,      ///< editAt: the path names a statement with no block, or a block of statements
            badPath,       ///< editAt: the path itself is malformed
            stopped,       ///< editAt: a limit stopped the read before the whole file was seen
        };
        Outcome outcome;      ///< what the edit came to
        std::string text;     ///< for `edited`: the new text
        std::string message;  ///< for anything but `edited`: one sentence, LINE:COL first
                              ///< where it points into the text
        Finding finding;      ///< for misread and noRoom: the finding that refuses the edit

        EditResult() : outcome(edited), text(), message(), finding() {}
    };

    /// Edits the list of text[0, length), read under `rules` as `read`
    /// reads it, keeping the text's layout.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.remove.push_back("192.0.2.1");
    ///   e.add.push_back("192.0.2.9");
    ///   DnsArray::EditResult r = DnsArray::editList("{\r\n\t192.0.2.1; # old\r\n\t192.0.2.2;\r\n}",
    ///                                               DnsArray::ReadRules::configuration(), e);
    ///   // r.outcome == DnsArray::EditResult::edited;
    ///   // r.text == "{\r\n\t192.0.2.2;\r\n\t192.0.2.9;\r\n}"
    /// @endcode
    ///
    /// A text with no finding from the list above is edited; a missing last
    /// ';' is put in before a value is added after it. A null `text` with
    /// length 0 is the empty text. Linear in the text and the edits; holds
    /// the text's places of the elements removed, and the new text.
    /// Owns nothing: the result is the caller's.
    /// Throws std::bad_alloc, and then gives nothing.
    static EditResult editList(const char* text, std::size_t length, const ReadRules& rules,
                               const Edits& edits);
    static EditResult editList(const std::string& text, const ReadRules& rules, const Edits& edits) {
        return editList(text.data(), text.size(), rules, edits);
    }

    /// Edits the list that `path` selects in the statement file
    /// text[0, length), as `readList` finds it, keeping the file's layout:
    /// every byte outside the elements removed and the values added stays,
    /// the other statements and lists included.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.remove.push_back("192.0.2.2");
    ///   e.add.push_back("key \"xfr-key\"");
    ///   std::string conf = "zone \"example.com\" {\n\tallow-transfer { 192.0.2.2; };\n};\n";
    ///   DnsArray::EditResult r = DnsArray::editAt(conf, "zone example.com allow-transfer", e);
    ///   // r.text == "zone \"example.com\" {\n\tallow-transfer { key \"xfr-key\"; };\n};\n"
    /// @endcode
    ///
    /// A value is written as given, words and quotes as the file writes them
    /// (`key "xfr-key"`, `192.0.2.53 port 53`); the read back refuses one that
    /// would not come back as itself. A path that selects no list or several
    /// gives the outcome and the message of `readList`, naming the candidates.
    /// A file with an unbalanced brace, an unclosed quote or comment, or
    /// blocks past `rules.maxDepth` is refused (`misread`), since which list a
    /// path selects is then in doubt. A null `text` with length 0 is the
    /// empty text. Linear in the text: it is read twice, once to find the
    /// list and once to read the result back.
    /// Owns nothing: the result is the caller's.
    /// Throws std::bad_alloc, and then gives nothing.
    static EditResult editAt(const char* text, std::size_t length, const char* path, std::size_t pathLength,
                             const Edits& edits, const StatementRules& rules = StatementRules());
    static EditResult editAt(const std::string& text, const std::string& path, const Edits& edits,
                             const StatementRules& rules = StatementRules()) {
        return editAt(text.data(), text.size(), path.data(), path.size(), edits, rules);
    }

    /// One change that an edit makes: text[at, at + length) becomes
    /// `insert`, in the offsets of the text edited.
    struct EditSplice {
        std::size_t at;      ///< where the change starts in the old text
        std::size_t length;  ///< how many of its bytes go
        std::string insert;  ///< what stands in their place
    };

    /// As `editList`, giving the changes in place of the new text: on
    /// `edited`, `splices` holds them in text order, each at or past the end
    /// of the one before (none when nothing changes), and `text` of the
    /// result stays empty. The new text is the old one's bytes between the
    /// changes, each change's `insert` in its place: a caller writes those
    /// stretches of the text it holds (with `writev`, say) and never holds a
    /// second copy. The edit is read back all the same, a piece at a time.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.remove.push_back("a");
    ///   e.add.push_back("c");
    ///   std::vector<DnsArray::EditSplice> s;
    ///   const std::string text = "{ a; b; }";
    ///   DnsArray::EditResult r = DnsArray::editListSplices(text.data(), text.size(), DnsArray::ReadRules(),
    ///   e, s);
    ///   // r.outcome == DnsArray::EditResult::edited; s.size() == 2;
    ///   // s[0].at == 2, s[0].length == 3, s[0].insert == "";
    ///   // s[1].at == 7, s[1].length == 0, s[1].insert == " c;"
    /// @endcode
    ///
    /// On any other outcome `splices` is empty. Holds what `editList` holds
    /// but the new text. Throws std::bad_alloc, and then gives nothing.
    static EditResult editListSplices(const char* text, std::size_t length, const ReadRules& rules,
                                      const Edits& edits, std::vector<EditSplice>& splices);

    /// As `editAt`, giving the changes in place of the new text, as
    /// `editListSplices` does; they all fall inside the list's braces.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.add.push_back("192.0.2.9");
    ///   std::vector<DnsArray::EditSplice> s;
    ///   const std::string conf = "acl a { 192.0.2.1; };\n";
    ///   DnsArray::editAtSplices(conf.data(), conf.size(), "acl a", 5, e, s);
    ///   // s.size() == 1; s[0].at == 18; s[0].insert == " 192.0.2.9;"
    /// @endcode
    ///
    /// Throws std::bad_alloc, and then gives nothing.
    static EditResult editAtSplices(const char* text, std::size_t length, const char* path,
                                    std::size_t pathLength, const Edits& edits,
                                    std::vector<EditSplice>& splices,
                                    const StatementRules& rules = StatementRules());
    /// @}

private:
    std::list<std::string> elements_;
};

/// Writes the written form of `array`, as `toString` gives it, with no line break.
///
/// Example:
/// @code
///   std::cout << DnsArray("a;b") << '\n';  // prints "{ a; b; }"
/// @endcode
///
/// Throws std::bad_alloc, and whatever the stream is set to throw.
inline std::ostream& operator<<(std::ostream& out, const DnsArray& array) { return out << array.toString(); }

/// Exchanges the elements of `a` and `b`, as `a.swap(b)`. Throws nothing.
inline void swap(DnsArray& a, DnsArray& b) noexcept { a.swap(b); }

#endif  // DNSARRAY_H
