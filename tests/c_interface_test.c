/* SPDX-License-Identifier: MIT */
/* The C interface, from C: every function, its errors and its edge rules. */
#include <dnsarray/c.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"

/* The written form, freed here. */
static int text_is(const dnsarray *a, const char *expected) {
    char *text = NULL;
    size_t length = 0;
    if (dnsarray_to_text(a, &text, &length) != 0) {
        return 0;
    }
    const int same = strcmp(text, expected) == 0 && length == strlen(expected);
    free(text);
    return same;
}

struct collected {
    char values[8][16];
    size_t lengths[8];
    int count;
    int stop_after;
};

static int collect(const char *value, size_t length, void *user) {
    struct collected *c = user;
    memcpy(c->values[c->count], value, length);
    c->lengths[c->count] = length;
    ++c->count;
    return c->count == c->stop_after ? 42 : 0;
}

static void reading(void) {
    static const struct {
        const char *text;
        size_t length;
        const char *written;
        size_t size;
    } cases[] = {
        {"{ a; b; }", NUL, "{ a; b; }", 2},
        {";;a;;;b;;", NUL, "{ a; b; }", 2},
        {"a{b}c", NUL, "{ abc; }", 1},
        {"{ a b; }", NUL, "{ ab; }", 1},
        {"{a;b;c}x;y", NUL, "{ a; b; cx; y; }", 4},
        {"", NUL, "{ }", 0},
        {"a;b", 1, "{ a; }", 1},       /* the length bounds the text */
        {"x\0y;z", 5, "{ x; z; }", 2}, /* a NUL byte is a value byte; written up to it */
        {"x\0y;z", NUL, "{ x; }", 1},  /* ... unless it ends the text */
        {NULL, 0, "{ }", 0},
        {NULL, NUL, "{ }", 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        dnsarray *a = dnsarray_new();
        CHECK(a != NULL);
        CHECK(dnsarray_read(a, cases[i].text, cases[i].length) == 0);
        CHECK(dnsarray_size(a) == cases[i].size);
        if (!text_is(a, cases[i].written)) {
            fprintf(stderr, "reading case %zu\n", i);
            ++failures;
        }
        dnsarray_free(a);
    }
}

static void editing(void) {
    dnsarray *a = dnsarray_new();
    CHECK(dnsarray_read(a, "x;a", NUL) == 0);
    CHECK(dnsarray_read(a, "x", NUL) == 0);  /* appends */
    CHECK(dnsarray_add(a, "a b", NUL) == 0); /* taken as it is */
    CHECK(dnsarray_add(a, NULL, 0) == 0);    /* the empty value */
    CHECK(dnsarray_add(a, "p\0q", 3) == 0);
    CHECK(dnsarray_size(a) == 6);
    CHECK(dnsarray_contains(a, "a b", NUL));
    CHECK(dnsarray_contains(a, "", 0));
    CHECK(dnsarray_contains(a, NULL, 0));
    CHECK(dnsarray_contains(a, "p\0q", 3));
    CHECK(!dnsarray_contains(a, "p", NUL)); /* whole lengths only */
    CHECK(!dnsarray_contains(a, "A", NUL)); /* no case folding */
    CHECK(!dnsarray_contains(a, NULL, 1));
    CHECK(dnsarray_remove(a, "x", NUL) == 2);
    CHECK(dnsarray_remove(a, "x", NUL) == 0);
    CHECK(dnsarray_remove(a, NULL, 5) == 0);
    CHECK(dnsarray_remove(a, "", 0) == 1);
    CHECK(text_is(a, "{ a; a b; p; }"));

    struct collected c = {.count = 0, .stop_after = 0};
    CHECK(dnsarray_foreach(a, collect, &c) == 0);
    CHECK(c.count == 3);
    CHECK(c.lengths[2] == 3 && memcmp(c.values[2], "p\0q", 3) == 0); /* elements passed whole */
    struct collected early = {.count = 0, .stop_after = 2};
    CHECK(dnsarray_foreach(a, collect, &early) == 42);
    CHECK(early.count == 2);

    char **strv = NULL;
    CHECK(dnsarray_to_strv(a, &strv) == 0);
    CHECK(strcmp(strv[0], "a") == 0 && strcmp(strv[1], "a b") == 0 && strcmp(strv[2], "p") == 0);
    CHECK(strv[3] == NULL);
    dnsarray_strv_free(strv);
    dnsarray_free(a);

    dnsarray *empty = dnsarray_new();
    CHECK(dnsarray_to_strv(empty, &strv) == 0 && strv != NULL && strv[0] == NULL);
    dnsarray_strv_free(strv);
    char *text = NULL;
    CHECK(dnsarray_to_text(empty, &text, NULL) == 0 && strcmp(text, "{ }") == 0);
    free(text);
    dnsarray_free(empty);
}

static int never(const char *value, size_t length, void *user) {
    (void)value;
    (void)length;
    (void)user;
    return 1;
}

static void invalid_arguments(void) {
    dnsarray *a = dnsarray_new();
    char *text = (char *)"untouched";
    char **strv = (char **)&text;
    CHECK(dnsarray_read(NULL, "a", NUL) == -EINVAL);
    CHECK(dnsarray_read(a, NULL, 3) == -EINVAL);
    CHECK(dnsarray_add(NULL, "a", NUL) == -EINVAL);
    CHECK(dnsarray_add(a, NULL, 1) == -EINVAL);
    CHECK(dnsarray_to_text(NULL, &text, NULL) == -EINVAL);
    CHECK(dnsarray_to_text(a, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_to_strv(NULL, &strv) == -EINVAL);
    CHECK(dnsarray_to_strv(a, NULL) == -EINVAL);
    CHECK(dnsarray_foreach(NULL, never, NULL) == -EINVAL);
    CHECK(dnsarray_foreach(a, NULL, NULL) == -EINVAL);
    CHECK(strcmp(text, "untouched") == 0 && strv == (char **)&text);
    CHECK(dnsarray_size(a) == 0); /* the failed calls changed nothing */
    CHECK(dnsarray_remove(NULL, "a", NUL) == 0);
    CHECK(!dnsarray_contains(NULL, "a", NUL));
    CHECK(dnsarray_size(NULL) == 0);
    dnsarray_free(NULL);
    dnsarray_strv_free(NULL);
    dnsarray_free(a);
}

/* One rule for a null string in every function: with length 0 it is the empty
 * string; with DNSARRAY_NUL_TERMINATED no string, which nothing reads, adds,
 * erases or finds; with any other length, invalid. */
static void null_strings(void) {
    dnsarray *a = dnsarray_new();
    CHECK(dnsarray_read(a, NULL, 0) == 0 && dnsarray_size(a) == 0);
    CHECK(!dnsarray_contains(a, NULL, 0));
    CHECK(dnsarray_add(a, NULL, 0) == 0 && dnsarray_size(a) == 1);
    CHECK(dnsarray_contains(a, NULL, 0) && dnsarray_contains(a, "", NUL));
    CHECK(dnsarray_add(a, "x", NUL) == 0);
    /* No string, beside an empty element that it must not match. */
    CHECK(dnsarray_read(a, NULL, NUL) == 0);
    CHECK(dnsarray_add(a, NULL, NUL) == 0);
    CHECK(!dnsarray_contains(a, NULL, NUL));
    CHECK(dnsarray_remove(a, NULL, NUL) == 0);
    CHECK(dnsarray_size(a) == 2);
    CHECK(dnsarray_remove(a, NULL, 0) == 1);
    CHECK(text_is(a, "{ x; }"));
    dnsarray_free(a);
    a = dnsarray_new();
    CHECK(dnsarray_add(a, "", 0) == 0);
    CHECK(dnsarray_read(a, NULL, 2) == -EINVAL);
    CHECK(dnsarray_add(a, NULL, 2) == -EINVAL);
    CHECK(!dnsarray_contains(a, NULL, 2));
    CHECK(dnsarray_remove(a, NULL, 2) == 0);
    CHECK(dnsarray_size(a) == 1);
    dnsarray_free(a);
}

/* Builds an array of the given values, each with its whole length. */
static dnsarray *array_of(const char *const *values, const size_t *lengths, size_t count) {
    dnsarray *a = dnsarray_new();
    for (size_t i = 0; i < count; ++i) {
        CHECK(dnsarray_add(a, values[i], lengths[i]) == 0);
    }
    return a;
}

/* Elements that only NUL bytes, repeats and empty values tell apart. */
static const char *const mixed[] = {"b", "a\0x", "", "b", "a\0y", "a\0x", ""};
static const size_t mixed_lengths[] = {1, 3, 0, 1, 3, 3, 0};
enum { mixed_count = sizeof mixed_lengths / sizeof mixed_lengths[0] };

/* The cursor yields each element whole, NUL bytes included, and stops. */
static void cursor_walks(void) {
    dnsarray *a = array_of(mixed, mixed_lengths, mixed_count);
    dnsarray_cursor c;
    const char *value = NULL;
    size_t length = 0;
    size_t walked = 0;
    for (dnsarray_cursor_init(&c, a); dnsarray_cursor_next(&c, &value, &length); ++walked) {
        CHECK(walked < mixed_count && length == mixed_lengths[walked] &&
              memcmp(value, mixed[walked], length) == 0);
    }
    CHECK(walked == mixed_count);
    value = "untouched";
    length = 7;
    CHECK(!dnsarray_cursor_next(&c, &value, &length));
    CHECK(strcmp(value, "untouched") == 0 && length == 7);
    dnsarray_cursor_init(&c, NULL);
    CHECK(!dnsarray_cursor_next(&c, &value, &length));
    /* NULL makes any cursor walk nothing, one in the middle of a walk too. */
    const char *step = NULL;
    size_t step_length = 0;
    dnsarray_cursor_init(&c, a);
    CHECK(dnsarray_cursor_next(&c, &step, &step_length));
    dnsarray_cursor_init(&c, NULL);
    CHECK(!dnsarray_cursor_next(&c, &step, &step_length));
    dnsarray_cursor_init(&c, a);
    CHECK(!dnsarray_cursor_next(&c, NULL, &length) && !dnsarray_cursor_next(&c, &value, NULL));
    CHECK(!dnsarray_cursor_next(NULL, &value, &length));
    dnsarray_cursor_init(NULL, a);
    CHECK(strcmp(value, "untouched") == 0 && length == 7);
    /* Stopping early is just not calling again. */
    CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'b');
    /* Appending keeps a cursor's place: one before the last element walks on
     * into what was appended; one at the end stays at the end, as an end
     * iterator does. */
    dnsarray *grown = array_of(mixed, mixed_lengths, 1);
    dnsarray_cursor_init(&c, grown);
    CHECK(dnsarray_add(grown, "z", NUL) == 0);
    CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'b');
    CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'z');
    CHECK(!dnsarray_cursor_next(&c, &value, &length));
    CHECK(dnsarray_add(grown, "y", NUL) == 0);
    CHECK(!dnsarray_cursor_next(&c, &value, &length));
    dnsarray_free(grown);
    dnsarray_free(a);
}

