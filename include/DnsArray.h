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

    /// The nested types: the reading rules and what a read finds, in
    /// <dnsarray/reading.h>; statement files, in <dnsarray/statements.h>;
    /// edits, in <dnsarray/edits.h>; the values of a text as views, without
    /// building an array, in <dnsarray/views.h>. This header includes each after the
    /// class, since a nested type defined on its own needs the class whole.
    enum class WhiteSpace : unsigned char;
    struct ReadRules;
    struct CheckRules;
    struct Finding;
    struct Place;
    class Reader;
    struct StatementRules;
    struct StatementList;
    struct ListLookup;
    struct StatementBlock;
    struct ListValues;
    struct ListView;
    struct Selection;
    struct StatementInclude;
    struct StatementCheck;
    struct Edits;
    struct EditResult;
    struct EditSplice;
    struct EditReport;
    struct View;
    class Views;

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
    /// Without `rules`, under the text form's own, `ReadRules()`.
    /// Linear time in the length of `value`. Throws nothing.
    /// @{
    static std::size_t firstUnwritable(const char* value, std::size_t length,
                                       const ReadRules& rules) noexcept;
    static std::size_t firstUnwritable(const char* value, std::size_t length) noexcept;
    static std::size_t firstUnwritable(const std::string& value, const ReadRules& rules) noexcept;
    static std::size_t firstUnwritable(const std::string& value) noexcept;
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
    std::vector<Finding> readChecked(const std::string& text, const ReadRules& rules);
    /// @}
    /// As above, stopping at `rules.maxFindings` findings: memory bounded by the
    /// limit whatever the text holds (`;;;;` has a finding per byte).
    /// @{
    std::vector<Finding> readChecked(const char* text, std::size_t length, const CheckRules& rules);
    std::vector<Finding> readChecked(const std::string& text, const CheckRules& rules);
    /// @}

    /// Reads text[0, length) under `rules` unless it has a finding of a kind in
    /// `failOn`: then it appends nothing, stores the first such finding in
    /// `*first` (when `first` is not null) and gives false. A limit that stops
    /// the read fails it whatever `failOn` says, so that a cut list is never
    /// taken for the whole. Without `failOn`, every kind in `Finding::allKinds`
    /// fails it.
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
    bool readStrict(const char* text, std::size_t length, const ReadRules& rules, Finding* first,
                    unsigned failOn);
    bool readStrict(const char* text, std::size_t length, const ReadRules& rules, Finding* first = nullptr);
    bool readStrict(const std::string& text, const ReadRules& rules, Finding* first, unsigned failOn);
    bool readStrict(const std::string& text, const ReadRules& rules, Finding* first = nullptr);
    /// @}

    /// @name Lists inside statement files
    ///
    /// Whole configuration files of name servers and resolvers are made of
    /// statements, not of one bare list. The members below read such a file
    /// and find one list in it by a path; <dnsarray/statements.h> says how
    /// the file is read and how a path names a list.
    ///
    /// The lists' places: offsets count bytes from the start of the text, lines
    /// and columns as in Finding. Every read under these members is linear in
    /// the text, keeps an explicit stack (no recursion on the nesting depth)
    /// and copies only the values of the list it reads.
    /// @{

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
    /// Without `rules`, no limits. Linear in the text. Owns nothing: the
    /// result is the caller's.
    /// Throws std::bad_alloc; the array is then unchanged.
    ListLookup readList(const char* text, std::size_t length, const char* path, std::size_t pathLength,
                        const StatementRules& rules);
    ListLookup readList(const char* text, std::size_t length, const char* path, std::size_t pathLength);
    ListLookup readList(const std::string& text, const std::string& path, const StatementRules& rules);
    ListLookup readList(const std::string& text, const std::string& path);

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
    /// `#N`. A limit that stops the read ends the list there; without
    /// `rules`, there is none.
    /// Throws std::bad_alloc.
    static std::vector<StatementList> listPaths(const char* text, std::size_t length,
                                                std::vector<Finding>* findings, const StatementRules& rules);
    static std::vector<StatementList> listPaths(const char* text, std::size_t length,
                                                std::vector<Finding>* findings = nullptr);
    static std::vector<StatementList> listPaths(const std::string& text, std::vector<Finding>* findings,
                                                const StatementRules& rules);
    static std::vector<StatementList> listPaths(const std::string& text,
                                                std::vector<Finding>* findings = nullptr);

    /// The blocks of the statement file text[0, length) that `pattern`
    /// selects (every block when `pattern` is null), in the text order of
    /// their '{': each a list of values, or with `statements` a block of
    /// statements too, with its path, place and count of elements.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Selection s = DnsArray::selectBlocks(
    ///       "options { recursion no; };\nzone \"a.example\" { also-notify { 192.0.2.1; }; };\n",
    ///       "zone * also-notify");
    ///   s.blocks.size();           // 1
    ///   s.blocks[0].list.path;     // "zone a.example also-notify"
    ///   s.blocks[0].elements;      // 1
    ///   DnsArray::selectBlocks("options { recursion no; };", "**", true).blocks[0].statements;  // true
    /// @endcode
    ///
    /// A malformed pattern selects nothing, with outcome badPattern and a
    /// message; a limit that stops the read, outcome stopped. Without
    /// `rules`, no limits. Throws std::bad_alloc.
    static Selection selectBlocks(const char* text, std::size_t length, const char* pattern,
                                  std::size_t patternLength, bool statements, const StatementRules& rules);
    static Selection selectBlocks(const std::string& text, const std::string& pattern,
                                  bool statements = false);

    /// Every list of the statement file text[0, length) that `pattern`
    /// selects (every list when `pattern` is null), read in one pass: each
    /// with its path, place, values and their places, in the text order of
    /// their '{'.
    ///
    /// Example:
    /// @code
    ///   std::string conf = "zone \"a\" { also-notify { 192.0.2.1; }; };\n"
    ///                      "zone \"b\" { also-notify { 192.0.2.2; 192.0.2.3; }; };\n";
    ///   DnsArray::Selection s = DnsArray::readLists(conf, "zone * also-notify");
    ///   s.lists.size();           // 2
    ///   s.lists[1].block.list.path;  // "zone b also-notify"
    ///   s.lists[1].values[1];     // "192.0.2.3"
    /// @endcode
    ///
    /// Memory: the values of the lists selected, and a path for every list
    /// of the text (to number those that the same words lead to). Without
    /// `rules`, no limits. Throws std::bad_alloc.
    static Selection readLists(const char* text, std::size_t length, const char* pattern,
                               std::size_t patternLength, const StatementRules& rules);
    static Selection readLists(const std::string& text, const std::string& pattern);

    /// `readLists` without holding the lists: hands each list that `pattern`
    /// selects (every list when `pattern` is null) to `visit` as the read
    /// passes it, in the same order, with the same path, place, values and
    /// places, its values as views (a ListView, valid for the call alone).
    /// `visit` gives false to end the read there.
    ///
    /// Example:
    /// @code
    ///   std::string conf = "zone \"a\" { also-notify { 192.0.2.1; }; };\n"
    ///                      "acl x { 192.0.2.2;   192.0.2.3 port 53; };\n";
    ///   std::string seen;
    ///   DnsArray::visitLists(conf, "**", [&](const DnsArray::ListView& l) {
    ///       for (std::size_t i = 0; i != l.size; ++i) {
    ///           seen += l.block.list.path + "=" + l.values[i].str() + "|";
    ///       }
    ///       return true;
    ///   });
    ///   seen;  // "zone a also-notify=192.0.2.1|acl x=192.0.2.2|acl x=192.0.2.3 port 53|"
    /// @endcode
    ///
    /// The returned Selection holds the outcome, message, findings and
    /// includes, as `readLists` gives them, and no list. With `numbered`
    /// false, lists that the same words lead to come without their `#N`
    /// (which takes a first read of the text, keeping 8 bytes a list).
    /// Memory: the list at hand (a list that holds nested lists, with
    /// theirs), never the text's other lists. Throws std::bad_alloc, and what
    /// `visit` throws, which ends the read.
    typedef bool (*ListVisit)(void* context, const ListView& list);
    /// `readList` without building the list: the lookup as `readList` gives
    /// it, and, when it is found, its values handed to `visit` once as a
    /// ListView (valid for the call; `visit`'s result is not asked), none
    /// appended anywhere; the lookup's `places` stay empty, as the view
    /// holds them. Memory: 40 bytes a value of the list found, not a string
    /// each. Throws std::bad_alloc, and what `visit` throws.
    static ListLookup visitList(const char* text, std::size_t length, const char* path,
                                std::size_t pathLength, ListVisit visit, void* context,
                                const StatementRules& rules);
    static Selection visitLists(const char* text, std::size_t length, const char* pattern,
                                std::size_t patternLength, ListVisit visit, void* context,
                                const StatementRules& rules, bool numbered);
    template <class Visit>
    static Selection visitLists(const std::string& text, const std::string& pattern, Visit visit);

    /// `selectBlocks` without holding the blocks: each block selected, as
    /// `selectBlocks` gives it, handed to `visit` in the same order. Memory:
    /// 8 bytes a block selected (to number them), and the blocks inside an
    /// open block that may yet be selected (every block inside it, with
    /// `statements`), which wait for it. `visit` gives false to end the
    /// read there. Throws std::bad_alloc, and what `visit` throws.
    typedef bool (*BlockVisit)(void* context, const StatementBlock& block);
    static Selection visitBlocks(const char* text, std::size_t length, const char* pattern,
                                 std::size_t patternLength, bool statements, BlockVisit visit, void* context,
                                 const StatementRules& rules);

    /// The whole-file check of the statement file text[0, length): every
    /// finding, in text order, each with a message that says what to fix.
    ///
    /// Example:
    /// @code
    ///   DnsArray::StatementCheck c =
    ///       DnsArray::checkStatements("options {\n  recursion yes\n  allow-query { any; };\n");
    ///   c.findings.size();  // 2
    ///   c.messages[0];      // "the { of options at 1:9 is never closed"
    ///   c.findings[1].kind == DnsArray::Finding::runOnStatement;  // true
    ///   c.findings[1].line;  // 2
    ///   std::string controls = "controls { inet 127.0.0.1 allow { localhost; } keys { \"k\"; }; };";
    ///   DnsArray::checkStatements(controls).findings.empty();  // true
    /// @endcode
    ///
    /// Without `rules`, no limits. Linear in the text. Throws std::bad_alloc.
    static StatementCheck checkStatements(const char* text, std::size_t length, const StatementRules& rules);
    static StatementCheck checkStatements(const std::string& text);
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
    /// line of its own). A comment that ends right before a removed element,
    /// only blanks between, on its line (`/* retired */ a;`) or alone on the
    /// line above, goes with it; before a trailing comment that stays, the
    /// blanks before a removed element go and those after it stay (a tab
    /// before `# note` stays a tab). What comes: each of `Edits::add`, in order, after the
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
    static EditResult editList(const std::string& text, const ReadRules& rules, const Edits& edits);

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
    /// would not come back as itself. Elements compare word for word, a
    /// quoted word and a bare one holding the same bytes being one word
    /// (`"lab"` is `lab`, in `remove`, `unique` and `addIfAbsent`), and a
    /// removal of an address removes its element whatever `port`, `key` or
    /// `tls` words follow it (`192.0.2.1` removes `192.0.2.1 port 53 key "k"`;
    /// so does `addIfAbsent` find it present). A path that selects no list or several
    /// gives the outcome and the message of `readList`, naming the candidates.
    /// A file with an unbalanced brace, an unclosed quote or comment, or
    /// blocks past `rules.maxDepth` is refused (`misread`), since which list a
    /// path selects is then in doubt. A null `text` with length 0 is the
    /// empty text. Without `rules`, no limits. Linear in the text: it is read
    /// twice, once to find the list and once to read the result back.
    /// Owns nothing: the result is the caller's.
    /// Throws std::bad_alloc, and then gives nothing.
    static EditResult editAt(const char* text, std::size_t length, const char* path, std::size_t pathLength,
                             const Edits& edits, const StatementRules& rules);
    static EditResult editAt(const char* text, std::size_t length, const char* path, std::size_t pathLength,
                             const Edits& edits);
    static EditResult editAt(const std::string& text, const std::string& path, const Edits& edits,
                             const StatementRules& rules);
    static EditResult editAt(const std::string& text, const std::string& path, const Edits& edits);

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
    ///   const std::string t = "{ a; b; }";
    ///   DnsArray::EditResult r = DnsArray::editListSplices(t.data(), t.size(), DnsArray::ReadRules(), e, s);
    ///   // r.outcome == DnsArray::EditResult::edited; s.size() == 2;
    ///   // s[0].at == 2, s[0].length == 3, s[0].insert == "";
    ///   // s[1].at == 7, s[1].length == 0, s[1].insert == " c;"
    /// @endcode
    ///
    /// On any other outcome `splices` is empty. Holds what `editList` holds
    /// but the new text. Throws std::bad_alloc, and then gives nothing.
    static EditResult editListSplices(const char* text, std::size_t length, const ReadRules& rules,
                                      const Edits& edits, std::vector<EditSplice>& splices);
    /// As above, and says what the edit did in `report`, as `editList` with a
    /// report does.
    static EditResult editListSplices(const char* text, std::size_t length, const ReadRules& rules,
                                      const Edits& edits, std::vector<EditSplice>& splices,
                                      EditReport& report);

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
                                    std::vector<EditSplice>& splices, const StatementRules& rules);
    static EditResult editAtSplices(const char* text, std::size_t length, const char* path,
                                    std::size_t pathLength, const Edits& edits,
                                    std::vector<EditSplice>& splices);

    /// As `editList`, and says what the edit did in `report`: the elements
    /// removed, the values added, and each removal that matched no element
    /// with the element nearest to it (sharing the longest start with it, or
    /// holding it, case aside), for a note that names it.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.remove.push_back("ns3.example.net");
    ///   DnsArray::EditReport report;
    ///   DnsArray::editList("{ ns1.example.net; NS3.example.net; }", DnsArray::ReadRules(), e, report);
    ///   // report.removed == 0; report.unmatched.size() == 1;
    ///   // report.unmatched[0] == "ns3.example.net"; report.nearest[0] == "NS3.example.net"
    /// @endcode
    ///
    /// On any outcome but `edited` the report says nothing. Throws
    /// std::bad_alloc, and then gives nothing.
    static EditResult editList(const char* text, std::size_t length, const ReadRules& rules,
                               const Edits& edits, EditReport& report);
    static EditResult editList(const std::string& text, const ReadRules& rules, const Edits& edits,
                               EditReport& report);

    /// As `editAt`, and says what the edit did in `report`, as `editList`
    /// with a report does.
    static EditResult editAt(const char* text, std::size_t length, const char* path, std::size_t pathLength,
                             const Edits& edits, const StatementRules& rules, EditReport& report);
    static EditResult editAt(const std::string& text, const std::string& path, const Edits& edits,
                             const StatementRules& rules, EditReport& report);

    /// As `editAt`, and when the path's list is missing but the block its
    /// other words name is there, once, as a block of statements, the list is
    /// created in it: its last word, written bare, becomes a statement
    /// `WORD { ... };` after the block's last, on a line of its own indented
    /// like the block's statements and ended as the file ends its lines, or
    /// before the '}' one space apart when the block's '}' does not stand
    /// alone on its line. The new list gets the edits and is read back.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.add.push_back("192.0.2.10");
    ///   DnsArray::editOrCreateAt("zone \"b\" {\n\ttype primary;\n};\n", "zone b also-notify", e).text;
    ///   // "zone \"b\" {\n\ttype primary;\n\talso-notify { 192.0.2.10; };\n};\n"
    /// @endcode
    ///
    /// A block that is missing gives `editAt`'s noList; one that several
    /// blocks match, severalLists; a list of values, notAList; a last word
    /// that is not one bare word, badPath; and an edit that would add nothing
    /// to the new list, noList: nothing is created. Throws std::bad_alloc,
    /// and then gives nothing.
    static EditResult editOrCreateAt(const char* text, std::size_t length, const char* path,
                                     std::size_t pathLength, const Edits& edits, const StatementRules& rules);
    static EditResult editOrCreateAt(const std::string& text, const std::string& path, const Edits& edits,
                                     const StatementRules& rules);
    static EditResult editOrCreateAt(const std::string& text, const std::string& path, const Edits& edits);

    /// Edits every list that `paths` select in the statement file
    /// text[0, length) in one run, all or nothing: each path as `editAt`
    /// takes it, or a pattern (`zone * also-notify`, `** allow-transfer`, as
    /// `selectBlocks` reads it) for every list it selects. Each list gets the
    /// edits on its own (`unique` and `addIfAbsent` look at that list); a list
    /// that two paths select is edited once. The file is read once for all the
    /// patterns' lists and once for each other path.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.add.push_back("192.0.2.10");
    ///   e.addIfAbsent = true;
    ///   const std::string conf = "zone \"a.example\" { also-notify { 192.0.2.10; }; };\n"
    ///                            "zone \"b.example\" { also-notify { }; };\n";
    ///   std::vector<std::string> paths(1, "zone * also-notify");
    ///   std::vector<DnsArray::EditReport> reports;
    ///   DnsArray::EditResult r = DnsArray::editPaths(conf.data(), conf.size(), paths, e,
    ///                                                DnsArray::StatementRules(), nullptr, &reports);
    ///   // r.text == "zone \"a.example\" { also-notify { 192.0.2.10; }; };\n"
    ///   //           "zone \"b.example\" { also-notify { 192.0.2.10; }; };\n";
    ///   // reports[0].lists == 2; reports[0].added == 1
    /// @endcode
    ///
    /// When any path selects no list (a pattern included) or several, or
    /// any list's edit is refused, the outcome and message are that one's and
    /// nothing is given. With `splices`, the changes are given there in text
    /// order, as `editAtSplices` gives them, and `text` stays empty; with
    /// `reports`, one report for each path, in order. Linear in the text and
    /// the edits. Throws std::bad_alloc, and then gives nothing.
    static EditResult editPaths(const char* text, std::size_t length, const std::vector<std::string>& paths,
                                const Edits& edits, const StatementRules& rules,
                                std::vector<EditSplice>* splices, std::vector<EditReport>* reports);

    /// As `editPaths`, and a list missing where a path names it is created,
    /// as `editOrCreateAt` creates it: the path's last word names the list,
    /// its other words the blocks. A literal path creates its list in its one
    /// block, refused as `editOrCreateAt` refuses; a pattern, in every block
    /// of statements its other words select (the outermost, where one is
    /// inside another) that holds no statement of that keyword, in a form
    /// the pattern misses or not (`also-notify port 5300 { ... }`). One read
    /// back, all or nothing, splices as `editPaths` gives them; each created
    /// list counts in its path's report as a list, its values as added.
    ///
    /// Example:
    /// @code
    ///   DnsArray::Edits e;
    ///   e.add.push_back("192.0.2.10");
    ///   e.addIfAbsent = true;
    ///   const std::string conf = "zone \"a\" { also-notify { 192.0.2.1; }; };\n"
    ///                            "zone \"b\" {\n\ttype primary;\n};\n";
    ///   std::vector<std::string> paths(1, "zone * also-notify");
    ///   DnsArray::editOrCreatePaths(conf.data(), conf.size(), paths, e, DnsArray::StatementRules(),
    ///                               nullptr, nullptr).text;
    ///   // "zone \"a\" { also-notify { 192.0.2.1; 192.0.2.10; }; };\n"
    ///   // "zone \"b\" {\n\ttype primary;\n\talso-notify { 192.0.2.10; };\n};\n"
    /// @endcode
    ///
    /// A pattern whose last word is `*` or `**` names no list: badPath. A
    /// pattern that selects neither a list nor a block of statements gives
    /// noList; a block whose last statement lacks its ';', notReadBack (the
    /// new list would run on into it). Nothing is created when the edits add
    /// nothing to a list of no values. Throws std::bad_alloc, and then gives
    /// nothing.
    static EditResult editOrCreatePaths(const char* text, std::size_t length,
                                        const std::vector<std::string>& paths, const Edits& edits,
                                        const StatementRules& rules, std::vector<EditSplice>* splices,
                                        std::vector<EditReport>* reports);
    /// @}

