/* SPDX-License-Identifier: MIT */
/* Reading under rules from C: rules, findings, limits, strict reading, the
 * streaming reader and the errors of each. */
#include <dnsarray/c.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"

/* The written form, freed here. */
static int text_is(const dnsarray *a, const char *expected) {
    char *text = NULL;
    if (dnsarray_to_text(a, &text, NULL) != 0) {
        return 0;
    }
    /* Compared before the text is freed. A failed conversion gave 0 above, so it counts as a
       mismatch. */
    const int same = strcmp(text, expected) == 0;
    free(text);
    return same;
}

/* Three values with a comment before the last. The comment has a space inside it and ends at a
   newline, so each flag changes what is read. */
static const char match_list[] = "{ 192.0.2.0/24; !203.0.113.7; # blocked host\n localhost; }";

/* With no flags the spaces go but the newline stays, and the comment is ordinary text that joins
   `localhost` in one value. DNSARRAY_ALL_WHITE_SPACE drops the newline as well; DNSARRAY_COMMENTS
   then leaves the comment out, and `localhost` stands alone. */
static void rules(void) {
    static const struct {
        unsigned flags;
        const char *written;
    } cases[] = {
        {0, "{ 192.0.2.0/24; !203.0.113.7; #blockedhost\nlocalhost; }"},
        {DNSARRAY_ALL_WHITE_SPACE, "{ 192.0.2.0/24; !203.0.113.7; #blockedhostlocalhost; }"},
        {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, "{ 192.0.2.0/24; !203.0.113.7; localhost; }"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        dnsarray *a = dnsarray_new();
        /* The fields after the flags limit the number of values and the length of one; 0 sets no
           limit, as all three values are read here. */
        const dnsarray_rules r = {cases[i].flags, 0, 0};
        CHECK(dnsarray_read_rules(a, match_list, NUL, &r) == 0);
        CHECK(text_is(a, cases[i].written));
        dnsarray_free(a);
    }
    /* NULL rules read as dnsarray_read; an explicit length keeps NUL bytes. */
    dnsarray *a = dnsarray_new();
    /* Five bytes: `a`, NUL, `b`, `;`, `c`. They make two values, and the last needs no ';' at the
       end of the text. */
    CHECK(dnsarray_read_rules(a, "a\0b;c", 5, NULL) == 0);
    CHECK(dnsarray_size(a) == 2 && dnsarray_contains(a, "a\0b", 3));
    dnsarray_free(a);
}

static void findings(void) {
    dnsarray *a = dnsarray_new();
    const dnsarray_rules configuration = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    dnsarray_finding *found = NULL;
    /* Starts at a number that the call would not give, so the count checked below must have been
       written by it. */
    size_t count = 99;
    CHECK(dnsarray_read_checked(a, "forwarders { 192.0.2.53; };", NUL, &configuration, &found, &count) == 0);
    CHECK(count == 3 && found != NULL);
    /* The entries are read only behind the same test, so a wrong count cannot lead to an index
       outside the block. */
    if (count == 3 && found != NULL) {
        CHECK(found[0].kind == DNSARRAY_FINDING_OUTSIDE_BRACES && found[0].line == 1 && found[0].column == 1);
        CHECK(found[1].kind == DNSARRAY_FINDING_JOINED_WORDS && found[1].offset == 10 &&
              found[1].column == 11 && found[1].value == 0);
        CHECK(found[2].kind == DNSARRAY_FINDING_BRACE_IN_VALUE && found[2].column == 11);
    }
    free(found);
    /* The word before the brace and the address end up in one value, which is what the findings
       warn about: the read itself returned 0. */
    CHECK(text_is(a, "{ forwarders192.0.2.53; }"));

    /* The header's example. */
    dnsarray *b = dnsarray_new();
    CHECK(dnsarray_read_checked(b, "{ 192.0.2.1 192.0.2.2; }", NUL, NULL, &found, &count) == 0);
    /* The '{' is column 1 and the first address fills columns 3 to 11, so the dropped space is at
       column 12. The joined value is the first of the read, index 0. */
    CHECK(count == 1 && found[0].kind == DNSARRAY_FINDING_JOINED_WORDS && found[0].line == 1 &&
          found[0].column == 12 && found[0].value == 0);
    free(found);
    CHECK(text_is(b, "{ 192.0.2.1192.0.2.2; }"));
    dnsarray_free(b);

    /* No finding: a NULL block. */
    found = (dnsarray_finding *)&count;
    /* `found` points at something other than NULL before the call, so the NULL checked next must
       come from the call. */
    CHECK(dnsarray_read_checked(a, "{ x; }", NUL, NULL, &found, &count) == 0);
    CHECK(found == NULL && count == 0);

    CHECK(strcmp(dnsarray_finding_describe(DNSARRAY_FINDING_JOINED_WORDS),
                 "two words joined: white space dropped between them") == 0);
    /* An unknown kind still gets a text, not NULL, so the result can go straight to strcmp. */
    CHECK(strcmp(dnsarray_finding_describe(3), "unknown finding") == 0);
    dnsarray_free(a);
}

/* One list is used all the way through, so each expected text also shows what the earlier calls
   left in it. */
static void limits_and_strict(void) {
    dnsarray *a = dnsarray_new();
    const dnsarray_rules two = {DNSARRAY_ALL_WHITE_SPACE, 2, 0};
    /* The limit is met at the third value. A read that is not strict keeps what came before: `a`
       and `b` stay. */
    CHECK(dnsarray_read_rules(a, "{ a; b; c; }", NUL, &two) == -E2BIG);
    CHECK(text_is(a, "{ a; b; }"));

    dnsarray_finding *found = NULL;
    size_t count = 0;
    const dnsarray_rules short_values = {0, 0, 2};
    CHECK(dnsarray_read_checked(a, "{ ab; abc; }", NUL, &short_values, &found, &count) == -E2BIG);
    /* The limit is 2 bytes. `abc` fills columns 7 to 9, so its third byte, at column 9, is the one
       too many. The value is not stored and so has no index. */
    CHECK(count == 1 && found != NULL && found[0].kind == DNSARRAY_FINDING_VALUE_TOO_LONG &&
          found[0].column == 9 && found[0].value == DNSARRAY_NO_VALUE);
    free(found);
    CHECK(text_is(a, "{ a; b; ab; }"));

    /* Strict: all or nothing, the first failing finding given back. */
    dnsarray_finding first = {0, 0, 0, 0, 0};
    CHECK(dnsarray_read_strict(a, "{ x; y }", NUL, NULL, DNSARRAY_FINDING_ALL, &first) == -EBADMSG);
    /* `y` is at column 6, so the ';' is missed at column 7. Its value index is 1, counted within
       this text (`x` is 0), not within the list, which already holds three. */
    CHECK(first.kind == DNSARRAY_FINDING_MISSING_SEMICOLON && first.line == 1 && first.column == 7 &&
          first.value == 1);
    CHECK(text_is(a, "{ a; b; ab; }"));
    /* The mask picks the kinds that fail the read. A missing ';' is not DNSARRAY_FINDING_QUOTE, so
       both values are added, and no place for the first finding is needed. */
    CHECK(dnsarray_read_strict(a, "{ x; y }", NUL, NULL, DNSARRAY_FINDING_QUOTE, NULL) == 0);
    CHECK(text_is(a, "{ a; b; ab; x; y; }"));
    /* A limit fails a strict read even with an empty mask, and as -EBADMSG where the other reads
       give -E2BIG. */
    CHECK(dnsarray_read_strict(a, "{ a; b; c; }", NUL, &two, 0, &first) == -EBADMSG);
    CHECK(first.kind == DNSARRAY_FINDING_TOO_MANY_VALUES);
    dnsarray_free(a);
}

/* The findings limit, whole and in pieces: the finding past it is the last. */
static void findings_limit(void) {
    dnsarray *a = dnsarray_new();
    /* The inner braces are the plain rules; the number after them is how many findings are
       allowed. */
    const dnsarray_check_rules one = {{DNSARRAY_ALL_WHITE_SPACE, 0, 0}, 1};
    dnsarray_finding *found = NULL;
    size_t count = 0;
    CHECK(dnsarray_read_checked_limited(a, "{ a;; b;; c; }", NUL, &one, &found, &count) == -E2BIG);
    /* The first empty value is reported as usual. The second, at column 9, is past the limit of
       one, so its entry says that there are too many findings, and the read stops before `c`.
       Hence a count of 2 under a limit of 1. */
    CHECK(count == 2 && found != NULL && found[0].kind == DNSARRAY_FINDING_EMPTY_VALUE &&
          found[1].kind == DNSARRAY_FINDING_TOO_MANY_FINDINGS && found[1].column == 9 &&
          found[1].value == DNSARRAY_NO_VALUE);
    free(found);
    CHECK(text_is(a, "{ a; b; }"));
    /* NULL rules set no limit that two findings would reach. */
    CHECK(dnsarray_read_checked_limited(a, "c;;", NUL, NULL, &found, &count) == 0);
    CHECK(count == 2);
    free(found);

    dnsarray_reader *reader = dnsarray_reader_new_limited(&one);
    CHECK(reader != NULL);
    /* The reader keeps its count of findings from one feed to the next, while each feed gives back
       only its own. The second ';' therefore passes the limit, at offset 1 counted from the first
       byte fed. */
    CHECK(dnsarray_reader_feed(reader, a, ";", 1, &found, &count) == 0 && count == 1);
    free(found);
    CHECK(dnsarray_reader_feed(reader, a, ";", 1, &found, &count) == -E2BIG && count == 1 &&
          found[0].kind == DNSARRAY_FINDING_TOO_MANY_FINDINGS && found[0].offset == 1);
    free(found);
    dnsarray_reader_free(reader);
    /* 0x80 is no known flag. The constructor can only answer NULL, while the read has a code for
       it, -EINVAL. */
    const dnsarray_check_rules unknown = {{0x80u, 0, 0}, 0};
    CHECK(dnsarray_reader_new_limited(&unknown) == NULL);
    CHECK(dnsarray_read_checked_limited(a, "x;", NUL, &unknown, &found, &count) == -EINVAL);
    dnsarray_free(a);
}

/* Feeds the same 19 bytes in pieces of each size from 1 to 19, so a cut falls inside words, the
   comment and the line end. Values and findings must come out the same wherever the cuts are. */
static void streaming(void) {
    static const char text[] = "{ a; b\tc; # d;\n e }";
    const dnsarray_rules configuration = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    for (size_t size = 1; size < sizeof text; ++size) {
        dnsarray_reader *reader = dnsarray_reader_new(&configuration);
        dnsarray *a = dnsarray_new();
        /* One slot more than the two findings expected, so that an extra one raises `total` to 3
           and fails the check instead of being dropped unseen. */
        unsigned kinds[3] = {0, 0, 0};
        size_t where[3] = {0, 0, 0}; /* line * 100 + column */
        size_t total = 0;
        for (size_t at = 0; at < sizeof text - 1; at += size) {
            /* The last piece is cut to what is left: with size 4 the last step starts at 16 and
               feeds 3 bytes. */
            const size_t piece = sizeof text - 1 - at < size ? sizeof text - 1 - at : size;
            dnsarray_finding *found = NULL;
            size_t count = 0;
            CHECK(dnsarray_reader_feed(reader, a, text + at, piece, &found, &count) == 0);
            /* Findings may come from a feed or from the finish, depending on the cuts, so both
               loops add to the same arrays in order. */
            for (size_t i = 0; i < count && total < 3; ++i) {
                where[total] = found[i].line * 100 + found[i].column;
                kinds[total++] = found[i].kind;
            }
            free(found);
        }
        dnsarray_finding *found = NULL;
        size_t count = 9;
        /* Ends the text. Whatever the reader still held back is read or reported now, so the
           totals can be checked only after this call. */
        CHECK(dnsarray_reader_finish(reader, a, &found, &count) == 0);
        for (size_t i = 0; i < count && total < 3; ++i) {
            where[total] = found[i].line * 100 + found[i].column;
            kinds[total++] = found[i].kind;
        }
        free(found);
        CHECK(total == 2 && kinds[0] == DNSARRAY_FINDING_JOINED_WORDS &&
              kinds[1] == DNSARRAY_FINDING_MISSING_SEMICOLON);
        CHECK(where[0] == 107 && where[1] == 203);
        /* The ';' inside the comment ends no value, so `d` does not appear. */
        CHECK(text_is(a, "{ a; bc; e; }"));
        dnsarray_free(a);
        dnsarray_reader_free(reader);
    }

    /* Without findings, and past a limit. */
    const dnsarray_rules one = {0, 1, 0};
    dnsarray_reader *reader = dnsarray_reader_new(&one);
    dnsarray *a = dnsarray_new();
    /* NULL for both the findings and their count is allowed: the caller then gets the result code
       alone. */
    CHECK(dnsarray_reader_feed(reader, a, "a;", 2, NULL, NULL) == 0);
    CHECK(dnsarray_reader_feed(reader, a, "b;", 2, NULL, NULL) == -E2BIG);
    /* Past the limit the reader stays stopped: later feeds and the finish repeat the error, and
       `c` is not added. */
    CHECK(dnsarray_reader_feed(reader, a, "c;", 2, NULL, NULL) == -E2BIG);
    CHECK(dnsarray_reader_finish(reader, a, NULL, NULL) == -E2BIG);
    CHECK(text_is(a, "{ a; }"));
    /* finish starts the reader afresh. */
    CHECK(dnsarray_reader_feed(reader, a, "d;", 2, NULL, NULL) == 0);
    /* The limit of one value counts for each text, not for the list, which now holds two. */
    CHECK(text_is(a, "{ a; d; }"));
    dnsarray_free(a);
    dnsarray_reader_free(reader);
}

/* The null-string rule, one row per string argument of the C interface:
 * each call is made on a list holding only the empty value, with NULL and
 * length 0 (the empty string: an empty path is malformed), NULL and
 * DNSARRAY_NUL_TERMINATED (no string: nothing read, no list selected), NULL
 * and 2 (invalid), and the row's text measured by its NUL. Each call gives
 * its result and then the list's size (an edit's new text is read into it). */
static int call_read(dnsarray *a, const char *s, size_t n) { return dnsarray_read(a, s, n); }
static int call_add(dnsarray *a, const char *s, size_t n) { return dnsarray_add(a, s, n); }
/* Gives the number of values removed, so 1 in the table below is a count and not an error. */
static int call_remove(dnsarray *a, const char *s, size_t n) { return (int)dnsarray_remove(a, s, n); }
static int call_contains(dnsarray *a, const char *s, size_t n) { return dnsarray_contains(a, s, n); }
static int call_read_rules(dnsarray *a, const char *s, size_t n) {
    return dnsarray_read_rules(a, s, n, NULL);
}
static int call_read_checked(dnsarray *a, const char *s, size_t n) {
    dnsarray_finding *found = NULL;
    size_t count = 0;
    const int rc = dnsarray_read_checked(a, s, n, NULL, &found, &count);
    /* When the call refuses its arguments `found` keeps its NULL, and free accepts that. */
    free(found);
    return rc;
}
static int call_read_strict(dnsarray *a, const char *s, size_t n) {
    return dnsarray_read_strict(a, s, n, NULL, DNSARRAY_FINDING_ALL, NULL);
}
static int call_reader_feed(dnsarray *a, const char *s, size_t n) {
    dnsarray_reader *reader = dnsarray_reader_new(NULL);
    int rc = dnsarray_reader_feed(reader, a, s, n, NULL, NULL);
    /* The finish runs only after a good feed; otherwise its result would hide the error of the
       feed. */
    if (rc == 0) {
        rc = dnsarray_reader_finish(reader, a, NULL, NULL);
    }
    dnsarray_reader_free(reader);
    return rc;
}

static int call_insert(dnsarray *a, const char *s, size_t n) { return dnsarray_insert(a, 0, s, n); }
static int call_read_checked_limited(dnsarray *a, const char *s, size_t n) {
    dnsarray_finding *found = NULL;
    size_t count = 0;
    const int rc = dnsarray_read_checked_limited(a, s, n, NULL, &found, &count);
    free(found);
    return rc;
}
static int call_first_unwritable(dnsarray *a, const char *s, size_t n) {
    size_t at = 0;
    (void)a;
    return dnsarray_first_unwritable(s, n, NULL, &at);
}
/* The text for the rows that test the path argument: one list with two elements. */
static const char statement_file[] = "acl x { p; q; };";
/* Reads one list by path and gives only the result, for the two rows that test the text and the
   path. */
static int read_list(dnsarray *a, const char *text, size_t n, const char *path, size_t path_length) {
    dnsarray_list_lookup lookup;
    const int rc = dnsarray_read_list(a, text, n, path, path_length, NULL, &lookup);
    /* On these two errors the lookup is not released: a refused call leaves it untouched, and here
       that means uninitialised pointers. */
    if (rc != -EINVAL && rc != -ENOMEM) {
        dnsarray_list_lookup_release(&lookup);
    }
    return rc;
}
static int call_read_list(dnsarray *a, const char *s, size_t n) { return read_list(a, s, n, "acl x", NUL); }
static int call_read_list_path(dnsarray *a, const char *s, size_t n) {
    return read_list(a, statement_file, NUL, s, n);
}
static int call_list_paths(dnsarray *a, const char *s, size_t n) {
    dnsarray_statement_list *lists = NULL;
    size_t count = 0;
    const int rc = dnsarray_list_paths(s, n, NULL, &lists, &count, NULL, NULL);
    dnsarray_statement_lists_free(lists, count);
    (void)a;
    /* Gives the number of lists found, so the table tells one list (1) from none (0). */
    return rc < 0 ? rc : (int)count;
}
/* An edit's new text is read into `a`, so that its size shows what was edited. */
static int edited(dnsarray *a, int rc, dnsarray_edit_result *out) {
    /* -1000 cannot be taken for a result the table expects, so an edited text that does not read
       back shows up as a failure. */
    if (rc == 0 && dnsarray_read(a, out->text, out->length) != 0) {
        rc = -1000;
    }
    /* Released after errors too: unlike a lookup, an edit result is set even when the arguments
       are refused. */
    dnsarray_edit_result_release(out);
    return rc;
}
static const char *const add_z[] = {"z"};
static int call_edit_list(dnsarray *a, const char *s, size_t n) {
    const dnsarray_edits e = {add_z, 1, NULL, 0, 0};
    dnsarray_edit_result out;
    /* `out` goes in by address, and the edit, being an argument, has run before `edited` starts,
       so it is filled by then. */
    return edited(a, dnsarray_edit_list(s, n, NULL, &e, &out), &out);
}
static int call_edit_at(dnsarray *a, const char *s, size_t n) {
    const dnsarray_edits e = {add_z, 1, NULL, 0, 0};
    dnsarray_edit_result out;
    return edited(a, dnsarray_edit_at(s, n, "acl x", NUL, NULL, &e, &out), &out);
}
static int call_edit_at_path(dnsarray *a, const char *s, size_t n) {
    const dnsarray_edits e = {add_z, 1, NULL, 0, 0};
    dnsarray_edit_result out;
    /* The text given back is the whole statement file. With `z` added its list has three elements,
       which read as three values on top of the one already there: size 4. */
    return edited(a, dnsarray_edit_at(statement_file, NUL, s, n, NULL, &e, &out), &out);
}

static void null_string_rule(void) {
    /* The bytes after the NUL are bait: a call that read past it would pick up `z` and give one
       value too many. */
    static const char list[] = "{ x; y; }\0z;";
    static const char file[] = "acl x { p; q; };\0z;";
    static const char path[] = "acl x\0y";
    static const struct {
        const char *name;
        int (*call)(dnsarray *, const char *, size_t);
        const char *measured;
        /* One pair for each form. An example, dnsarray_remove: the empty string matches the one
           empty value, so 1 is removed and 0 are left; "no string" removes nothing, so 0 and 1.
           Remove and contains answer 0 for an invalid string, as they have no error code. */
        int empty[2], none[2], invalid[2], whole[2]; /* result, then size */
    } rows[] = {
        {"dnsarray_read", call_read, list, {0, 1}, {0, 1}, {-EINVAL, 1}, {0, 3}},
        {"dnsarray_add", call_add, list, {0, 2}, {0, 1}, {-EINVAL, 1}, {0, 2}},
        {"dnsarray_insert", call_insert, list, {0, 2}, {0, 1}, {-EINVAL, 1}, {0, 2}},
        {"dnsarray_remove", call_remove, list, {1, 0}, {0, 1}, {0, 1}, {0, 1}},
        {"dnsarray_contains", call_contains, list, {1, 1}, {0, 1}, {0, 1}, {0, 1}},
        {"dnsarray_read_rules", call_read_rules, list, {0, 1}, {0, 1}, {-EINVAL, 1}, {0, 3}},
        {"dnsarray_read_checked", call_read_checked, list, {0, 1}, {0, 1}, {-EINVAL, 1}, {0, 3}},
        {"dnsarray_read_checked_limited",
         call_read_checked_limited,
         list,
         {0, 1},
         {0, 1},
         {-EINVAL, 1},
         {0, 3}},
        {"dnsarray_read_strict", call_read_strict, list, {0, 1}, {0, 1}, {-EINVAL, 1}, {0, 3}},
        {"dnsarray_first_unwritable", call_first_unwritable, list, {1, 1}, {0, 1}, {-EINVAL, 1}, {1, 1}},
        {"dnsarray_reader_feed", call_reader_feed, list, {0, 1}, {0, 1}, {-EINVAL, 1}, {0, 3}},
        {"dnsarray_read_list", call_read_list, file, {-ENOENT, 1}, {-ENOENT, 1}, {-EINVAL, 1}, {0, 3}},
        {"dnsarray_read_list (path)",
         call_read_list_path,
         path,
         {-EBADMSG, 1},
         {-ENOENT, 1},
         {-EINVAL, 1},
         {0, 3}},
        {"dnsarray_list_paths", call_list_paths, file, {0, 1}, {0, 1}, {-EINVAL, 1}, {1, 1}},
        {"dnsarray_edit_list", call_edit_list, list, {0, 2}, {0, 2}, {-EINVAL, 1}, {0, 4}},
        {"dnsarray_edit_at", call_edit_at, file, {-ENOENT, 1}, {-ENOENT, 1}, {-EINVAL, 1}, {0, 4}},
        {"dnsarray_edit_at (path)",
         call_edit_at_path,
         path,
         {-EBADMSG, 1},
         {-ENOENT, 1},
         {-EINVAL, 1},
         {0, 4}},
    };
    for (size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        /* The four forms in the order of the row's columns, each pointing at the pair it must
           give. */
        const struct {
            const char *text;
            size_t length;
            const int *expected;
        } forms[] = {{NULL, 0, rows[i].empty},
                     {NULL, NUL, rows[i].none},
                     {NULL, 2, rows[i].invalid},
                     {rows[i].measured, NUL, rows[i].whole}};
        for (size_t k = 0; k < sizeof forms / sizeof forms[0]; ++k) {
            dnsarray *a = dnsarray_new();
            /* With one empty value in the list, the empty string can be told from no string at
               all, and the sizes in the table are one more than the values read. */
            CHECK(dnsarray_add(a, "", 0) == 0);
            const int rc = rows[i].call(a, forms[k].text, forms[k].length);
            const size_t size = dnsarray_size(a);
            if (rc != forms[k].expected[0] || size != (size_t)forms[k].expected[1]) {
                /* Names the row and the form, 0 to 3, since one line of code checks the whole
                   table. */
                fprintf(stderr, "%s, form %zu: %d and size %zu\n", rows[i].name, k, rc, size);
                ++failures;
            }
            dnsarray_free(a);
        }
    }

    /* A text measured by its NUL reads in pieces as it reads whole: the
     * finding's offset and column count from the first byte fed. */
    dnsarray_reader *reader = dnsarray_reader_new(NULL);
    dnsarray *a = dnsarray_new();
    dnsarray_finding *found = NULL;
    size_t count = 0;
    CHECK(dnsarray_reader_feed(reader, a, "{ a;", NUL, &found, &count) == 0 && count == 0);
    CHECK(dnsarray_reader_feed(reader, a, " b c; }", NUL, &found, &count) == 0);
    /* The first piece took offsets 0 to 3. In the second the space is 4, `b` is 5 and the dropped
       space 6, so its column is 7. */
    CHECK(count == 1 && found != NULL && found[0].kind == DNSARRAY_FINDING_JOINED_WORDS &&
          found[0].offset == 6 && found[0].column == 7);
    free(found);
    CHECK(text_is(a, "{ a; bc; }"));
    dnsarray_free(a);
    dnsarray_reader_free(reader);
}

static void invalid_arguments(void) {
    dnsarray *a = dnsarray_new();
    /* Marks both outputs with values of the test's own, compared below, to show that refused calls
       write to neither. */
    dnsarray_finding *found = (dnsarray_finding *)&a;
    size_t count = 7;
    const dnsarray_rules unknown = {0x80u, 0, 0};
    CHECK(dnsarray_read_rules(NULL, "a", NUL, NULL) == -EINVAL);
    CHECK(dnsarray_read_rules(a, NULL, 3, NULL) == -EINVAL);
    CHECK(dnsarray_read_rules(a, "a", NUL, &unknown) == -EINVAL);
    /* NULL with length 0 is the empty string and so valid, unlike NULL with length 3 above. */
    CHECK(dnsarray_read_rules(a, NULL, 0, NULL) == 0);
    CHECK(dnsarray_read_checked(a, "a", NUL, NULL, NULL, &count) == -EINVAL);
    CHECK(dnsarray_read_checked(a, "a", NUL, NULL, &found, NULL) == -EINVAL);
    CHECK(dnsarray_read_checked(a, NULL, 2, NULL, &found, &count) == -EINVAL);
    CHECK(found == (dnsarray_finding *)&a && count == 7);
    CHECK(dnsarray_read_strict(NULL, "a;", NUL, NULL, DNSARRAY_FINDING_ALL, NULL) == -EINVAL);
    CHECK(dnsarray_read_strict(a, "a;", NUL, &unknown, DNSARRAY_FINDING_ALL, NULL) == -EINVAL);
    CHECK(dnsarray_reader_new(&unknown) == NULL);
    dnsarray_reader *reader = dnsarray_reader_new(NULL);
    CHECK(dnsarray_reader_feed(NULL, a, "a", 1, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_reader_feed(reader, NULL, "a", 1, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_reader_feed(reader, a, NULL, 1, NULL, NULL) == -EINVAL);
    /* The findings and their count go together: giving one without the other is refused, in a feed
       and in a finish alike. */
    CHECK(dnsarray_reader_feed(reader, a, "a", 1, &found, NULL) == -EINVAL);
    CHECK(dnsarray_reader_finish(reader, a, NULL, &count) == -EINVAL);
    /* The refused calls have not stopped the reader, which still accepts an empty piece. */
    CHECK(dnsarray_reader_feed(reader, a, NULL, 0, NULL, NULL) == 0);
    CHECK(dnsarray_size(a) == 0); /* the failed calls changed nothing */
    dnsarray_reader_free(reader);
    dnsarray_reader_free(NULL);
    dnsarray_free(a);
}

/* Which values come back from the written form: the byte that stops one, the
 * rules that change it, and the null-string rule. */
static void first_unwritable(void) {
    const dnsarray_rules configuration = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    const dnsarray_rules unknown = {0x80u, 0, 0};
    /* 99 is past the end of each text below, so finding it unchanged shows that the call did not
       write an offset. */
    size_t at = 99;
    CHECK(dnsarray_first_unwritable("ns1.example.net", NUL, NULL, &at) == 0 && at == 99);
    /* A tab is kept inside a value unless DNSARRAY_ALL_WHITE_SPACE is set, so the same value comes
       back under the default rules and not under the next ones. */
    CHECK(dnsarray_first_unwritable("a\tb", NUL, NULL, &at) == 0 && at == 99);
    CHECK(dnsarray_first_unwritable("a\tb", NUL, &configuration, &at) == 1 && at == 1);
    /* Under the comment rule the '#' would start a comment, so it is the byte that stops the
       value, at offset 2. */
    CHECK(dnsarray_first_unwritable("ab#c", NUL, &configuration, &at) == 1 && at == 2);
    CHECK(dnsarray_first_unwritable("ab\0c", 4, NULL, &at) == 1 && at == 2);
    at = 99;
    /* The empty value cannot be written so that it reads back. With no byte to blame, the offset
       is 0. */
    CHECK(dnsarray_first_unwritable("", 0, NULL, &at) == 1 && at == 0);
    at = 99;
    CHECK(dnsarray_first_unwritable(NULL, 0, NULL, &at) == 1 && at == 0);
    at = 99;
    /* No string at all has nothing to write, so the answer is 0, where the empty string gave 1. */
    CHECK(dnsarray_first_unwritable(NULL, NUL, NULL, &at) == 0 && at == 99);
    CHECK(dnsarray_first_unwritable(NULL, 3, NULL, &at) == -EINVAL && at == 99);
    CHECK(dnsarray_first_unwritable("a b", NUL, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_first_unwritable("a b", NUL, &unknown, &at) == -EINVAL && at == 99);
}

/* Each test makes and frees its own lists, so none depends on the order of the calls. */
int main(void) {
    rules();
    findings();
    limits_and_strict();
    findings_limit();
    streaming();
    invalid_arguments();
    null_string_rule();
    first_unwritable();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("c reading: all checks passed");
    return 0;
}