/* A copy is independent and equal; equality is whole bytes, in order. */
static void copies_and_equality(void) {
    dnsarray *a = array_of(mixed, mixed_lengths, mixed_count);
    dnsarray *copy = NULL;
    CHECK(dnsarray_copy(a, &copy) == 0 && copy != NULL && copy != a);
    CHECK(dnsarray_equal(a, copy) && dnsarray_equal(copy, a));
    CHECK(dnsarray_add(copy, "z", NUL) == 0);
    CHECK(!dnsarray_equal(a, copy) && dnsarray_size(a) == mixed_count);
    dnsarray *other = array_of(mixed, mixed_lengths, mixed_count);
    CHECK(dnsarray_equal(a, other));
    dnsarray *y = array_of(mixed + 4, mixed_lengths + 4, 1);
    dnsarray *x = array_of(mixed + 1, mixed_lengths + 1, 1);
    CHECK(!dnsarray_equal(x, y)); /* same size and text form, other bytes past a NUL */
    dnsarray_free(x);
    dnsarray_free(y);
    dnsarray *out = copy;
    CHECK(dnsarray_copy(NULL, &out) == -EINVAL && out == copy); /* errors leave the output untouched */
    CHECK(dnsarray_copy(a, NULL) == -EINVAL);
    dnsarray_free(a);
    dnsarray_free(copy);
    dnsarray_free(other);
}