private:
    std::list<std::string> elements_;
};

#include <dnsarray/edits.h>
#include <dnsarray/reading.h>
#include <dnsarray/statements.h>
#include <dnsarray/views.h>

// The convenience overloads, here since their bodies need the nested types
// whole; inline, so that they add no symbol to the library.

inline std::size_t DnsArray::firstUnwritable(const char* value, std::size_t length) noexcept {
    return firstUnwritable(value, length, ReadRules());
}
inline std::size_t DnsArray::firstUnwritable(const std::string& value, const ReadRules& rules) noexcept {
    return firstUnwritable(value.data(), value.size(), rules);
}
inline std::size_t DnsArray::firstUnwritable(const std::string& value) noexcept {
    return firstUnwritable(value.data(), value.size(), ReadRules());
}

inline std::vector<DnsArray::Finding> DnsArray::readChecked(const std::string& text, const ReadRules& rules) {
    return readChecked(text.data(), text.size(), rules);
}
inline std::vector<DnsArray::Finding> DnsArray::readChecked(const std::string& text,
                                                            const CheckRules& rules) {
    return readChecked(text.data(), text.size(), rules);
}

inline bool DnsArray::readStrict(const char* text, std::size_t length, const ReadRules& rules,
                                 Finding* first) {
    return readStrict(text, length, rules, first, Finding::allKinds);
}
inline bool DnsArray::readStrict(const std::string& text, const ReadRules& rules, Finding* first,
                                 unsigned failOn) {
    return readStrict(text.data(), text.size(), rules, first, failOn);
}
inline bool DnsArray::readStrict(const std::string& text, const ReadRules& rules, Finding* first) {
    return readStrict(text.data(), text.size(), rules, first, Finding::allKinds);
}

