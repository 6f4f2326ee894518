/* SPDX-License-Identifier: MIT */
/* The view reader from C: the visitor, the count and the packed batches
 * against dnsarray_read_rules, buffers too small, limits and bad arguments. */
#include <dnsarray/c.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"

/* Each value followed by ';', as the batches pack them. */
struct packed {
    /* Filled only up to used, with no terminator, so every comparison needs a length. */
    char bytes[4096];
    size_t used;
    size_t count;
    size_t stop_at; /* the visitor stops after this many values, 0: never */
};

/* Serves both dnsarray_foreach and dnsarray_visit_values, so the two walks are packed by the same
   code and can be compared byte for byte. Returning 0 asks for the next value. */
static int collect(const char *value, size_t length, void *user) {
    struct packed *p = user;
    /* The extra 1 is room for the ';'. Checking before the copy keeps used within bytes, and -99
       matches no return code expected here. */
    if (p->used + length + 1 > sizeof p->bytes) {
        return -99;
    }
    memcpy(p->bytes + p->used, value, length);
    p->used += length;
    p->bytes[p->used++] = ';';
    ++p->count;
    /* With stop_at 2 the second value is still stored and counted before 7 goes back. A positive
       number can't be mistaken for a negated errno. */
    return p->stop_at != 0 && p->count == p->stop_at ? 7 : 0;
}

/* What dnsarray_read_rules appends, packed the same way. */
static struct packed expected(const char *text, size_t length, const dnsarray_rules *rules, int *rc) {
    struct packed p = {{0}, 0, 0, 0};
    dnsarray *a = dnsarray_new();
    *rc = dnsarray_read_rules(a, text, length, rules);
    dnsarray_foreach(a, collect, &p);
    dnsarray_free(a);
    return p;
}

/* The sizes are compared first, so memcmp covers only bytes filled on both sides. */
static int same(const struct packed *a, const struct packed *b) {
    return a->used == b->used && a->count == b->count && memcmp(a->bytes, b->bytes, a->used) == 0;
}

/* The batches, through a buffer of `size` bytes, grown where a value needs it. */
static struct packed by_batches(const char *text, size_t length, const dnsarray_rules *rules, size_t size,
                                int *rc) {
    struct packed p = {{0}, 0, 0, 0};
    dnsarray_values *v = dnsarray_values_new(text, length, rules);
    CHECK(v != NULL);
    char *buffer = malloc(size);
    for (;;) {
        /* Both are set afresh for each batch, while the totals build up in p. */
        size_t used = 0, count = 0;
        *rc = dnsarray_values_pack(v, buffer, size, &used, &count);
        /* A value that doesn't fit is not consumed: used then holds the bytes it needs, and the
           same value is asked for again. For "a" and a size of 1, used is 2, counting the ';'. */
        if (*rc == -ENOBUFS) {
            CHECK(used > size && count == 0);
            size = used;
            buffer = realloc(buffer, size);
            continue;
        }
        /* The batch is added before the return code is looked at, because the final call can
           deliver values too, as one_call_takes_all shows with a return of 0. */
        CHECK(p.used + used <= sizeof p.bytes);
        memcpy(p.bytes + p.used, buffer, used);
        p.used += used;
        p.count += count;
        /* 1 means that more values may follow; 0 is the end and a negative code an error, and both
           end the loop. */
        if (*rc != 1) {
            break;
        }
    }
    free(buffer);
    dnsarray_values_free(v);
    return p;
}

static void agree(void) {
    static const char *const texts[] = {
        "",
        "{ a; b c; }",
        ";;a;;;b;;",
        "{ 192.0.2.1; # gone\n ns1.example.net; /* c; */ x y; }",
        "{ aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa b; c }",
    };
    const dnsarray_rules configuration = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    const dnsarray_rules *const all_rules[] = {NULL, &configuration};
    /* A single byte can't hold even a one-letter value with its ';', so growth is forced; 3 and 8
       split the texts into several batches, and 4096 takes each whole. */
    static const size_t sizes[] = {1, 3, 8, 4096};
    for (size_t t = 0; t < sizeof texts / sizeof texts[0]; ++t) {
        for (size_t r = 0; r < 2; ++r) {
            int want_rc;
            const struct packed want = expected(texts[t], NUL, all_rules[r], &want_rc);
            struct packed visited = {{0}, 0, 0, 0};
            CHECK(dnsarray_visit_values(texts[t], NUL, all_rules[r], collect, &visited) == want_rc);
            CHECK(same(&visited, &want));
            /* Starting at 99 shows that the call stores a count even when the text has no values. */
            size_t count = 99;
            CHECK(dnsarray_count_values(texts[t], NUL, all_rules[r], &count) == want_rc);
            CHECK(count == want.count);
            for (size_t s = 0; s < sizeof sizes / sizeof sizes[0]; ++s) {
                int rc;
                const struct packed got = by_batches(texts[t], NUL, all_rules[r], sizes[s], &rc);
                CHECK(rc == want_rc);
                CHECK(same(&got, &want));
            }
        }
    }
}