/* Duplicates go keep-first, wherever they stand; clear empties in place. */
static void duplicates_and_clearing(void) {
    dnsarray *a = array_of(mixed, mixed_lengths, mixed_count);
    size_t removed = 99;
    CHECK(dnsarray_remove_duplicates(a, &removed) == 0 && removed == 3);
    static const char *const kept[] = {"b", "a\0x", "", "a\0y"};
    static const size_t kept_lengths[] = {1, 3, 0, 3};
    dnsarray *expected = array_of(kept, kept_lengths, 4);
    CHECK(dnsarray_equal(a, expected));
    CHECK(dnsarray_remove_duplicates(a, NULL) == 0 && dnsarray_equal(a, expected));
    CHECK(dnsarray_remove_duplicates(a, &removed) == 0 && removed == 0);

    /* clear empties in place: the object stays usable */
    dnsarray_clear(a);
    CHECK(dnsarray_size(a) == 0 && dnsarray_equal(a, NULL) && dnsarray_equal(NULL, a));
    CHECK(dnsarray_equal(NULL, NULL) && !dnsarray_equal(expected, NULL));
    CHECK(dnsarray_read(a, "{ q; }", NUL) == 0 && text_is(a, "{ q; }"));
    dnsarray_clear(NULL);

    removed = 99;
    CHECK(dnsarray_remove_duplicates(NULL, &removed) == -EINVAL && removed == 99); /* output untouched */

    dnsarray_free(a);
    dnsarray_free(expected);
}

