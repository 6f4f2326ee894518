// SPDX-License-Identifier: MIT
// DnsArray: an ordered list of strings and the brace-and-semicolon text form in
// which DNS configuration code reads and writes such a list.
//
//   DnsArray servers("{ 192.0.2.1; ns1.example.net; }");
//   servers.add("2001:db8::53");
//   servers.remove("192.0.2.1");
//   servers.isPresent("ns1.example.net");  // true
//   servers.toString();                    // "{ ns1.example.net; 2001:db8::53; }"
//
// Memory management: the caller owns each DnsArray; the array owns its elements
// and keeps a copy of every string it is given, never a reference. What an
// operation returns is the caller's: `toString` returns a std::string by value,
// and the blocks that `toArray` and `toNullTerminatedArray` return, and every
// string in them, are released by the caller with free() (or `freeArray`).
// Iterators from `begin` and `end` refer into the array and live no longer than
// the element they refer to.
//
// Errors: no operation has error codes or logs anything. Exhausted memory
// surfaces as std::bad_alloc; each operation below says what state it leaves.
//
// Threads: the library has no global state. Distinct objects may be used from
// different threads freely. One object may be read from several threads at once
// through its const members; any other concurrent use of one object needs the
// caller's own locking.
//
// Text is bytes: no encoding is assumed, and equality is byte for byte.
#ifndef DNSARRAY_H
#define DNSARRAY_H

#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <list>
#include <ostream>
#include <string>

// Only this class (and the C interface of <dnsarray/c.h>) leaves the shared
// library; everything else in it is hidden.
#define DNSARRAY_API __attribute__((visibility("default")))

// The C interface (<dnsarray/c.h>) wraps one DnsArray and reads and writes its
// list directly, so that C callers pay for no temporary strings.
struct dnsarray;

class DNSARRAY_API DnsArray {
public:
    // Bidirectional iterators of the element list; dereferencing yields the
    // element string itself.
    using iterator = std::list<std::string>::iterator;
    using const_iterator = std::list<std::string>::const_iterator;
    using reverse_iterator = std::reverse_iterator<iterator>;
    using const_reverse_iterator = std::reverse_iterator<const_iterator>;

    // The member types of a standard container, so that generic code and the
    // standard algorithms take a DnsArray as they take a std::list.
    using value_type = std::string;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = std::string&;
    using const_reference = const std::string&;

    // Creates an array with no elements.
    DnsArray();

    // Creates an array from the values of `text`, read as `splitArrayStr`
    // reads; see there for the rules. A null `text` reads as "".
    //
    // Example:
    //   DnsArray a("{ a; b; }");  // elements: "a", "b"
    //
    // Reading stops at the first NUL byte of `text`.
    // Throws std::bad_alloc; then every value read so far is released.
    explicit DnsArray(const char* text);

    // Deep, independent copies. Copy assignment gives the strong guarantee:
    // on std::bad_alloc the target is unchanged.
    DnsArray(const DnsArray& other);
    DnsArray& operator=(const DnsArray& other);

    // Takes the elements of `other`, which is left a valid, empty array.
    // Iterators into `other` now refer into this array.
    DnsArray(DnsArray&& other) noexcept;
    DnsArray& operator=(DnsArray&& other) noexcept;

    // Releases every element.
    ~DnsArray();

    // An array holding `values` as elements, in order, each taken as `add`
    // takes it: no text is read, so spaces, braces and semicolons stay.
    //
    // Example:
    //   DnsArray a = DnsArray::fromValues({"a b", "c"});  // elements: "a b", "c"
    //
    // There is deliberately no constructor from a braced list: `DnsArray a{"{ a; b; }"}`
    // reads the text, as `DnsArray a("{ a; b; }")` does.
    // Throws std::bad_alloc; nothing is then left allocated.
    static DnsArray fromValues(std::initializer_list<std::string> values);

    // An array holding the values of [first, last), in order, each converted
    // to std::string and taken as `add` takes it.
    //
    // Example:
    //   std::vector<std::string> v = {"a", "b"};
    //   DnsArray a = DnsArray::fromValues(v.begin(), v.end());  // elements: "a", "b"
    //
    // Throws std::bad_alloc (and whatever the iterators throw); nothing is then
    // left allocated.
    template <class InputIt>
    static DnsArray fromValues(InputIt first, InputIt last) {
        DnsArray array;
        for (; first != last; ++first) {
            array.add(std::string(*first));
        }
        return array;
    }

    // Appends `value` after the last element. Duplicates and empty strings
    // are kept like any other value.
    //
    // Example:
    //   a.add("x"); a.add("x");  // two elements "x"
    //
    // Throws std::bad_alloc; the array is then unchanged.
    void add(std::string value);

    // Erases every element equal to `value` (same length, same bytes); the
    // others keep their order. A value equal to no element changes nothing.
    // Iterators to erased elements become invalid; all others stay valid.
    // Linear time. The operation throws nothing; making the by-value argument
    // may throw std::bad_alloc in the caller, before the call.
    void remove(std::string value);

    // Erases just the element at `position` and gives the iterator to the one
    // after it, so that a walk can erase as it goes.
    //
    // Example:
    //   for (auto it = a.begin(); it != a.end();)
    //       it = it->empty() ? a.erase(it) : std::next(it);
    //
    // `position` must refer to an element of this array (not `end()`).
    // Iterators to other elements stay valid. Throws nothing.
    iterator erase(const_iterator position);

    // Erases every element. Iterators other than `end()` become invalid.
    void clear() noexcept;