inline DnsArray::ListLookup DnsArray::readList(const char* text, std::size_t length, const char* path,
                                               std::size_t pathLength) {
    return readList(text, length, path, pathLength, StatementRules());
}
inline DnsArray::ListLookup DnsArray::readList(const std::string& text, const std::string& path,
                                               const StatementRules& rules) {
    return readList(text.data(), text.size(), path.data(), path.size(), rules);
}
inline DnsArray::ListLookup DnsArray::readList(const std::string& text, const std::string& path) {
    return readList(text.data(), text.size(), path.data(), path.size(), StatementRules());
}

inline std::vector<DnsArray::StatementList> DnsArray::listPaths(const char* text, std::size_t length,
                                                                std::vector<Finding>* findings) {
    return listPaths(text, length, findings, StatementRules());
}
inline std::vector<DnsArray::StatementList> DnsArray::listPaths(const std::string& text,
                                                                std::vector<Finding>* findings,
                                                                const StatementRules& rules) {
    return listPaths(text.data(), text.size(), findings, rules);
}
inline std::vector<DnsArray::StatementList> DnsArray::listPaths(const std::string& text,
                                                                std::vector<Finding>* findings) {
    return listPaths(text.data(), text.size(), findings, StatementRules());
}

inline DnsArray::Selection DnsArray::selectBlocks(const std::string& text, const std::string& pattern,
                                                  bool statements) {
    return selectBlocks(text.data(), text.size(), pattern.data(), pattern.size(), statements,
                        StatementRules());
}
inline DnsArray::Selection DnsArray::readLists(const std::string& text, const std::string& pattern) {
    return readLists(text.data(), text.size(), pattern.data(), pattern.size(), StatementRules());
}
inline DnsArray::StatementCheck DnsArray::checkStatements(const std::string& text) {
    return checkStatements(text.data(), text.size(), StatementRules());
}