/* One batch of either kind: the views call fills the same two arrays through
 * its pairs, so that every row below walks both. */
static size_t next_batch(int as_views, dnsarray_cursor *c, const char **got, size_t *got_lengths,
                         size_t capacity) {
    if (!as_views) {
        return dnsarray_cursor_next_many(c, got, got_lengths, capacity);
    }
    dnsarray_view views[100];
    const size_t stored = dnsarray_cursor_next_views(c, views, capacity);
    for (size_t i = 0; i < stored; ++i) {
        got[i] = views[i].data;
        got_lengths[i] = views[i].size;
    }
    return stored;
}

/* A walk in batches hands out the cursor's walk, whatever the batch size, and
 * stops short only at the end. */
static void batches(void) {
    static const char *const values[] = {"b", "a\0x", "", "b", "a\0y", "a\0x", ""};
    static const size_t lengths[] = {1, 3, 0, 1, 3, 3, 0};
    const size_t count = sizeof lengths / sizeof lengths[0];
    dnsarray *a = array_of(values, lengths, count);
    static const size_t capacities[] = {1, 2, 3, 6, 7, 8, 100};
    for (int as_views = 0; as_views < 2; ++as_views) {
        for (size_t k = 0; k < sizeof capacities / sizeof capacities[0]; ++k) {
            const size_t capacity = capacities[k];
            const char *got[100];
            size_t got_lengths[100];
            dnsarray_cursor c;
            dnsarray_cursor_init(&c, a);
            size_t walked = 0;
            size_t stored;
            while ((stored = next_batch(as_views, &c, got, got_lengths, capacity)) != 0) {
                CHECK(stored == capacity || walked + stored == count); /* short only at the end */
                for (size_t i = 0; i < stored && walked + i < count; ++i) {
                    CHECK(got_lengths[i] == lengths[walked + i] &&
                          memcmp(got[i], values[walked + i], got_lengths[i]) == 0);
                }
                walked += stored;
            }
            if (walked != count) {
                fprintf(stderr, "batches of %zu (views: %d) walked %zu of %zu\n", capacity, as_views, walked,
                        count);
                ++failures;
            }
        }
    }

    /* Views and single steps share one cursor; a refused call stores nothing
     * and keeps the cursor's place. */
    {
        dnsarray_cursor c;
        dnsarray_view views[4] = {{"untouched", 9}, {"untouched", 9}, {"untouched", 9}, {"untouched", 9}};
        const char *value = NULL;
        size_t length = 0;
        dnsarray_cursor_init(&c, a);
        CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'b');
        CHECK(dnsarray_cursor_next_views(&c, views, 0) == 0 && views[0].size == 9);
        CHECK(dnsarray_cursor_next_views(&c, NULL, 4) == 0);
        CHECK(dnsarray_cursor_next_views(NULL, views, 4) == 0);
        CHECK(dnsarray_cursor_next_views(&c, views, 2) == 2);
        CHECK(views[0].size == 3 && memcmp(views[0].data, "a\0x", 3) == 0 && views[1].size == 0);
        CHECK(strcmp(views[2].data, "untouched") == 0 && views[2].size == 9); /* nothing past the count */
        CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'b');
        CHECK(dnsarray_cursor_next_views(&c, views, 4) == 3 && views[2].size == 0);
        CHECK(dnsarray_cursor_next_views(&c, views, 4) == 0);
    }

    /* Batches and single steps share one cursor. */
    dnsarray_cursor c;
    const char *got[4] = {"untouched", "untouched", "untouched", "untouched"};
    size_t got_lengths[4] = {9, 9, 9, 9};
    const char *value = NULL;
    size_t length = 0;
    dnsarray_cursor_init(&c, a);
    CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'b');
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 2) == 2);
    CHECK(got_lengths[0] == 3 && memcmp(got[0], "a\0x", 3) == 0 && got_lengths[1] == 0);
    CHECK(strcmp(got[2], "untouched") == 0 && got_lengths[2] == 9); /* nothing past the count */
    CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == 'b');

    /* Nothing to store into, or no room: nothing stored, the cursor stays. */
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 0) == 0);
    CHECK(dnsarray_cursor_next_many(&c, NULL, got_lengths, 4) == 0);
    CHECK(dnsarray_cursor_next_many(&c, got, NULL, 4) == 0);
    CHECK(dnsarray_cursor_next_many(NULL, got, got_lengths, 4) == 0);
    CHECK(strcmp(got[2], "untouched") == 0 && got_lengths[3] == 9);
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 4) == 3);
    CHECK(got_lengths[0] == 3 && memcmp(got[0], "a\0y", 3) == 0 && got_lengths[2] == 0);
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 4) == 0);
    dnsarray_cursor_init(&c, NULL);
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 4) == 0);
    dnsarray_cursor_init(&c, a);
    dnsarray_cursor_init(&c, NULL); /* a fresh walk of `a` forgotten */
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 4) == 0);

    /* Appending keeps a batch walk's place, as it does a single step's. */
    dnsarray *grown = array_of(values, lengths, 1);
    dnsarray_cursor_init(&c, grown);
    CHECK(dnsarray_add(grown, "z", NUL) == 0);
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 4) == 2 && got[1][0] == 'z');
    CHECK(dnsarray_add(grown, "y", NUL) == 0);
    CHECK(dnsarray_cursor_next_many(&c, got, got_lengths, 4) == 0); /* at the end stays at the end */
    dnsarray_free(grown);
    dnsarray_free(a);
}

