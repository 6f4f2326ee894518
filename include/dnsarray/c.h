/* SPDX-License-Identifier: MIT */
/** @file
 * The C interface of libdnsarray: the same ordered list of strings and the same
 * brace-and-semicolon text form as DnsArray.h, for C programs and for every
 * language that reaches native code through a C ABI. It lives in the same
 * shared library (link with -ldnsarray, or DnsArray::dnsarray in CMake).
 *
 * @code
 *   dnsarray *servers = dnsarray_new();
 *   if (servers == NULL) return -ENOMEM;
 *   int rc = dnsarray_read(servers, "{ 192.0.2.1; ns1.example.net; }", DNSARRAY_NUL_TERMINATED);
 *   if (rc == 0) rc = dnsarray_add(servers, "2001:db8::53", DNSARRAY_NUL_TERMINATED);
 *   dnsarray_remove(servers, "192.0.2.1", DNSARRAY_NUL_TERMINATED);      // 1
 *   dnsarray_contains(servers, "ns1.example.net", DNSARRAY_NUL_TERMINATED);  // true
 *   char *text = NULL;
 *   if (rc == 0) rc = dnsarray_to_text(servers, &text, NULL);  // "{ ns1.example.net; 2001:db8::53; }"
 *   free(text);
 *   dnsarray_free(servers);
 * @endcode
 *
 * Strings in: every string argument comes with a length in bytes, so values may
 * hold NUL bytes; DNSARRAY_NUL_TERMINATED as the length means "up to the first
 * NUL byte". The library keeps no pointer to what it is given.
 *
 * A null string, in every function: with length 0, a NULL string is the empty
 * string (an empty text to read, the empty value to add, remove or look for).
 * With DNSARRAY_NUL_TERMINATED it is no string at all: nothing is read, added,
 * erased or found, and the call succeeds (0, or no match). With any other
 * length it is invalid: -EINVAL, or, for the functions that cannot fail, no
 * match and nothing erased.
 *
 * Memory management: the caller owns each dnsarray from dnsarray_new and
 * releases it with dnsarray_free. What a function hands out is the caller's:
 * the text of dnsarray_to_text is released with free(), the array of
 * dnsarray_to_strv with dnsarray_strv_free. Pointers passed to a visitor of
 * dnsarray_foreach are the object's and live only during that call.
 *
 * Errors: the int functions give 0 on success and a negative errno value on
 * failure: -ENOMEM when memory runs out, -EINVAL for a null object, output
 * pointer or visitor, or a null string with a length other than 0 or
 * DNSARRAY_NUL_TERMINATED, or a length above PTRDIFF_MAX other than
 * DNSARRAY_NUL_TERMINATED (no object is that large: such a length is a
 * mistake, refused before any byte is read; the functions that cannot fail give
 * no match and erase nothing). On failure no output is touched. Nothing is logged,
 * nothing aborts, and no C++ exception ever leaves these functions. Queries
 * (the functions taking a const dnsarray * and giving no new block) allocate
 * nothing.
 *
 * Threads: no global state. Distinct objects may be used from different threads
 * freely; one object may be read (the functions taking a const dnsarray *) from
 * several threads at once; any other concurrent use needs the caller's locking.
 */
#ifndef DNSARRAY_C_H
#define DNSARRAY_C_H

#include <stdbool.h>
#include <stddef.h>

/** Only the functions it marks leave the shared library; everything else in it
 * is hidden. */
#define DNSARRAY_C_API __attribute__((visibility("default")))

/** As a length: the string ends at its first NUL byte. */
#define DNSARRAY_NUL_TERMINATED ((size_t)-1)