inline DnsArray::EditResult DnsArray::editList(const std::string& text, const ReadRules& rules,
                                               const Edits& edits) {
    return editList(text.data(), text.size(), rules, edits);
}
inline DnsArray::EditResult DnsArray::editList(const std::string& text, const ReadRules& rules,
                                               const Edits& edits, EditReport& report) {
    return editList(text.data(), text.size(), rules, edits, report);
}

inline DnsArray::EditResult DnsArray::editAt(const char* text, std::size_t length, const char* path,
                                             std::size_t pathLength, const Edits& edits) {
    return editAt(text, length, path, pathLength, edits, StatementRules());
}
inline DnsArray::EditResult DnsArray::editAt(const std::string& text, const std::string& path,
                                             const Edits& edits, const StatementRules& rules) {
    return editAt(text.data(), text.size(), path.data(), path.size(), edits, rules);
}
inline DnsArray::EditResult DnsArray::editAt(const std::string& text, const std::string& path,
                                             const Edits& edits) {
    return editAt(text.data(), text.size(), path.data(), path.size(), edits, StatementRules());
}
inline DnsArray::EditResult DnsArray::editOrCreateAt(const std::string& text, const std::string& path,
                                                     const Edits& edits, const StatementRules& rules) {
    return editOrCreateAt(text.data(), text.size(), path.data(), path.size(), edits, rules);
}
inline DnsArray::EditResult DnsArray::editOrCreateAt(const std::string& text, const std::string& path,
                                                     const Edits& edits) {
    return editOrCreateAt(text.data(), text.size(), path.data(), path.size(), edits, StatementRules());
}
inline DnsArray::EditResult DnsArray::editAtSplices(const char* text, std::size_t length, const char* path,
                                                    std::size_t pathLength, const Edits& edits,
                                                    std::vector<EditSplice>& splices) {
    return editAtSplices(text, length, path, pathLength, edits, splices, StatementRules());
}
inline DnsArray::EditResult DnsArray::editAt(const std::string& text, const std::string& path,
                                             const Edits& edits, const StatementRules& rules,
                                             EditReport& report) {
    return editAt(text.data(), text.size(), path.data(), path.size(), edits, rules, report);
}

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