static void one_call_takes_all(void) {
    /* n + 1 bytes take every value of a text of n bytes: here the last one
     * has no ';' of its own. */
    const char text[] = "a;b;;c";
    /* The length 6 leaves out the terminator. Nothing lies between the two adjacent semicolons, so
       three values come out at two bytes each. */
    dnsarray_values *v = dnsarray_values_new(text, 6, NULL);
    char buffer[7];
    size_t used = 0, count = 0;
    CHECK(dnsarray_values_pack(v, buffer, sizeof buffer, &used, &count) == 0);
    CHECK(used == 6 && count == 3 && memcmp(buffer, "a;b;c;", 6) == 0);
    /* A reader at its end can be called again: it returns 0 and overwrites the old 6 and 3 with
       zeros. */
    CHECK(dnsarray_values_pack(v, buffer, sizeof buffer, &used, &count) == 0);
    CHECK(used == 0 && count == 0);
    dnsarray_values_free(v);
}

static void limits_and_stops(void) {
    /* The second field caps the number of values: a and b are delivered, and c brings -E2BIG. */
    const dnsarray_rules two = {0, 2, 0};
    int rc;
    const struct packed got = by_batches("{ a; b; c; }", NUL, &two, 64, &rc);
    CHECK(rc == -E2BIG && got.count == 2 && memcmp(got.bytes, "a;b;", 4) == 0);
    struct packed visited = {{0}, 0, 0, 0};
    CHECK(dnsarray_visit_values("{ a; b; c; }", NUL, &two, collect, &visited) == -E2BIG);
    CHECK(visited.count == 2);
    size_t count = 0;
    /* The count is stored despite the error and covers the values accepted before the limit. */
    CHECK(dnsarray_count_values("{ a; b; c; }", NUL, &two, &count) == -E2BIG && count == 2);
    /* The visitor's own non-zero return stops the walk and comes back. */
    struct packed stopped = {{0}, 0, 0, 2};
    CHECK(dnsarray_visit_values("a;b;c;d", NUL, NULL, collect, &stopped) == 7);
    CHECK(stopped.count == 2);
}

static void bad_arguments(void) {
    const dnsarray_rules unknown = {1u << 30, 0, 0};
    /* Starting count at 5 proves that the zero expected for a null text was written by the call. */
    size_t used = 5, count = 5;
    char buffer[4];
    CHECK(dnsarray_visit_values("a;", NUL, NULL, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_visit_values(NULL, 3, NULL, collect, NULL) == -EINVAL);
    /* The null user pointer would crash collect, so the rules have to be refused before the first
       value is visited. */
    CHECK(dnsarray_visit_values("a;", NUL, &unknown, collect, NULL) == -EINVAL);
    CHECK(dnsarray_count_values("a;", NUL, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_count_values(NULL, NUL, NULL, &count) == 0 && count == 0); /* no string: no value */
    CHECK(dnsarray_values_new(NULL, 3, NULL) == NULL);
    CHECK(dnsarray_values_new("a;", NUL, &unknown) == NULL);
    CHECK(dnsarray_values_pack(NULL, buffer, sizeof buffer, &used, &count) == -EINVAL);
    /* One value of six bytes, which needs 7 with its ';' and so can't fit the buffer of 4. */
    dnsarray_values *v = dnsarray_values_new("abcdef;", NUL, NULL);
    CHECK(dnsarray_values_pack(v, NULL, 4, &used, &count) == -EINVAL);
    CHECK(dnsarray_values_pack(v, buffer, sizeof buffer, NULL, &count) == -EINVAL);
    /* The two refused calls above must not have moved the reader, or abcdef would no longer be the
       next value. */
    CHECK(dnsarray_values_pack(v, buffer, sizeof buffer, &used, &count) == -ENOBUFS);
    CHECK(used == 7 && count == 0);
    dnsarray_values_free(v);
    dnsarray_values_free(NULL);
}

int main(void) {
    agree();
    one_call_takes_all();
    limits_and_stops();
    bad_arguments();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("c views: all checks passed");
    return 0;
}