/* Copied batches: whole values, each with its NUL byte, as many as fit; a
 * value that does not fit stops the batch and is not skipped. */
static void copied_batches(void) {
    static const char *const values[] = {"ab", "c\0d", "", "efgh"};
    static const size_t lengths[] = {2, 3, 0, 4};
    dnsarray *a = array_of(values, lengths, 4);
    static const struct {
        size_t size;
        size_t capacity;
        size_t copied;
        size_t used;
    } cases[] = {
        {100, 100, 4, 13}, {100, 2, 2, 7}, {7, 100, 2, 7}, {6, 100, 1, 3},
        {3, 100, 1, 3},    {2, 100, 0, 0}, {0, 100, 0, 0}, {100, 0, 0, 0},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        char buffer[100];
        size_t got_lengths[100];
        size_t used = 99;
        dnsarray_cursor c;
        dnsarray_cursor_init(&c, a);
        const size_t copied =
            dnsarray_cursor_copy_many(&c, buffer, cases[i].size, got_lengths, cases[i].capacity, &used);
        int same = copied == cases[i].copied && used == cases[i].used;
        size_t at = 0;
        for (size_t k = 0; same && k < copied; ++k) {
            same = got_lengths[k] == lengths[k] && memcmp(buffer + at, values[k], lengths[k]) == 0 &&
                   buffer[at + lengths[k]] == '\0';
            at += lengths[k] + 1;
        }
        /* The walk goes on from the first value not copied. */
        const char *next = NULL;
        size_t length = 0;
        same = same && (copied == 4 ? !dnsarray_cursor_next(&c, &next, &length)
                                    : dnsarray_cursor_next(&c, &next, &length) && length == lengths[copied]);
        if (!same) {
            fprintf(stderr, "copied batches case %zu\n", i);
            ++failures;
        }
    }
    dnsarray_cursor c;
    char buffer[8];
    size_t got_lengths[8];
    dnsarray_cursor_init(&c, a);
    CHECK(dnsarray_cursor_copy_many(&c, buffer, sizeof buffer, got_lengths, 8, NULL) ==
          3); /* `used` may be NULL */
    CHECK(dnsarray_cursor_copy_many(&c, buffer, sizeof buffer, got_lengths, 8, NULL) == 1);
    size_t used = 99;
    CHECK(dnsarray_cursor_copy_many(&c, buffer, sizeof buffer, got_lengths, 8, &used) == 0 &&
          used == 0); /* the end */
    dnsarray_cursor_init(&c, a);
    CHECK(dnsarray_cursor_copy_many(NULL, buffer, sizeof buffer, got_lengths, 8, &used) == 0 && used == 0);
    CHECK(dnsarray_cursor_copy_many(&c, NULL, sizeof buffer, got_lengths, 8, &used) == 0);
    CHECK(dnsarray_cursor_copy_many(&c, buffer, sizeof buffer, NULL, 8, &used) == 0);
    CHECK(dnsarray_cursor_copy_many(&c, buffer, sizeof buffer, got_lengths, 8, &used) ==
          3); /* nothing moved it */
    dnsarray_free(a);
}