#ifdef __cplusplus
extern "C" {
#endif

/** An ordered list of byte strings; opaque. */
typedef struct dnsarray dnsarray;

/** A new array with no element, or NULL when memory is exhausted. Release it
 * with dnsarray_free. */
DNSARRAY_C_API dnsarray *dnsarray_new(void);

/** Releases `a` and every element. NULL does nothing. */
DNSARRAY_C_API void dnsarray_free(dnsarray *a);

/** Reads `text` by the text form's rules and appends each value it holds, in
 * order, after the existing elements: every space and brace is dropped wherever
 * it stands, the rest is split at ';', and runs of ';' give no empty value.
 * With an explicit length, NUL bytes are value bytes.
 *
 * Example:
 * @code
 *   dnsarray_read(a, "{ a; b c; }", DNSARRAY_NUL_TERMINATED);  // elements: "a", "bc"
 * @endcode
 *
 * Returns 0; -EINVAL for a null `a` or an invalid null `text`; -ENOMEM, and
 * then the values appended before the failure stay. */
DNSARRAY_C_API int dnsarray_read(dnsarray *a, const char *text, size_t length);

/** Appends a copy of `value` after the last element, taken as it is (no text
 * rules: spaces, braces and empty values are kept).
 * Returns 0; -EINVAL for a null `a` or an invalid null `value`; -ENOMEM, and
 * then the array is unchanged. */
DNSARRAY_C_API int dnsarray_add(dnsarray *a, const char *value, size_t length);

/** Erases every element equal to `value` (same length, same bytes); the others
 * keep their order. Gives the number erased: 0 for a null `a` or an invalid
 * null `value`. Never fails, never allocates. */
DNSARRAY_C_API size_t dnsarray_remove(dnsarray *a, const char *value, size_t length);

/** Whether an element equals `value` byte for byte. False for a null `a` or an
 * invalid null `value`. Never fails, never allocates. */
DNSARRAY_C_API bool dnsarray_contains(const dnsarray *a, const char *value, size_t length);

/** The number of elements; 0 for a null `a`. Constant time. */
DNSARRAY_C_API size_t dnsarray_size(const dnsarray *a);

/** The written form: "{ ", then each element up to its first NUL byte followed
 * by "; ", then "}".
 *
 * Example:
 * @code
 *   char *text; size_t n;
 *   dnsarray_read(a, "a;b", DNSARRAY_NUL_TERMINATED);
 *   dnsarray_to_text(a, &text, &n);  // text == "{ a; b; }", n == 9
 *   free(text);
 * @endcode
 *
 * On success *text is a new NUL-terminated string from malloc, the caller's to
 * free(), and *length (when `length` is not NULL) its length without the NUL.
 * Returns 0; -EINVAL for a null `a` or `text`; -ENOMEM. On failure *text and
 * *length are not touched. */
DNSARRAY_C_API int dnsarray_to_text(const dnsarray *a, char **text, size_t *length);

/** A NULL-terminated copy of the elements, in order, each ending at its first
 * NUL byte: argv-style, for the many interfaces that take one.
 *
 * Example:
 * @code
 *   char **v;
 *   if (dnsarray_to_strv(a, &v) == 0) {
 *       for (char **p = v; *p != NULL; ++p) puts(*p);
 *       dnsarray_strv_free(v);
 *   }
 * @endcode
 *
 * On success *strv is a block from malloc of size + 1 pointers, each string from
 * strdup; release it with dnsarray_strv_free (or free() each string, then the
 * block). Returns 0; -EINVAL for a null `a` or `strv`; -ENOMEM, with nothing
 * left allocated and *strv not touched. */
DNSARRAY_C_API int dnsarray_to_strv(const dnsarray *a, char ***strv);

/** Releases what dnsarray_to_strv gave: each string, then the block. NULL does
 * nothing. */
DNSARRAY_C_API void dnsarray_strv_free(char **strv);

/** Calls `visit` on each element in order, with its bytes, its whole length (NUL
 * bytes included) and `user`. The pointer is valid during that call only; the
 * visitor must not change the array. Stops at the first non-zero return of
 * `visit` and returns it; 0 after the whole walk. -EINVAL for a null `a` or
 * `visit`. Allocates nothing. */
DNSARRAY_C_API int dnsarray_foreach(const dnsarray *a,
                                    int (*visit)(const char *value, size_t length, void *user), void *user);

/** Empties `a`: every element is released. NULL does nothing. */
DNSARRAY_C_API void dnsarray_clear(dnsarray *a);

/** A new, independent array with copies of the elements of `a`, in order, in
 * `*copy`, the caller's to release with dnsarray_free.
 * Returns 0; -EINVAL for a null `a` or `copy`; -ENOMEM, with nothing left
 * allocated. On failure *copy is not touched. */
DNSARRAY_C_API int dnsarray_copy(const dnsarray *a, dnsarray **copy);

/** Whether `a` and `b` hold equal elements in the same order, byte for byte. A
 * null array counts as an empty one. Never allocates. */
DNSARRAY_C_API bool dnsarray_equal(const dnsarray *a, const dnsarray *b);

/** Erases every element equal to one before it, keeping the first of each and
 * the order: "{ b; a; b; a; c; }" becomes "{ b; a; c; }". Unlike a removal of
 * neighbours, equal elements need not stand together. Stores the number
 * erased in *removed (when `removed` is not NULL). Linear time on average.
 * Returns 0; -EINVAL for a null `a`; -ENOMEM, with the array unchanged and
 * *removed not touched. */
DNSARRAY_C_API int dnsarray_remove_duplicates(dnsarray *a, size_t *removed);

/** A position in an array, for walking it without a callback. Its members are
 * the library's: set it with dnsarray_cursor_init, use it with
 * dnsarray_cursor_next. It stays valid while the element it stands before is
 * not erased; appending keeps its place (one at the end stays at the end). */
typedef struct dnsarray_cursor {
    const void *at_;  /**< the library's: the element the cursor stands before */
    const void *end_; /**< the library's: the end of the array */
} dnsarray_cursor;

/** Sets `*cursor` before the first element of `a` (NULL: an empty walk). A null
 * `cursor` does nothing. Allocates nothing. */
DNSARRAY_C_API void dnsarray_cursor_init(dnsarray_cursor *cursor, const dnsarray *a);

/** Gives the next element's bytes in *value and its whole length (NUL bytes
 * included) in *length, and moves past it; at the end gives false and leaves
 * both untouched (so it does for a null `cursor`, `value` or `length`). The
 * pointer is the array's own, valid until that element is erased or changed.
 * Allocates nothing. Costs one call a value: where a call is dear (a binding
 * through a foreign-function layer), dnsarray_cursor_next_many walks many
 * values in one.
 *
 * Example:
 * @code
 *   dnsarray_cursor c;
 *   const char *v; size_t n;
 *   for (dnsarray_cursor_init(&c, a); dnsarray_cursor_next(&c, &v, &n);)
 *       printf("%.*s\n", (int)n, v);
 * @endcode
 */
DNSARRAY_C_API bool dnsarray_cursor_next(dnsarray_cursor *cursor, const char **value, size_t *length);

/** Hands out up to `capacity` of the next values of a walk in one call: stores
 * each one's bytes in values[i] and its whole length in lengths[i], and moves
 * past them. Gives how many it stored: fewer than `capacity` only at the end.
 *
 * The walk of dnsarray_cursor_next, in batches, under its rules: each pointer
 * is the array's own, valid until that element is erased or changed, and the
 * cursor stays valid while the element it stands before is not erased. Batches
 * and single steps mix. Costs one call a batch and a few instructions a value;
 * allocates nothing. A NULL `cursor`, `values` or `lengths`, or a `capacity`
 * of 0, stores nothing, leaves the cursor where it is and gives 0.
 *
 * Example:
 * @code
 *   dnsarray_cursor c;
 *   const char *v[64]; size_t n[64], got;
 *   dnsarray_cursor_init(&c, a);
 *   while ((got = dnsarray_cursor_next_many(&c, v, n, 64)) != 0)
 *       for (size_t i = 0; i < got; ++i)
 *           printf("%.*s\n", (int)n[i], v[i]);
 * @endcode
 */
DNSARRAY_C_API size_t dnsarray_cursor_next_many(dnsarray_cursor *cursor, const char **values, size_t *lengths,
                                                size_t capacity);

/** A value as dnsarray_cursor_next_views hands it out: its bytes, the array's
 * own, and its whole length, NUL bytes included. */
typedef struct dnsarray_view {
    const char *data; /**< the value's bytes, not NUL-terminated */
    size_t size;      /**< its length in bytes */
} dnsarray_view;

/** As dnsarray_cursor_next_many, each value's pointer and length side by side
 * in views[i]: one array to fill and to read, the cheapest walk a binding can
 * make. Gives how many it stored: fewer than `capacity` only at the end.
 * Batches of 16 to 32 values walk fastest: the caller's pass over one batch
 * then runs while the processor still waits on the list's nodes, where a pass
 * over 64 or more outgrows that and adds to the walk. A NULL `cursor` or
 * `views`, or a `capacity` of 0, stores nothing, leaves the cursor where it
 * is and gives 0. Allocates nothing.
 *
 * Example:
 * @code
 *   dnsarray_read(a, "{ a; bc; }", DNSARRAY_NUL_TERMINATED);
 *   dnsarray_cursor c;
 *   dnsarray_view v[32];
 *   dnsarray_cursor_init(&c, a);
 *   dnsarray_cursor_next_views(&c, v, 32);  // 2
 *   v[1].size == 2 && memcmp(v[1].data, "bc", 2) == 0;  // true
 *   dnsarray_cursor_next_views(&c, v, 32);  // 0
 * @endcode
 */
DNSARRAY_C_API size_t dnsarray_cursor_next_views(dnsarray_cursor *cursor, dnsarray_view *views,
                                                 size_t capacity);

/** Copies the next values of a walk into `buffer`, one after another and each
 * followed by a NUL byte, and stores each one's whole length in lengths[i]: as
 * many whole values as `size` bytes hold, at most `capacity`. Moves past them,
 * stores the bytes it wrote in *used (when `used` is not NULL) and gives how
 * many values it copied: fewer than `capacity` at the end, or before a value
 * that does not fit what is left. A value of `size` bytes or more never fits:
 * a call that gives 0 before the end asks for a larger buffer (the value's
 * length is what dnsarray_cursor_next gives from a copy of the cursor).
 *
 * For a binding that builds its own strings: one call and one copy a batch,
 * into memory the caller owns, so the values may be turned into strings all
 * at once (split at the NUL bytes when *used is the lengths' sum plus the
 * count and no value holds a NUL). Allocates nothing. A NULL `cursor`,
 * `buffer` or `lengths` copies nothing and gives 0. */
DNSARRAY_C_API size_t dnsarray_cursor_copy_many(dnsarray_cursor *cursor, char *buffer, size_t size,
                                                size_t *lengths, size_t capacity, size_t *used);

/** Sets `*cursor` before element `index` of `a`, as dnsarray_cursor_init sets
 * it before element 0, and gives whether an element stands there: an index at
 * or past the size leaves it at the end. Walks from the nearer end, so the
 * last elements are as near as the first. A null `cursor` does nothing and
 * gives false; a null `a` is an empty array. Allocates nothing. */
DNSARRAY_C_API bool dnsarray_cursor_seek(dnsarray_cursor *cursor, const dnsarray *a, size_t index);

/** Inserts a copy of `value` (`length` bytes, or DNSARRAY_NUL_TERMINATED) before
 * element `index`; an index at or past the size appends. Reaches the place
 * from the nearer end. The null-string rule is dnsarray_add's. Returns 0;
 * -EINVAL for a null `a`; -ENOMEM, with the array unchanged. */
DNSARRAY_C_API int dnsarray_insert(dnsarray *a, size_t index, const char *value, size_t length);

/** Erases up to `count` elements from element `index` on, reaching it from the
 * nearer end, and gives how many it erased (0 for a null `a` or an index at or
 * past the size). Never allocates. */
DNSARRAY_C_API size_t dnsarray_erase(dnsarray *a, size_t index, size_t count);

/* Reading real configuration text: the same rules, findings and limits as
 * DnsArray::ReadRules and DnsArray::Finding in DnsArray.h. */

/** @name Flags of dnsarray_rules
 * The bits of dnsarray_rules.flags.
 * @{ */
#define DNSARRAY_ALL_WHITE_SPACE 0x1u /**< drop tab, LF, VT, FF and CR too, and a UTF-8 BOM at the start */
#define DNSARRAY_COMMENTS 0x2u        /**< drop # and // to the end of the line, and slash-star comments */
/** @} */

/** How a text is read. All zero (or a NULL pointer) is the text form's own
 * rule, as dnsarray_read reads. A flag this library does not know makes the
 * functions that take the rules give -EINVAL (dnsarray_reader_new: NULL).
 *
 * Each value read costs a list node (64 bytes with the allocator's header)
 * and, beyond 15 bytes, a block of its length plus one; the limits bound that
 * for untrusted text. dnsarray_to_strv adds a pointer and a copy per value. */
typedef struct dnsarray_rules {
    unsigned flags;         /**< DNSARRAY_ALL_WHITE_SPACE, DNSARRAY_COMMENTS */
    size_t max_values;      /**< at most this many values; 0: no limit */
    size_t max_value_bytes; /**< at most this many bytes in one value; 0: no limit */
} dnsarray_rules;

/** @name Finding kinds
 * One bit each, the values of DnsArray::Finding::Kind.
 * @{ */
/** White space dropped between two value bytes. */
#define DNSARRAY_FINDING_JOINED_WORDS 0x1u
/** A brace dropped between two value bytes. */
#define DNSARRAY_FINDING_BRACE_IN_VALUE 0x2u
/** A '{' while one is open. */
#define DNSARRAY_FINDING_NESTED_BRACE 0x4u
/** A '}' with none open, or a '{' never closed. */
#define DNSARRAY_FINDING_UNBALANCED_BRACE 0x8u
/** A value byte before the first '{' or after a '}' closed the list. */
#define DNSARRAY_FINDING_OUTSIDE_BRACES 0x10u
/** A ';' with nothing kept since the one before. */
#define DNSARRAY_FINDING_EMPTY_VALUE 0x20u
/** The last value is not followed by ';'. */
#define DNSARRAY_FINDING_MISSING_SEMICOLON 0x40u
/** Spaces rule: tab, line end or other white space kept in a value. */
#define DNSARRAY_FINDING_WHITE_SPACE_IN_VALUE 0x80u
/** Spaces rule: a UTF-8 byte-order mark kept at the start. */
#define DNSARRAY_FINDING_BYTE_ORDER_MARK 0x100u
/** Comments off: a value that starts with #, // or slash-star. */
#define DNSARRAY_FINDING_COMMENT_LIKE 0x200u
/** A double or a single quote kept in a value. */
#define DNSARRAY_FINDING_QUOTE 0x400u
/** A NUL byte kept in a value. */
#define DNSARRAY_FINDING_NUL_BYTE 0x800u
/** A slash-star never closed: the rest of the text is dropped. */
#define DNSARRAY_FINDING_OPEN_COMMENT 0x1000u
/** A value past max_values: the read stopped there. */
#define DNSARRAY_FINDING_TOO_MANY_VALUES 0x2000u
/** A value past max_value_bytes: the read stopped there. */
#define DNSARRAY_FINDING_VALUE_TOO_LONG 0x4000u
/** A finding past max_findings: the read stopped there. */
#define DNSARRAY_FINDING_TOO_MANY_FINDINGS 0x8000u
/** More brace findings in one gap than are given one by one. */
#define DNSARRAY_FINDING_MORE_BRACES 0x10000u
/** Every kind but the statement reader's own. */
#define DNSARRAY_FINDING_ALL 0x1ffffu
/** @} */

/** As dnsarray_finding.value: the finding belongs to no value. */
#define DNSARRAY_NO_VALUE ((size_t)-1)

/** A place where reading changed or dropped what a person may have meant. */
typedef struct dnsarray_finding {
    unsigned kind; /**< one DNSARRAY_FINDING_ bit */
    size_t offset; /**< bytes from the start of the text */
    size_t line;   /**< 1-based */
    size_t column; /**< 1-based, in bytes */
    size_t value;  /**< index among the values this read appended, or DNSARRAY_NO_VALUE */
} dnsarray_finding;

/** What a finding kind means, in a few words; a static string. */
DNSARRAY_C_API const char *dnsarray_finding_describe(unsigned kind);

/** Reads `text` under `rules` (NULL: the text form's own) and appends each
 * value, in order, as dnsarray_read does.
 * Returns 0; -E2BIG when a limit stopped the read (the values before it
 * stay); -EINVAL as dnsarray_read; -ENOMEM, and the values appended before
 * the failure stay. */
DNSARRAY_C_API int dnsarray_read_rules(dnsarray *a, const char *text, size_t length,
                                       const dnsarray_rules *rules);

/** As dnsarray_read_rules, and gives every finding in text order: *findings is
 * a block from malloc of *count findings, the caller's to free() (NULL when
 * there is none). Where each kind stands: see DnsArray::Finding.
 *
 * Example:
 * @code
 *   dnsarray_finding *f; size_t n;
 *   dnsarray_read_checked(a, "{ 192.0.2.1 192.0.2.2; }", DNSARRAY_NUL_TERMINATED, NULL, &f, &n);
 *   // n == 1; f[0].kind == DNSARRAY_FINDING_JOINED_WORDS; f[0].line == 1;
 *   // f[0].column == 12; f[0].value == 0
 *   free(f);
 * @endcode
 *
 * A limit that stops the read is a finding, the last one: then -E2BIG, with
 * *findings and *count given. Returns 0; -E2BIG; -EINVAL for a null
 * `findings` or `count`, and as dnsarray_read_rules; -ENOMEM, with the values
 * appended before the failure kept and *findings and *count not touched. */
DNSARRAY_C_API int dnsarray_read_checked(dnsarray *a, const char *text, size_t length,
                                         const dnsarray_rules *rules, dnsarray_finding **findings,
                                         size_t *count);

/** The rules and a limit on findings, as DnsArray::CheckRules: a struct of its
 * own beside dnsarray_rules, which programs built against 0.3.0 allocate with
 * its size, so that struct never grows. */
typedef struct dnsarray_check_rules {
    dnsarray_rules rules; /**< as for dnsarray_read_rules */
    size_t max_findings;  /**< at most this many findings, then a last TOO_MANY_FINDINGS one; 0: no limit */
} dnsarray_check_rules;

/** As dnsarray_read_checked, under `rules` (NULL: the text form's own rule and
 * no limit): the finding past rules->max_findings stops the read (-E2BIG), so
 * that memory is bounded whatever the text holds. */
DNSARRAY_C_API int dnsarray_read_checked_limited(dnsarray *a, const char *text, size_t length,
                                                 const dnsarray_check_rules *rules,
                                                 dnsarray_finding **findings, size_t *count);

/** Reads `text` under `rules` unless it has a finding of a kind in `fail_on`
 * (DNSARRAY_FINDING_ALL for any): then appends nothing, stores the first such
 * finding in *first (when `first` is not NULL) and returns -EBADMSG. A limit
 * that stops the read fails it whatever `fail_on` says.
 * Returns 0; -EBADMSG; -EINVAL as dnsarray_read; -ENOMEM, with the array
 * unchanged. */
DNSARRAY_C_API int dnsarray_read_strict(dnsarray *a, const char *text, size_t length,
                                        const dnsarray_rules *rules, unsigned fail_on,
                                        dnsarray_finding *first);

/** Whether `value`, written as dnsarray_to_text writes it and read back under
 * `rules` (NULL: the text form's own), comes back as itself; which bytes stop
 * it: see DnsArray::firstUnwritable.
 *
 * Example:
 * @code
 *   size_t at;
 *   dnsarray_first_unwritable("a b", DNSARRAY_NUL_TERMINATED, NULL, &at);  // 1; at == 1
 *   dnsarray_first_unwritable("ns1.example.net", DNSARRAY_NUL_TERMINATED, NULL, &at);  // 0
 * @endcode
 *
 * Returns 1 with *at the offset of the first byte that stops it (0 for the
 * empty value); 0 when it comes back whole, or for no string at all, with *at
 * not touched; -EINVAL for a null `at`, flags this library does not know, or
 * as dnsarray_read for the string. */
DNSARRAY_C_API int dnsarray_first_unwritable(const char *value, size_t length, const dnsarray_rules *rules,
                                             size_t *at);

/** A reader of a text that arrives in pieces, as DnsArray::Reader: offsets,
 * lines and columns count from the first byte fed, whatever the pieces. */
typedef struct dnsarray_reader dnsarray_reader;

/** A new reader under `rules` (NULL: the text form's own), or NULL when memory
 * is exhausted. Release it with dnsarray_reader_free. */
DNSARRAY_C_API dnsarray_reader *dnsarray_reader_new(const dnsarray_rules *rules);

/** As dnsarray_reader_new, with a limit on the findings of all the pieces. */
DNSARRAY_C_API dnsarray_reader *dnsarray_reader_new_limited(const dnsarray_check_rules *rules);

/** Releases `reader`. NULL does nothing. */
DNSARRAY_C_API void dnsarray_reader_free(dnsarray_reader *reader);

/** Reads data[0, size) and appends to `a` each value that it completes. With
 * `findings` and `count` not NULL, *findings gets a block from malloc of the
 * *count findings this piece settles (NULL when none), the caller's to free():
 * a finding may stand in an earlier piece, as two words are joined only once
 * the second arrives. Returns 0; -E2BIG once a limit has stopped the read (what is fed
 * after that is ignored); -EINVAL for a null `reader` or `a`, a null `data`
 * with a length other than 0 or DNSARRAY_NUL_TERMINATED (the null-string rule
 * above), or only one of `findings` and `count`; -ENOMEM, with the values
 * appended before the failure kept. */
DNSARRAY_C_API int dnsarray_reader_feed(dnsarray_reader *reader, dnsarray *a, const char *data, size_t size,
                                        dnsarray_finding **findings, size_t *count);

/** The text has ended: appends the value still open and gives what only the end
 * shows, as dnsarray_reader_feed gives its findings. The reader then starts
 * afresh. Returns as dnsarray_reader_feed. */
DNSARRAY_C_API int dnsarray_reader_finish(dnsarray_reader *reader, dnsarray *a, dnsarray_finding **findings,
                                          size_t *count);

/* Lists inside statement files: the statement reader and the path syntax of
 * DnsArray::readList and DnsArray::listPaths in DnsArray.h, where the file's
 * shape and the paths are described. For example, the path
 * `zone "example.com" allow-transfer` (or `zone example.com allow-transfer`)
 * selects the list of
 *   zone "example.com" { type primary; allow-transfer { key "xfr-key"; 192.0.2.2; }; };
 * whose values are `key "xfr-key"` and `192.0.2.2`. */

/** @name Finding kinds of the statement reader
 * Finding kinds that only the statement reader gives, outside
 * DNSARRAY_FINDING_ALL, which keeps its meaning.
 * @{ */
#define DNSARRAY_FINDING_OPEN_QUOTE 0x20000u  /**< a '"' never closed: at the quote */
#define DNSARRAY_FINDING_NESTED_LIST 0x40000u /**< a block with no words: kept untouched, no value */
#define DNSARRAY_FINDING_TOO_DEEP 0x80000u    /**< a '{' past max_depth: the read stopped there */
/** @} */

/** Limits for untrusted statement files, 0 for none, as DnsArray::StatementRules;
 * all zero (or a NULL pointer) is no limit. */
typedef struct dnsarray_statement_rules {
    size_t max_values;      /**< values of the list read, and lists listed */
    size_t max_value_bytes; /**< bytes in one word, value or path */
    size_t max_depth;       /**< nesting of blocks */
    size_t max_findings;    /**< findings (DNSARRAY_FINDING_TOO_MANY_FINDINGS past it) */
} dnsarray_statement_rules;

/** Where a value stands in the text: [begin, end) from its first byte to one
 * past its last, and the offset of the ';' that ends it, or DNSARRAY_NO_VALUE. */
typedef struct dnsarray_place {
    size_t begin;     /**< the offset of the value's first byte */
    size_t end;       /**< one past the offset of its last byte */
    size_t semicolon; /**< the offset of its ';', or DNSARRAY_NO_VALUE */
} dnsarray_place;

/** A list of a statement file, as DnsArray::StatementList. */
typedef struct dnsarray_statement_list {
    char *path;         /**< NUL-terminated, as dnsarray_list_paths writes it; the block's own */
    size_t path_length; /**< without the NUL (a path may hold a NUL byte) */
    size_t offset;      /**< of its statement's first word */
    size_t line;        /**< of that word, 1-based */
    size_t column;      /**< 1-based, in bytes */
    size_t open;        /**< offset of its '{' */
    size_t close;       /**< offset of its '}', or DNSARRAY_NO_VALUE when never closed */
} dnsarray_statement_list;

/** What dnsarray_read_list found. Every pointer in it is NULL or a block from
 * malloc, released at once by dnsarray_list_lookup_release. */
typedef struct dnsarray_list_lookup {
    dnsarray_statement_list list; /**< when found; list.path NULL otherwise */
    dnsarray_place *places;       /**< when found: one per value appended, in order */
    size_t place_count;           /**< the number of places */
    dnsarray_finding *findings;   /**< of the whole text, in text order, whatever the result */
    size_t finding_count;         /**< the number of findings */
    char *message;                /**< on -ENOENT, -ENOTUNIQ, -ENOTDIR, -EBADMSG, -E2BIG: why,
                                     naming the candidates, with LINE:COL, a NUL byte of
                                     the path written as \0; NULL on success */
} dnsarray_list_lookup;

/** Reads the list that `path` selects in the statement file `text` and appends
 * its values to `a`, in order.
 *
 * Example:
 * @code
 *   dnsarray_list_lookup at;
 *   int rc = dnsarray_read_list(a, "acl \"trusted\" { 192.0.2.0/24; localhost; };", DNSARRAY_NUL_TERMINATED,
 *                               "acl trusted", DNSARRAY_NUL_TERMINATED, NULL, &at);
 *   // rc == 0; dnsarray_size(a) == 2; at.list.line == 1; at.list.open == 14;
 *   // at.places[1].begin == 30; at.place_count == 2
 *   dnsarray_list_lookup_release(&at);
 * @endcode
 *
 * Returns 0; -ENOENT when the path selects no list (so does a NULL path with
 * DNSARRAY_NUL_TERMINATED, which is no path); -ENOTUNIQ when it
 * selects several lists (a last word `#N` picks one); -ENOTDIR when it names a
 * statement with no block or a block of statements; -EBADMSG when the path is
 * malformed; -E2BIG when a limit stopped the read; in each of these nothing is
 * appended and *lookup is filled (message, findings), to release as on
 * success. -EINVAL for a null `a` or `lookup`, or an invalid null `text` or
 * `path`; -ENOMEM, with the array unchanged; on these two *lookup is not
 * touched. */
DNSARRAY_C_API int dnsarray_read_list(dnsarray *a, const char *text, size_t length, const char *path,
                                      size_t path_length, const dnsarray_statement_rules *rules,
                                      dnsarray_list_lookup *lookup);

/** Releases every block of `lookup` and sets its pointers to NULL and counts to
 * 0; the struct itself is the caller's. NULL does nothing. */
DNSARRAY_C_API void dnsarray_list_lookup_release(dnsarray_list_lookup *lookup);

/** Every list of the statement file `text`, in text order, each with the path
 * that selects exactly it: *lists is a block from malloc of *count lists
 * (NULL when none), released with dnsarray_statement_lists_free. With
 * `findings` and `finding_count` not NULL, *findings gets the findings of the
 * whole text (a block from malloc, NULL when none, the caller's to free()).
 *
 * Example:
 * @code
 *   dnsarray_statement_list *lists; size_t n;
 *   const char *conf = "options { allow-query { any; }; };";
 *   int rc = dnsarray_list_paths(conf, DNSARRAY_NUL_TERMINATED, NULL, &lists, &n, NULL, NULL);
 *   // rc == 0; n == 1; strcmp(lists[0].path, "options allow-query") == 0; lists[0].column == 11
 *   dnsarray_statement_lists_free(lists, n);
 * @endcode
 *
 * Returns 0; -E2BIG when a limit stopped the read (the lists before it are
 * given); -EINVAL for a null `lists` or `count`, only one of `findings` and
 * `finding_count`, or an invalid null `text`; -ENOMEM, with nothing left
 * allocated and no output touched. */
DNSARRAY_C_API int dnsarray_list_paths(const char *text, size_t length, const dnsarray_statement_rules *rules,
                                       dnsarray_statement_list **lists, size_t *count,
                                       dnsarray_finding **findings, size_t *finding_count);

/** Releases what dnsarray_list_paths gave: each path, then the block. NULL does
 * nothing. It cannot know that the block is gone: call it once, or call
 * dnsarray_statement_lists_release. */
DNSARRAY_C_API void dnsarray_statement_lists_free(dnsarray_statement_list *lists, size_t count);

/** @name Finding kinds of the whole-file check of statements
 * @{ */
#define DNSARRAY_FINDING_RUN_ON_STATEMENT 0x100000u /**< words run on into the next statement's block */
#define DNSARRAY_FINDING_JOINED_ADDRESSES 0x200000u /**< two addresses in one element */
/** @} */

/** A block of a statement file, as DnsArray::StatementBlock: a list of values
 * or a block of statements. */
typedef struct dnsarray_statement_block {
    dnsarray_statement_list list; /**< its path (the block's own, NUL-terminated) and place */
    int statements;               /**< nonzero: a block of statements, not a list of values */
    size_t elements;              /**< a list's elements (a nested list is one), or a block's statements */
} dnsarray_statement_block;

/** The blocks of the statement file `text` that `pattern` selects (every block
 * when `pattern` is NULL with DNSARRAY_NUL_TERMINATED), as
 * DnsArray::selectBlocks: lists of values, and with `statements` nonzero
 * blocks of statements too, in the text order of their '{'. *blocks is a
 * block from malloc of *count blocks (NULL when none), released with
 * dnsarray_statement_blocks_free.
 *
 * Example:
 * @code
 *   dnsarray_statement_block *blocks; size_t n;
 *   const char *conf = "zone \"a\" { also-notify { 192.0.2.1; }; };\n"
 *                      "zone \"b\" { also-notify { 192.0.2.2; }; };";
 *   int rc = dnsarray_select_blocks(conf, DNSARRAY_NUL_TERMINATED, "zone * also-notify",
 *                                   DNSARRAY_NUL_TERMINATED, 0, NULL, &blocks, &n, NULL, NULL, NULL);
 *   // rc == 0; n == 2; strcmp(blocks[1].list.path, "zone b also-notify") == 0; blocks[1].elements == 1
 *   dnsarray_statement_blocks_free(blocks, n);
 * @endcode
 *
 * With `findings` and `finding_count` not NULL, *findings gets the findings of
 * the whole text, as dnsarray_list_paths gives them (a block from malloc, NULL
 * when none, the caller's to free()): a block read past a brace never closed
 * or a ';' missing may not be what the file means, and a return of 0 does not
 * say there was none.
 *
 * Returns 0; -EBADMSG for a malformed pattern (nothing selected), -E2BIG when
 * a limit stopped the read (the blocks before it are given), each with *message
 * (when `message` is not NULL) a malloc'd line saying why, the caller's to
 * free(), else NULL; -EINVAL for a null `blocks` or `count`, only one of
 * `findings` and `finding_count`, or an invalid null `text`; -ENOMEM, with
 * nothing left allocated and no output touched. */
DNSARRAY_C_API int dnsarray_select_blocks(const char *text, size_t length, const char *pattern,
                                          size_t pattern_length, int statements,
                                          const dnsarray_statement_rules *rules,
                                          dnsarray_statement_block **blocks, size_t *count, char **message,
                                          dnsarray_finding **findings, size_t *finding_count);

/** Releases what dnsarray_select_blocks gave: each path, then the block. NULL
 * does nothing. */
DNSARRAY_C_API void dnsarray_statement_blocks_free(dnsarray_statement_block *blocks, size_t count);

/** A list of a statement file as dnsarray_visit_lists hands it out, valid
 * during that call only: its path and place (`list.path` NUL-terminated and
 * the library's, not to be freed), and its values as views into the text (or
 * into the reader's own bytes, for a value that the file does not spell as
 * one run of bytes), each with its place. */
typedef struct dnsarray_list_view {
    dnsarray_statement_list list; /**< its path, as dnsarray_select_blocks gives it, and place */
    size_t elements;              /**< its elements (a nested list or an include is one) */
    const dnsarray_view *values;  /**< its values, `count` of them, as DnsArray::readLists gives them */
    const dnsarray_place *places; /**< the place of each value */
    size_t count;                 /**< how many values */
} dnsarray_list_view;

/** Calls visit(list, user) for each list of the statement file `text` that
 * `pattern` selects (every list when `pattern` is NULL with
 * DNSARRAY_NUL_TERMINATED), as DnsArray::visitLists: in the text order of
 * their '{', each path with its `#N` as dnsarray_select_blocks gives it,
 * no list held past its call, no value copied but those the file spells
 * apart: a callback that adds up `list->count` counts every value of the
 * file in the memory of its longest list.
 *
 * With `findings` and `finding_count` not NULL, *findings gets the findings
 * of the text read, as dnsarray_select_blocks gives them (a block from malloc,
 * NULL when none, the caller's to free(); the findings before the stop when
 * `visit` stopped the read): they are known only once the text is read, so a
 * list handed out before a brace never closed may not be what the file means.
 *
 * Stops at the first non-zero return of `visit` and returns it as it is; 0
 * after the whole text; -EBADMSG for a malformed pattern (nothing visited),
 * -E2BIG when a limit stopped the read (the lists before it visited), each
 * with *message (when `message` is not NULL) a malloc'd line saying why,
 * the caller's to free(), else NULL; -EINVAL for a null `visit`, only one of
 * `findings` and `finding_count`, or an invalid null `text`; -ENOMEM, the
 * lists before the failure visited, no finding given. */
DNSARRAY_C_API int dnsarray_visit_lists(const char *text, size_t length, const char *pattern,
                                        size_t pattern_length, const dnsarray_statement_rules *rules,
                                        int (*visit)(const dnsarray_list_view *list, void *user), void *user,
                                        char **message, dnsarray_finding **findings, size_t *finding_count);

/** A finding of the whole-file check, with its message. */
typedef struct dnsarray_statement_finding {
    dnsarray_finding finding; /**< what and where */
    char *message;            /**< NUL-terminated: what to fix; the block's own */
} dnsarray_statement_finding;

/** The whole-file check of the statement file `text`, as
 * DnsArray::checkStatements: every finding, in text order, each with a
 * message. *findings is a block from malloc of *count findings (NULL when
 * none), released with dnsarray_statement_findings_free.
 *
 * Example:
 * @code
 *   dnsarray_statement_finding *found; size_t n;
 *   int rc = dnsarray_check_statements("options {\n  directory \"/var\";\n", DNSARRAY_NUL_TERMINATED, NULL,
 *                                      &found, &n);
 *   // rc == 0; n == 1; found[0].finding.line == 1; found[0].finding.column == 9
 *   // strcmp(found[0].message, "the { of options at 1:9 is never closed") == 0
 *   dnsarray_statement_findings_free(found, n);
 * @endcode
 *
 * Returns 0; -E2BIG when a limit stopped the read (the findings before it, and
 * the limit's, are given); -EINVAL for a null `findings` or `count` or an
 * invalid null `text`; -ENOMEM, with nothing left allocated and no output
 * touched. */
DNSARRAY_C_API int dnsarray_check_statements(const char *text, size_t length,
                                             const dnsarray_statement_rules *rules,
                                             dnsarray_statement_finding **findings, size_t *count);

/** Releases what dnsarray_check_statements gave. NULL does nothing. */
DNSARRAY_C_API void dnsarray_statement_findings_free(dnsarray_statement_finding *findings, size_t count);

/** As dnsarray_statement_lists_free on *lists and *count, then sets both to
 * zero, so that a second call, or one on a zeroed pair, does nothing. NULL
 * pointers do nothing.
 *
 * Example:
 * @code
 *   dnsarray_statement_list *lists = NULL; size_t n = 0;
 *   dnsarray_list_paths("acl a { x; };", DNSARRAY_NUL_TERMINATED, NULL, &lists, &n, NULL, NULL);
 *   dnsarray_statement_lists_release(&lists, &n);  // lists == NULL, n == 0
 *   dnsarray_statement_lists_release(&lists, &n);  // nothing left to release
 * @endcode
 */
DNSARRAY_C_API void dnsarray_statement_lists_release(dnsarray_statement_list **lists, size_t *count);

/* Editing a list in its own layout, as DnsArray::editList and DnsArray::editAt
 * in DnsArray.h, where what goes, what comes and what is refused are
 * described: every byte outside the elements removed and the values added
 * stays, and the result is read back before it is given. */

/** dnsarray_edits.flags */
#define DNSARRAY_EDIT_UNIQUE 0x1u        /**< keep the first of equal values, the added ones included */
#define DNSARRAY_EDIT_ADD_IF_ABSENT 0x2u /**< an added value already kept, or added before, is not added */
#define DNSARRAY_EDIT_IGNORE_CASE 0x4u   /**< fold ASCII letters in remove, unique and add-if-absent */
/** dnsarray_edit_at and dnsarray_edit_paths alone: a missing list is created
 * in its block, as DnsArray::editOrCreateAt creates it (-ENOENT when nothing
 * would be added), and under a pattern in every block that lacks it, as
 * DnsArray::editOrCreatePaths creates them. */
#define DNSARRAY_EDIT_CREATE 0x8u

/** The edits to make to one list: NUL-terminated values (a NULL array with a
 * count of 0 is none). */
typedef struct dnsarray_edits {
    const char *const *add;    /**< appended after the values kept, in order */
    size_t add_count;          /**< the number of values in `add` */
    const char *const *remove; /**< every element equal to one of these goes */
    size_t remove_count;       /**< the number of values in `remove` */
    unsigned flags;            /**< DNSARRAY_EDIT_ flags */
} dnsarray_edits;

/** What an edit gave. Every pointer in it is NULL or a block from malloc,
 * released at once by dnsarray_edit_result_release. */
typedef struct dnsarray_edit_result {
    char *text;               /**< on success: the new text, NUL-terminated (it may hold NUL bytes) */
    size_t length;            /**< its length without the NUL */
    char *message;            /**< on a refusal: why, NUL-terminated (a NUL byte of the path written
                                 as \0), LINE:COL first where it points */
    dnsarray_finding finding; /**< on -EILSEQ and -ENOSPC: the finding that refuses the edit */
} dnsarray_edit_result;

/** Edits the list of `text`, read under `rules` (NULL: the text form's own),
 * keeping its layout.
 *
 * Example:
 * @code
 *   const char *remove[] = {"192.0.2.1"}, *add[] = {"192.0.2.9"};
 *   dnsarray_edits e = {add, 1, remove, 1, 0};
 *   dnsarray_rules r = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
 *   dnsarray_edit_result out;
 *   int rc = dnsarray_edit_list("{ 192.0.2.1; 192.0.2.2; } # acl", DNSARRAY_NUL_TERMINATED, &r, &e, &out);
 *   // rc == 0; strcmp(out.text, "{ 192.0.2.2; 192.0.2.9; } # acl") == 0
 *   dnsarray_edit_result_release(&out);
 * @endcode
 *
 * Returns 0; on a refusal, with out->message given and no text: -EILSEQ
 * when the reading has a finding that makes an edit unsafe (a comment-like
 * value, a nested or unbalanced brace, a brace in a value, a value outside
 * the braces, a limit); -ENOSPC when there is no list to add to and the text
 * ends inside an unclosed comment; -EPROTO when the new text would not read
 * back to the intended values. -EINVAL for a null `edits` or `result`, an
 * invalid null `text`, a null value, or unknown flags; -ENOMEM. On -EINVAL
 * and -ENOMEM *result is all NULL and zero. */
DNSARRAY_C_API int dnsarray_edit_list(const char *text, size_t length, const dnsarray_rules *rules,
                                      const dnsarray_edits *edits, dnsarray_edit_result *result);

/** Edits the list that `path` selects in the statement file `text`, as
 * dnsarray_read_list finds it, keeping the file's layout.
 *
 * Example:
 * @code
 *   const char *add[] = {"key \"xfr-key\""};
 *   dnsarray_edits e = {add, 1, NULL, 0, DNSARRAY_EDIT_ADD_IF_ABSENT};
 *   dnsarray_edit_result out;
 *   int rc = dnsarray_edit_at("zone \"example.com\" { allow-transfer { none; }; };", DNSARRAY_NUL_TERMINATED,
 *                             "zone example.com allow-transfer", DNSARRAY_NUL_TERMINATED, NULL, &e, &out);
 *   // rc == 0;
 *   // strcmp(out.text, "zone \"example.com\" { allow-transfer { none; key \"xfr-key\"; }; };") == 0
 *   dnsarray_edit_result_release(&out);
 * @endcode
 *
 * Returns as dnsarray_edit_list, and as dnsarray_read_list for the path:
 * -ENOENT, -ENOTUNIQ, -ENOTDIR, -EBADMSG or -E2BIG, each with out->message
 * naming the candidates; -EILSEQ also for a file whose structure is in doubt
 * (an unbalanced brace, an unclosed quote or comment, blocks too deep). */
DNSARRAY_C_API int dnsarray_edit_at(const char *text, size_t length, const char *path, size_t path_length,
                                    const dnsarray_statement_rules *rules, const dnsarray_edits *edits,
                                    dnsarray_edit_result *result);

/** Releases the blocks of `result` and sets its pointers to NULL; the struct
 * itself is the caller's. NULL does nothing. */
DNSARRAY_C_API void dnsarray_edit_result_release(dnsarray_edit_result *result);

/** What an edit did to the lists of one path (or to a bare list), as
 * DnsArray::EditReport says it, in counts. */
typedef struct dnsarray_edit_report {
    size_t lists;     /**< the lists selected, each edited once */
    size_t removed;   /**< the elements removed from them */
    size_t added;     /**< the values appended to them */
    size_t unmatched; /**< the removals that matched no element of them */
} dnsarray_edit_report;

/** As dnsarray_edit_list, and says in *report (when not NULL) what the edit
 * did; on anything but 0, *report is all zero.
 *
 * Example:
 * @code
 *   const char *remove[] = {"192.0.2.1", "192.0.2.7"};
 *   dnsarray_edits e = {NULL, 0, remove, 2, 0};
 *   dnsarray_edit_result out;
 *   dnsarray_edit_report report;
 *   int rc = dnsarray_edit_list_report("{ 192.0.2.1; 192.0.2.2; }", DNSARRAY_NUL_TERMINATED, NULL, &e, &out,
 *                                      &report);
 *   // rc == 0; report.removed == 1; report.unmatched == 1
 *   dnsarray_edit_result_release(&out);
 * @endcode
 */
DNSARRAY_C_API int dnsarray_edit_list_report(const char *text, size_t length, const dnsarray_rules *rules,
                                             const dnsarray_edits *edits, dnsarray_edit_result *result,
                                             dnsarray_edit_report *report);

/** Edits every list that the `path_count` paths select in the statement
 * file `text` in one run, all or nothing, as DnsArray::editPaths: each path
 * as dnsarray_edit_at takes it, or a pattern for every list it selects.
 * Elements match word for word there: a quoted word and a bare one holding
 * the same bytes are one word, and an address matches its element whatever
 * `port`, `key` or `tls` words follow it. `reports` (when not NULL) gets one
 * report for each path, in order. With DNSARRAY_EDIT_CREATE, a block that
 * lacks a path's list gains it, as DnsArray::editOrCreatePaths says (each
 * created list counts in `lists`, its values in `added`).
 *
 * Example:
 * @code
 *   const char *paths[] = {"zone ** also-notify"}, *add[] = {"192.0.2.10"};
 *   dnsarray_edits e = {add, 1, NULL, 0, DNSARRAY_EDIT_ADD_IF_ABSENT};
 *   dnsarray_edit_result out;
 *   dnsarray_edit_report report;
 *   int rc = dnsarray_edit_paths("zone \"a\" { also-notify { }; };\nzone \"b\" { also-notify { }; };",
 *                                DNSARRAY_NUL_TERMINATED, paths, 1, NULL, &e, &out, &report);
 *   // rc == 0; report.lists == 2; report.added == 2
 *   dnsarray_edit_result_release(&out);
 *
 *   e.flags |= DNSARRAY_EDIT_CREATE;
 *   rc = dnsarray_edit_paths("zone \"a\" { also-notify { }; };\nzone \"b\" { type primary; };",
 *                            DNSARRAY_NUL_TERMINATED, paths, 1, NULL, &e, &out, &report);
 *   // rc == 0; report.lists == 2; report.added == 2
 *   // strcmp(out.text, "zone \"a\" { also-notify { 192.0.2.10; }; };\n"
 *   //                  "zone \"b\" { type primary; also-notify { 192.0.2.10; }; };") == 0
 *   dnsarray_edit_result_release(&out);
 * @endcode
 *
 * Returns as dnsarray_edit_at, for the first path that fails; -EINVAL also
 * for a NULL `paths` with a count, or a NULL path. */
DNSARRAY_C_API int dnsarray_edit_paths(const char *text, size_t length, const char *const *paths,
                                       size_t path_count, const dnsarray_statement_rules *rules,
                                       const dnsarray_edits *edits, dnsarray_edit_result *result,
                                       dnsarray_edit_report *reports);

/** The library's release version, such as "0.2.0": of the library that runs,
 * which may be newer than the header compiled against. A static string. */
DNSARRAY_C_API const char *dnsarray_version(void);

/** @name Values as views, without an array
 *
 * The values of a text read as dnsarray_read_rules reads them, handed out
 * without building an array: to a visitor, one call per value, or packed into
 * a buffer of the caller's, a batch per call (what a binding needs: one call
 * fills a buffer with many values, one split of it gives them all). The same
 * reading as every other reader of this library, by the same engine.
 * @{ */

/** Calls visit(value, length, user) for each value of text[0, length) read
 * under `rules` (NULL: the text form's own), in order, without building an
 * array. `value` points into `text`, or into the reader's own bytes for a
 * value with dropped bytes inside; either way it is valid during that call
 * only, and is not NUL-terminated: "{ a; b c; }" visits "a" and "bc".
 *
 * Stops at the first non-zero return of `visit` and returns it as it is; 0
 * after the whole text; -E2BIG when a limit stopped the read (every value
 * before it was visited); -EINVAL for a null `visit`, and for a text or rules
 * as dnsarray_read_rules refuses them; -ENOMEM, the values before the failure
 * visited. No value is visited twice. */
DNSARRAY_C_API int dnsarray_visit_values(const char *text, size_t length, const dnsarray_rules *rules,
                                         int (*visit)(const char *value, size_t length, void *user),
                                         void *user);

/** The number of values of text[0, length) read under `rules` (NULL: the
 * text form's own), in *count, counted without building or copying any.
 * Returns 0; -E2BIG when a limit stopped the read (*count holds the values
 * before it); -EINVAL for a null `count`, and as dnsarray_read_rules; -ENOMEM
 * (under rules other than the text form's), *count untouched. */
DNSARRAY_C_API int dnsarray_count_values(const char *text, size_t length, const dnsarray_rules *rules,
                                         size_t *count);

/** A reader of one text, handing out its values packed into the caller's
 * buffers; opaque. */
typedef struct dnsarray_values dnsarray_values;

/** A reader of text[0, length) under `rules` (NULL: the text form's own). It
 * keeps a pointer to `text`, which must stay as it is until
 * dnsarray_values_free. NULL when memory is exhausted or the text or rules are
 * invalid (as dnsarray_read_rules refuses them). */
DNSARRAY_C_API dnsarray_values *dnsarray_values_new(const char *text, size_t length,
                                                    const dnsarray_rules *rules);

/** Releases `values`. NULL does nothing. */
DNSARRAY_C_API void dnsarray_values_free(dnsarray_values *values);

/** Copies the next values into buffer[0, size), each followed by ';' (a byte
 * that no value holds), as many whole values as fit, and stores the bytes
 * written in *used and the number of values in *count.
 *
 * Example:
 * @code
 *   dnsarray_values *v = dnsarray_values_new("{ a; b c; }", DNSARRAY_NUL_TERMINATED, NULL);
 *   char buffer[16];
 *   size_t used, count;
 *   dnsarray_values_pack(v, buffer, sizeof buffer, &used, &count);  // 0
 *   count == 2 && used == 5 && memcmp(buffer, "a;bc;", 5) == 0;  // true
 *   dnsarray_values_free(v);
 * @endcode
 *
 * Returns 1 when values remain for a later call; 0 when this call gave the
 * last of them (or there were none); -E2BIG, with the last values given, when
 * a limit stopped the read; -ENOBUFS when the next value does not fit in
 * `size` bytes with its ';': *used is then the size it needs, *count 0, and
 * the value stays for the next call; -EINVAL for a null `values`, `buffer`,
 * `used` or `count`; -ENOMEM, *used and *count untouched, and the reader then
 * gives no more (values packed before the failure are given first, with 1). A text of n bytes packs into at
 * most n + 1 bytes, so a buffer of that size takes every value in one call. Allocates only the reader's
 * batch, reused from one call to the next. */
DNSARRAY_C_API int dnsarray_values_pack(dnsarray_values *values, char *buffer, size_t size, size_t *used,
                                        size_t *count);

/** @} */

#ifdef __cplusplus
}
#endif

#endif /* DNSARRAY_C_H */
