// SPDX-License-Identifier: MIT
// The public header as released in 0.1.0, kept so that a test can build a
// consumer against it and run that against the current library.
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
// and the block that `toArray` returns, and every string in it, are released by
// the caller with free(). Iterators from `begin` and `end` refer into the array
// and live no longer than the element they refer to.
//
// Errors: no operation has error codes or logs anything. Exhausted memory
// surfaces as std::bad_alloc; each operation below says what state it leaves.
//
// Threads: the library has no global state. One object is not synchronised;
// distinct objects may be used from different threads freely.
//
// Text is bytes: no encoding is assumed, and equality is byte for byte.
#ifndef DNSARRAY_H
#define DNSARRAY_H

#include <cstddef>
#include <list>
#include <string>

// Only this class leaves the shared library; everything else in it is hidden.
#define DNSARRAY_API __attribute__((visibility("default")))

class DNSARRAY_API DnsArray {
public:
    // Bidirectional iterator of the element list; dereferencing yields the
    // element string itself.
    using iterator = std::list<std::string>::iterator;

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
    // Throws nothing.
    void remove(std::string value);

    // True when at least one element equals `value` byte for byte: no case
    // folding, no trimming, and a prefix is no match.
    //
    // Example:
    //   DnsArray a("a;b");
    //   a.isPresent("a");  // true
    //   a.isPresent("A");  // false
    //
    // Throws nothing.
    bool isPresent(std::string value);

    // The number of elements. Constant time. Throws nothing.
    std::size_t size();

    // The first element, or `end()` when the array is empty. Iterators stay
    // valid across `add` and across the removal of other elements.
    iterator begin();

    // Past the last element.
    iterator end();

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

private:
    std::list<std::string> elements_;
};

#endif  // DNSARRAY_H