/* Places by index: each reached from either end gives the same element, and
 * inserting and erasing there edit the array as a list would. */
static void positions(void) {
    dnsarray *a = NULL;
    const char *value = NULL;
    size_t length = 0;
    dnsarray_cursor c;
    static const char *const letters = "abcde";
    a = dnsarray_new();
    for (size_t i = 0; i < 5; ++i) {
        CHECK(dnsarray_add(a, letters + i, 1) == 0);
    }
    for (size_t i = 0; i < 5; ++i) {
        CHECK(dnsarray_cursor_seek(&c, a, i));
        CHECK(dnsarray_cursor_next(&c, &value, &length) && length == 1 && value[0] == letters[i]);
    }
    CHECK(!dnsarray_cursor_seek(&c, a, 5) && !dnsarray_cursor_next(&c, &value, &length));
    CHECK(!dnsarray_cursor_seek(&c, a, (size_t)-1) && !dnsarray_cursor_next(&c, &value, &length));
    CHECK(!dnsarray_cursor_seek(&c, NULL, 0) && !dnsarray_cursor_next(&c, &value, &length));
    CHECK(!dnsarray_cursor_seek(NULL, a, 0));
    dnsarray_free(a);

    static const struct {
        const char *before;
        char operation; /* 'i': insert `value` at `index`; 'e': erase `count` from `index` */
        size_t index;
        size_t count;
        const char *value;
        size_t result;
        const char *after;
    } cases[] = {
        {"a;b;c;d", 'i', 0, 0, "x", 0, "{ x; a; b; c; d; }"},
        {"a;b;c;d", 'i', 1, 0, "x", 0, "{ a; x; b; c; d; }"},
        {"a;b;c;d", 'i', 3, 0, "x", 0, "{ a; b; c; x; d; }"}, /* reached from the end */
        {"a;b;c;d", 'i', 4, 0, "x", 0, "{ a; b; c; d; x; }"},
        {"a;b;c;d", 'i', 5, 0, "x", 0, "{ a; b; c; d; x; }"}, /* every index past the size appends */
        {"a;b;c;d", 'i', 6, 0, "x", 0, "{ a; b; c; d; x; }"},
        {"a;b;c;d", 'i', 7, 0, "x", 0, "{ a; b; c; d; x; }"},
        {"a;b;c;d", 'i', 99, 0, "x", 0, "{ a; b; c; d; x; }"},
        {"a;b;c;d", 'i', (size_t)-1, 0, "x", 0, "{ a; b; c; d; x; }"},
        {"", 'i', 1, 0, "x", 0, "{ x; }"},
        {"", 'i', 0, 0, "x", 0, "{ x; }"},
        {"a", 'i', 0, 0, NULL, 0, "{ a; }"}, /* no string: nothing inserted */
        {"a;b;c;d", 'e', 0, 1, NULL, 1, "{ b; c; d; }"},
        {"a;b;c;d", 'e', 1, 2, NULL, 2, "{ a; d; }"},
        {"a;b;c;d", 'e', 3, 1, NULL, 1, "{ a; b; c; }"},
        {"a;b;c;d", 'e', 2, 99, NULL, 2, "{ a; b; }"}, /* clamped at the end */
        {"a;b;c;d", 'e', 0, (size_t)-1, NULL, 4, "{ }"},
        {"a;b;c;d", 'e', 4, 1, NULL, 0, "{ a; b; c; d; }"},
        {"a;b;c;d", 'e', 1, 0, NULL, 0, "{ a; b; c; d; }"},
        {"", 'e', 0, 1, NULL, 0, "{ }"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        a = dnsarray_new();
        CHECK(dnsarray_read(a, cases[i].before, NUL) == 0);
        size_t result = 0;
        if (cases[i].operation == 'i') {
            result = (size_t)dnsarray_insert(a, cases[i].index, cases[i].value, NUL);
        } else {
            result = dnsarray_erase(a, cases[i].index, cases[i].count);
        }
        if (result != cases[i].result || !text_is(a, cases[i].after)) {
            fprintf(stderr, "positions case %zu\n", i);
            ++failures;
        }
        dnsarray_free(a);
    }
    a = dnsarray_new();
    CHECK(dnsarray_insert(a, 0, "p\0q", 3) == 0 && dnsarray_contains(a, "p\0q", 3)); /* taken whole */
    CHECK(dnsarray_insert(a, 0, NULL, 0) == 0 && dnsarray_size(a) == 2);             /* the empty value */
    CHECK(dnsarray_insert(a, 0, NULL, 2) == -EINVAL && dnsarray_size(a) == 2);
    CHECK(dnsarray_insert(NULL, 0, "x", NUL) == -EINVAL);
    CHECK(dnsarray_erase(NULL, 0, 1) == 0);
    dnsarray_free(a);
}

static void version(void) { CHECK(strcmp(dnsarray_version(), DNSARRAY_EXPECTED_VERSION) == 0); }

int main(void) {
    reading();
    editing();
    invalid_arguments();
    null_strings();
    cursor_walks();
    copies_and_equality();
    duplicates_and_clearing();
    batches();
    copied_batches();
    positions();
    version();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("c interface: all checks passed");
    return 0;
}
