/* SPDX-License-Identifier: MIT */
/*
 * The C interface of libdnsarray: the same ordered list of strings and the same
 * brace-and-semicolon text form as DnsArray.h, for C programs and for every
 * language that reaches native code through a C ABI. It lives in the same
 * shared library (link with -ldnsarray, or DnsArray::dnsarray in CMake).
 *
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
 *
 * Strings in: every string argument comes with a length in bytes, so values may
 * hold NUL bytes; DNSARRAY_NUL_TERMINATED as the length means "up to the first
 * NUL byte". The library keeps no pointer to what it is given.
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
 * DNSARRAY_NUL_TERMINATED. Nothing is logged, nothing aborts, and no C++
 * exception ever leaves these functions.
 *
 * Threads: no global state. Distinct objects may be used from different threads
 * freely; one object may be read (the functions taking a const dnsarray *) from
 * several threads at once; any other concurrent use needs the caller's locking.
 */
#ifndef DNSARRAY_C_H
#define DNSARRAY_C_H

#include <stdbool.h>
#include <stddef.h>

#define DNSARRAY_C_API __attribute__((visibility("default")))

/* As a length: the string ends at its first NUL byte. */
#define DNSARRAY_NUL_TERMINATED ((size_t)-1)

#ifdef __cplusplus
extern "C" {
#endif

/* An ordered list of byte strings; opaque. */
typedef struct dnsarray dnsarray;

/* A new array with no element, or NULL when memory is exhausted. Release it
 * with dnsarray_free. */
DNSARRAY_C_API dnsarray *dnsarray_new(void);

/* Releases `a` and every element. NULL does nothing. */
DNSARRAY_C_API void dnsarray_free(dnsarray *a);

/* Reads `text` by the text form's rules and appends each value it holds, in
 * order, after the existing elements: every space and brace is dropped wherever
 * it stands, the rest is split at ';', and runs of ';' give no empty value.
 * With an explicit length, NUL bytes are value bytes.
 *
 * Example:
 *   dnsarray_read(a, "{ a; b c; }", DNSARRAY_NUL_TERMINATED);  // elements: "a", "bc"
 *
 * A null `text` with length 0 or DNSARRAY_NUL_TERMINATED reads as the empty text.
 * Returns 0; -EINVAL for a null `a` or a null `text` with another length;
 * -ENOMEM, and then the values appended before the failure stay. */
DNSARRAY_C_API int dnsarray_read(dnsarray *a, const char *text, size_t length);

/* Appends a copy of `value` after the last element, taken as it is (no text
 * rules: spaces, braces and empty values are kept). A null `value` with length
 * 0 is the empty value.
 * Returns 0; -EINVAL for a null `a` or a null `value` with a length other than
 * 0; -ENOMEM, and then the array is unchanged. */
DNSARRAY_C_API int dnsarray_add(dnsarray *a, const char *value, size_t length);

/* Erases every element equal to `value` (same length, same bytes); the others
 * keep their order. Gives the number erased: 0 for a null `a`, and for a null
 * `value` with a length other than 0. Never fails, never allocates. */
DNSARRAY_C_API size_t dnsarray_remove(dnsarray *a, const char *value, size_t length);

/* Whether an element equals `value` byte for byte. False for a null `a`, and
 * for a null `value` with a length other than 0. Never fails, never allocates. */
DNSARRAY_C_API bool dnsarray_contains(const dnsarray *a, const char *value, size_t length);

/* The number of elements; 0 for a null `a`. Constant time. */
DNSARRAY_C_API size_t dnsarray_size(const dnsarray *a);

/* The written form: "{ ", then each element up to its first NUL byte followed
 * by "; ", then "}".
 *
 * Example:
 *   char *text; size_t n;
 *   dnsarray_to_text(a, &text, &n);  // text "{ a; b; }", n 9
 *   free(text);
 *
 * On success *text is a new NUL-terminated string from malloc, the caller's to
 * free(), and *length (when `length` is not NULL) its length without the NUL.
 * Returns 0; -EINVAL for a null `a` or `text`; -ENOMEM. On failure *text and
 * *length are not touched. */
DNSARRAY_C_API int dnsarray_to_text(const dnsarray *a, char **text, size_t *length);

/* A NULL-terminated copy of the elements, in order, each ending at its first
 * NUL byte: argv-style, for the many interfaces that take one.
 *
 * Example:
 *   char **v;
 *   if (dnsarray_to_strv(a, &v) == 0) {
 *       for (char **p = v; *p != NULL; ++p) puts(*p);
 *       dnsarray_strv_free(v);
 *   }
 *
 * On success *strv is a block from malloc of size + 1 pointers, each string from
 * strdup; release it with dnsarray_strv_free (or free() each string, then the
 * block). Returns 0; -EINVAL for a null `a` or `strv`; -ENOMEM, with nothing
 * left allocated and *strv not touched. */
DNSARRAY_C_API int dnsarray_to_strv(const dnsarray *a, char ***strv);

/* Releases what dnsarray_to_strv gave: each string, then the block. NULL does
 * nothing. */
DNSARRAY_C_API void dnsarray_strv_free(char **strv);

/* Calls `visit` on each element in order, with its bytes, its whole length (NUL
 * bytes included) and `user`. The pointer is valid during that call only; the
 * visitor must not change the array. Stops at the first non-zero return of
 * `visit` and returns it; 0 after the whole walk. -EINVAL for a null `a` or
 * `visit`. Allocates nothing. */
DNSARRAY_C_API int dnsarray_foreach(const dnsarray *a,
                                    int (*visit)(const char *value, size_t length, void *user), void *user);

/* The library's release version, such as "0.2.0": of the library that runs,
 * which may be newer than the header compiled against. A static string. */
DNSARRAY_C_API const char *dnsarray_version(void);

#ifdef __cplusplus
}
#endif

#endif /* DNSARRAY_C_H */