    // True when at least one element equals `value` byte for byte: no case
    // folding, no trimming, and a prefix is no match.
    //
    // Example:
    //   DnsArray a("a;b");
    //   a.isPresent("a");  // true
    //   a.isPresent("A");  // false
    //
    // Linear time. The operation throws nothing; making the by-value argument
    // may throw std::bad_alloc in the caller, before the call.
    bool isPresent(std::string value);

    // As above, for a const array; the value is compared where it stands.
    // Throws nothing.
    bool isPresent(const std::string& value) const;

    // The number of elements. Constant time. Throws nothing.
    std::size_t size();
    std::size_t size() const;

    // Whether the array holds no element. Throws nothing.
    bool empty() const;

    // The first element, or `end()` when the array is empty. Iterators stay
    // valid across `add` and across the removal of other elements. The const
    // forms, and `cbegin`, give iterators that cannot change an element.
    // Throws nothing.
    iterator begin();
    const_iterator begin() const;
    const_iterator cbegin() const;

    // Past the last element.
    iterator end();
    const_iterator end() const;
    const_iterator cend() const;

    // The elements from last to first.
    reverse_iterator rbegin();
    const_reverse_iterator rbegin() const;
    reverse_iterator rend();
    const_reverse_iterator rend() const;

    // Whether both arrays hold equal elements in the same order (byte for
    // byte, NUL bytes included). Throws nothing.
    bool operator==(const DnsArray& other) const;
    bool operator!=(const DnsArray& other) const;

    // A new plain array holding a copy of each element, in order. The block has
    // exactly `size()` slots and NO terminating null slot. Each copy is made
    // with strdup(), so it ends at the element's first NUL byte.
    //
    // Example:
    //   std::size_t n = a.size();
    //   char** v = a.toArray();
    //   for (std::size_t i = 0; i < n; ++i) free(v[i]);
    //   free(v);
    //
    // Ownership: the block (from malloc) and every string in it are the
    // caller's; free each string, then the block, with free(). For an empty
    // array the result is whatever malloc(0) gives (null or not); free() it.
    // Throws std::bad_alloc when any allocation fails; then everything this
    // call allocated is released and the array is unchanged.
    char** toArray();
    char** toArray() const;

    // As `toArray`, with one slot more, holding a null pointer, for the many C
    // interfaces that take a null-terminated (argv-style) array.
    //
    // Example:
    //   char** v = a.toNullTerminatedArray();
    //   for (char** p = v; *p != nullptr; ++p) std::puts(*p);
    //   DnsArray::freeArray(v);
    //
    // Ownership: the block (from malloc, never null) and every string in it
    // (from strdup) are the caller's; release them with `freeArray(v)`, or free()
    // each string and then the block.
    // Throws std::bad_alloc when any allocation fails; then everything this
    // call allocated is released.
    char** toNullTerminatedArray() const;

    // Releases what `toArray` returned: the first `count` strings of `array`,
    // then the block. `count` is the `size()` the array had then. A null
    // `array` does nothing.
    static void freeArray(char** array, std::size_t count) noexcept;

    // Releases what `toNullTerminatedArray` returned: every string up to the
    // null slot, then the block. A null `array` does nothing.
    static void freeArray(char** array) noexcept;

    // When the array holds no element: reads `text` into it as `splitArrayStr`
    // does (up to its first NUL byte; a null `text` reads as "") and gives
    // true, also when the text yields no value. When it holds an element: gives
    // false and changes nothing, without looking at `text`.
    //
    // Example:
    //   DnsArray a;
    //   a.populate("{ a; }");  // true; elements: "a"
    //   a.populate("{ b; }");  // false; elements: "a"
    //
    // Throws std::bad_alloc; the values appended before the failure stay.
    bool populate(const char* text);

    // Reads `text` and appends each value it holds, in order, after the
    // existing elements; the array is not cleared first.
    //
    // Example:
    //   DnsArray a;
    //   a.splitArrayStr("{ a; b c; }");  // elements: "a", "bc"
    //   a.splitArrayStr(";;a;;;b;;");    // elements: "a", "bc", "a", "b"
    //
    // Every space (0x20) and every brace is dropped wherever it stands, inside
    // a value too; what remains is split at ';', and runs of ';' yield no empty
    // value. Every other byte, tab, line break and NUL included, is kept. No
    // text is rejected. Linear time.
    // Throws std::bad_alloc; the values appended before the failure stay.
    void splitArrayStr(std::string text);

    // Edits `text` in place: removes every non-overlapping occurrence of
    // `pattern`, found left to right in the original text. The element list is
    // neither read nor changed. A null or empty pattern changes nothing.
    //
    // Example:
    //   std::string s = "a b c";
    //   a.removeChars(s, " ");   // s == "abc"
    //   s = "aabb";
    //   a.removeChars(s, "ab");  // s == "ab"
    //
    // Linear time in the length of `text` for a given pattern.
    // Throws nothing.
    void removeChars(std::string& text, const char* pattern);

    // The written form: "{ ", then each element up to its first NUL byte
    // followed by "; ", then "}". No line break is added.
    //
    // Example:
    //   DnsArray().toString();       // "{ }"
    //   DnsArray("a;b").toString();  // "{ a; b; }"
    //
    // The result reads back to the same elements when each is non-empty and
    // holds no space, brace, semicolon or NUL byte.
    // Throws std::bad_alloc; nothing is then left allocated.
    std::string toString();
    std::string toString() const;

private:
    friend struct ::dnsarray;

    std::list<std::string> elements_;
};

// Writes the written form of `array`, as `toString` gives it, with no line break.
//
// Example:
//   std::cout << DnsArray("a;b") << '\n';  // prints "{ a; b; }"
//
// Throws std::bad_alloc, and whatever the stream is set to throw.
inline std::ostream& operator<<(std::ostream& out, const DnsArray& array) { return out << array.toString(); }

#endif  // DNSARRAY_H
