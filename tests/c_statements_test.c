/* SPDX-License-Identifier: MIT */
/* Lists inside statement files from C: reading by path with places, every
 * error and its message, listing the paths, and the null-string rule. */
#include <dnsarray/c.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"

/* Nine lines ending in CR LF, with tabs for indents, to test how lines and columns are counted.
   `acl x` stands twice on purpose, so that its plain path is ambiguous. */
static const char conf[] =
    "options {\r\n"
    "\tdirectory \"/var/named\";\r\n"
    "\tallow-query { trusted; localhost; }; // who may ask\r\n"
    "};\r\n"
    "zone \"example.com\" {\r\n"
    "\tallow-transfer { key \"xfr-key\"; 192.0.2.2; };\r\n"
    "};\r\n"
    "acl x { 1; };\r\n"
    "acl x { 2; };\r\n";

/* A NULL message counts as not holding the part, so strstr is not called on it and the check
   simply fails. */
static int has(const char *message, const char *part) {
    return message != NULL && strstr(message, part) != NULL;
}

static void reads_by_path(void) {
    dnsarray *a = dnsarray_new();
    dnsarray_list_lookup at;
    CHECK(dnsarray_read_list(a, conf, NUL, "zone \"example.com\" allow-transfer", NUL, NULL, &at) == 0);
    CHECK(dnsarray_size(a) == 2);
    /* An element keeps its quotes as spelled in the file, whereas the path below is given back
       without those it does not need. */
    CHECK(dnsarray_contains(a, "key \"xfr-key\"", NUL));
    CHECK(at.message == NULL);
    CHECK(at.list.path != NULL && strcmp(at.list.path, "zone example.com allow-transfer") == 0);
    /* The tab before `allow-transfer` counts as one column, so the statement starts at column 2,
       and each CR LF counts as one line end. */
    CHECK(at.list.line == 6 && at.list.column == 2);
    /* `open` and `close` are offsets of bytes in the text itself, not lines or columns. */
    CHECK(conf[at.list.open] == '{' && conf[at.list.close] == '}');
    CHECK(at.place_count == 2);
    CHECK(at.places != NULL && strncmp(conf + at.places[0].begin, "key \"xfr-key\";", 14) == 0);
    /* `end` is one past the last byte: `key "xfr-key"` has 13 characters. The ';' is outside this
       range and has an offset of its own. */
    CHECK(at.places != NULL && at.places[0].end - at.places[0].begin == 13);
    CHECK(at.places != NULL && conf[at.places[1].semicolon] == ';');
    CHECK(at.finding_count == 0 && at.findings == NULL);
    dnsarray_list_lookup_release(&at);
    CHECK(at.list.path == NULL && at.places == NULL && at.place_count == 0);
    dnsarray_list_lookup_release(&at); /* released twice: nothing left to free */
    dnsarray_list_lookup_release(NULL);
    dnsarray_free(a);
}

static void errors_name_the_candidates(void) {
    static const struct {
        const char *path;
        int rc;
        const char *message;
    } cases[] = {
        {"acl x", -ENOTUNIQ, "`acl x` selects 2 lists: `acl x #1` (8:1), `acl x #2` (9:1)"},
        {"acl x #2", 0, NULL},
        {"allow-qery", -ENOENT, "no list at `allow-qery`"},
        {"options", -ENOTDIR, "is a block of statements, not a list; its lists: `options allow-query` (3:2)"},
        {"options directory", -ENOTDIR, "`options directory` at 2:2 is a statement with no block"},
        {"acl \"x", -EBADMSG, "a quote never closed"},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        dnsarray *a = dnsarray_new();
        dnsarray_list_lookup at;
        const int rc = dnsarray_read_list(a, conf, NUL, cases[i].path, NUL, NULL, &at);
        CHECK(rc == cases[i].rc);
        /* `acl x #2` holds one element. A failed lookup adds nothing to the list. */
        CHECK(dnsarray_size(a) == (rc == 0 ? 1u : 0u));
        /* The message and the path exclude each other: success gives a path and no message,
           failure a message and no path. */
        CHECK(rc == 0 ? at.message == NULL : has(at.message, cases[i].message));
        CHECK((rc == 0) == (at.list.path != NULL));
        dnsarray_list_lookup_release(&at);
        dnsarray_free(a);
    }
}

static void limits_and_findings(void) {
    dnsarray *a = dnsarray_new();
    dnsarray_list_lookup at;
    /* The third field limits the depth of blocks. The brace of `options` is the first level and
       that of `allow-query` the second, so a limit of 1 stops the read there. */
    const dnsarray_statement_rules shallow = {0, 0, 1, 0};
    CHECK(dnsarray_read_list(a, conf, NUL, "options allow-query", NUL, &shallow, &at) == -E2BIG);
    CHECK(at.finding_count == 1 && at.findings[0].kind == DNSARRAY_FINDING_TOO_DEEP);
    CHECK(at.findings[0].line == 3 && at.findings[0].column == 14);
    CHECK(has(at.message, "the read stopped at 3:14"));
    dnsarray_list_lookup_release(&at);

    /* Two mistakes: no ';' after `2`, and a quote that is never closed and so takes the rest of
       the text with it. */
    const char broken[] = "acl a { 1; 2 };\nacl b { \"open; };";
    CHECK(dnsarray_read_list(a, broken, NUL, "acl a", NUL, NULL, &at) == 0);
    /* Only `1` and `2`: the read stopped by the depth limit above added nothing. The broken second
       statement does not keep the first from being read. */
    CHECK(dnsarray_size(a) == 2);
    CHECK(at.finding_count == 4);
    CHECK(at.findings[0].kind == DNSARRAY_FINDING_MISSING_SEMICOLON && at.findings[0].value == 1);
    /* The '{' that the open quote leaves open is named at its own place. */
    CHECK(at.findings[1].kind == DNSARRAY_FINDING_UNBALANCED_BRACE && at.findings[1].column == 7);
    CHECK(at.findings[2].kind == DNSARRAY_FINDING_OPEN_QUOTE && at.findings[2].line == 2);
    CHECK(at.findings[2].column == 9 && at.findings[2].value == DNSARRAY_NO_VALUE);
    CHECK(strcmp(dnsarray_finding_describe(DNSARRAY_FINDING_OPEN_QUOTE), "unknown finding") != 0);
    dnsarray_list_lookup_release(&at);
    dnsarray_free(a);
}

/* Checks the listed paths against reading by path: each one, given back as it came, must select
   the very list it was made for. */
static void lists_every_path(void) {
    dnsarray_statement_list *lists = NULL;
    size_t n = 0;
    dnsarray_finding *findings = NULL;
    size_t found = 9;
    CHECK(dnsarray_list_paths(conf, NUL, NULL, &lists, &n, &findings, &found) == 0);
    CHECK(n == 4);
    static const char *const expected[] = {"options allow-query", "zone example.com allow-transfer",
                                           "acl x #1", "acl x #2"};
    /* The second bound keeps a count that is too high from running past the four expected paths. */
    for (size_t i = 0; i < n && i < 4; ++i) {
        CHECK(strcmp(lists[i].path, expected[i]) == 0);
        CHECK(lists[i].path_length == strlen(expected[i]));
        dnsarray *a = dnsarray_new();
        dnsarray_list_lookup at;
        /* Passes the path with its own length, so it need not be measured by a NUL. */
        CHECK(dnsarray_read_list(a, conf, NUL, lists[i].path, lists[i].path_length, NULL, &at) == 0);
        CHECK(at.list.open == lists[i].open && at.list.line == lists[i].line);
        dnsarray_list_lookup_release(&at);
        dnsarray_free(a);
    }
    CHECK(found == 0 && findings == NULL);
    dnsarray_statement_lists_free(lists, n);

    const dnsarray_statement_rules few = {1, 0, 0, 0};
    CHECK(dnsarray_list_paths(conf, NUL, &few, &lists, &n, NULL, NULL) == -E2BIG);
    /* The limit stopped the listing, but the one list found before it is still given, and the
       caller must free it. */
    CHECK(n == 1);
    dnsarray_statement_lists_free(lists, n);
    /* With a NULL block the count is not used to reach into it. */
    dnsarray_statement_lists_free(NULL, 3);
}

static void null_strings_and_bad_arguments(void) {
    dnsarray *a = dnsarray_new();
    dnsarray_list_lookup at;
    dnsarray_statement_list *lists = NULL;
    size_t n = 5;
    /* NULL with length 0 is the empty string; with NUL_TERMINATED no string at all. */
    CHECK(dnsarray_read_list(a, NULL, 0, "acl a", NUL, NULL, &at) == -ENOENT);
    CHECK(has(at.message, "the text holds no list"));
    dnsarray_list_lookup_release(&at);
    CHECK(dnsarray_read_list(a, conf, NUL, NULL, NUL, NULL, &at) == -ENOENT);
    CHECK(has(at.message, "no path given"));
    dnsarray_list_lookup_release(&at);
    /* No path at all selects nothing and gives -ENOENT; an empty path is malformed and gives
       -EBADMSG. */
    CHECK(dnsarray_read_list(a, conf, NUL, NULL, 0, NULL, &at) == -EBADMSG);
    CHECK(has(at.message, "a path names at least one word"));
    dnsarray_list_lookup_release(&at);
    CHECK(dnsarray_list_paths(NULL, 0, NULL, &lists, &n, NULL, NULL) == 0);
    CHECK(n == 0 && lists == NULL);
    /* Invalid: nothing is touched. */
    at.message = (char *)"untouched";
    /* The message points at a string literal here, so the lookup must not be released until a
       later call has filled it afresh. */
    CHECK(dnsarray_read_list(a, NULL, 3, "acl a", NUL, NULL, &at) == -EINVAL);
    CHECK(dnsarray_read_list(a, conf, NUL, NULL, 3, NULL, &at) == -EINVAL);
    CHECK(dnsarray_read_list(NULL, conf, NUL, "acl a", NUL, NULL, &at) == -EINVAL);
    CHECK(strcmp(at.message, "untouched") == 0);
    CHECK(dnsarray_read_list(a, conf, NUL, "acl a", NUL, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_list_paths(conf, NUL, NULL, NULL, &n, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_list_paths(conf, NUL, NULL, &lists, NULL, NULL, NULL) == -EINVAL);
    /* A count for the findings without a place for the findings themselves is refused. */
    CHECK(dnsarray_list_paths(conf, NUL, NULL, &lists, &n, NULL, &n) == -EINVAL);
    CHECK(dnsarray_list_paths(NULL, 3, NULL, &lists, &n, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_size(a) == 0);
    /* A path with a NUL byte in it, given by length. */
    static const char text[] = "acl \"a\0b\" { 1; };";
    CHECK(dnsarray_list_paths(text, sizeof text - 1, NULL, &lists, &n, NULL, NULL) == 0);
    /* Nine bytes, compared with memcmp because strcmp would stop at the NUL. This word keeps its
       quotes in the path, and that path selects the list again below. */
    CHECK(n == 1 && lists[0].path_length == 9 && memcmp(lists[0].path, "acl \"a\0b\"", 9) == 0);
    CHECK(dnsarray_read_list(a, text, sizeof text - 1, lists[0].path, lists[0].path_length, NULL, &at) == 0);
    CHECK(dnsarray_size(a) == 1);
    dnsarray_list_lookup_release(&at);
    dnsarray_statement_lists_free(lists, n);
    dnsarray_free(a);
}

/* The whole-file check through C: the rows of the C++ table that matter most,
 * the valid shapes silent and each mistake at its place with its message. */
static void checks_the_whole_file(void) {
    /* The rows with a count of 0 are valid files that must give no finding; their other columns
       are not compared. */
    static const struct {
        const char *text;
        size_t count;
        unsigned kind;
        size_t line, column;
        const char *message;
    } rows[] = {
        {"controls {\n  inet 127.0.0.1 allow { localhost; } keys { \"k\"; };\n};\n", 0, 0, 0, 0, NULL},
        {"options {\n  response-policy { zone \"rpz\"; } break-dnssec yes;\n};\n", 0, 0, 0, 0, NULL},
        {"acl a { };\nacl b { /* none */ };\nmasters m { 192.0.2.53 port 53; key \"x\"; };\n", 0, 0, 0, 0,
         NULL},
        {"options {\n  recursion yes\n  allow-query { any; };\n};\n", 1, DNSARRAY_FINDING_RUN_ON_STATEMENT, 2,
         16,
         "a ';' likely missing after `recursion yes`: its words run across a line end into the next "
         "statement's block"},
        {"acl a { 192.0.2.1 192.0.2.2; };", 1, DNSARRAY_FINDING_JOINED_ADDRESSES, 1, 18,
         "a ';' likely missing: `192.0.2.1 192.0.2.2` holds two addresses in one element"},
        {"options {\n  directory \"/var\";\n", 1, DNSARRAY_FINDING_UNBALANCED_BRACE, 1, 9,
         "the { of options at 1:9 is never closed"},
    };
    /* How the columns come about: `recursion yes` fills columns 3 to 15 of its line, so the ';' is
       missed at 16. In the `acl a` row the first address fills 9 to 17, and the space after it is
       18. */
    for (size_t r = 0; r < sizeof rows / sizeof *rows; ++r) {
        dnsarray_statement_finding *found = NULL;
        size_t n = 99;
        /* Mistakes in the file are findings, not errors, so each row expects 0 from the call, the
           broken ones included. */
        CHECK(dnsarray_check_statements(rows[r].text, DNSARRAY_NUL_TERMINATED, NULL, &found, &n) == 0);
        CHECK(n == rows[r].count);
        /* Tests both counts, so a row fails at the count alone when a finding is missing or
           unexpected, and found[0] is read only if it exists. */
        if (n == 1 && rows[r].count == 1) {
            CHECK(found[0].finding.kind == rows[r].kind && found[0].finding.line == rows[r].line);
            CHECK(found[0].finding.column == rows[r].column &&
                  strcmp(found[0].message, rows[r].message) == 0);
        }
        dnsarray_statement_findings_free(found, n);
    }
    CHECK(dnsarray_check_statements(NULL, 1, NULL, NULL, NULL) == -EINVAL);
}

/* A negated nested list is one element in its own spelling; a pattern selects
 * many lists, each with its kind and element count. */
static void nested_lists_and_patterns(void) {
    const char conf[] =
        "acl \"x\" { !{ 10.1.5.10; 10.1.5.11; }; 10.0.0.0/8; };\n"
        "zone \"A.example\" IN { also-notify { 192.0.2.1; 192.0.2.2; }; };\n"
        "key \"k\" { secret \"c2VjcmV0\"; };\n";
    dnsarray *a = dnsarray_new();
    dnsarray_list_lookup at;
    CHECK(dnsarray_read_list(a, conf, NUL, "acl x", NUL, NULL, &at) == 0);
    /* The nested list counts as one element and is looked up by its whole spelling, so the size is
       2 and not 3. */
    CHECK(dnsarray_size(a) == 2 && dnsarray_contains(a, "!{ 10.1.5.10; 10.1.5.11; }", NUL));
    dnsarray_list_lookup_release(&at);
    /* The path matches although the file spells the zone `A.example` and has `IN` after it:
       neither the case of the name nor the class has to be given. */
    CHECK(dnsarray_read_list(a, conf, NUL, "zone a.example also-notify", NUL, NULL, &at) == 0);
    dnsarray_list_lookup_release(&at);
    dnsarray_free(a);

    dnsarray_statement_block *blocks = NULL;
    size_t n = 0;
    char *why = NULL;
    CHECK(dnsarray_select_blocks(conf, NUL, "**", NUL, 0, NULL, &blocks, &n, &why, NULL, NULL) == 0 &&
          why == NULL);
    /* `**` selects lists at any depth: `acl x`, the list nested in it, written `{1}` for its first
       element, and `also-notify`. An outer list comes before the one inside it. */
    CHECK(n == 3 && strcmp(blocks[1].list.path, "acl x {1}") == 0 && blocks[0].elements == 2);
    CHECK(strcmp(blocks[2].list.path, "zone A.example IN also-notify") == 0 && !blocks[2].statements);
    dnsarray_statement_blocks_free(blocks, n);
    CHECK(dnsarray_select_blocks(conf, NUL, NULL, NUL, 1, NULL, &blocks, &n, NULL, NULL, NULL) == 0);
    /* With 1 for the fifth argument blocks of statements are selected too: `zone` and `key` bring
       the three lists to five. No pattern at all selects everything. */
    CHECK(n == 5 && blocks[4].statements && strcmp(blocks[4].list.path, "key k") == 0);
    dnsarray_statement_blocks_free(blocks, n);
    /* A pattern may select many lists, so a number that picks one of them is refused. The reason
       comes back in `why`, which the caller frees. */
    CHECK(dnsarray_select_blocks(conf, NUL, "acl * #2", NUL, 0, NULL, &blocks, &n, &why, NULL, NULL) ==
          -EBADMSG);
    CHECK(n == 0 && blocks == NULL && why != NULL && strstr(why, "takes no #N") != NULL);
    free(why);
}

/* What a visit saw: each list's path and values, joined, and a stop after `most` lists. */
struct seen {
    char text[512];
    size_t lists;
    /* 0 means no stop: the count is raised before it is compared, so it is at least 1 by then. */
    size_t most;
};

/* Appends one list as `path:line:elements=`, then `value@offset,` for each value and a '|' at the
   end, so that one string comparison checks the whole visit. */
static int note_list(const dnsarray_list_view *list, void *user) {
    struct seen *seen = user;
    size_t at = strlen(seen->text);
    at += (size_t)snprintf(seen->text + at, sizeof seen->text - at, "%s:%zu:%zu=", list->list.path,
                           list->list.line, list->elements);
    /* snprintf returns the length it would have written, so `at` can pass the end of the buffer;
       this test then stops the loop before `sizeof seen->text - at` wraps round. */
    for (size_t i = 0; i < list->count && at < sizeof seen->text; ++i) {
        /* A value comes with its size, so it is printed by that size and not up to a NUL. */
        at += (size_t)snprintf(seen->text + at, sizeof seen->text - at, "%.*s@%zu,",
                               (int)list->values[i].size, list->values[i].data, list->places[i].begin);
    }
    /* Leaves room for the '|' and the NUL after it. */
    if (at < sizeof seen->text - 1) {
        strcat(seen->text, "|");
    }
    /* Any result but 0 stops the visit and becomes the result of dnsarray_visit_lists; 42 is just
       easy to recognise. */
    return ++seen->lists == seen->most ? 42 : 0;
}

static void visits_every_list(void) {
    const char conf[] =
        "acl x { !{ a; b; };  c   d; };\n"
        "acl x { e; };\n";
    struct seen seen = {"", 0, 0};
    char *why = NULL;
    CHECK(dnsarray_visit_lists(conf, NUL, NULL, NUL, NULL, note_list, &seen, &why, NULL, NULL) == 0 &&
          why == NULL);
    /* Offsets count from the start of the text: the '!' is byte 8 and `e` byte 39. The value `c d`
       has its run of spaces cut to one, while its offset, 21, is that of the `c` in the text. */
    CHECK(strcmp(seen.text,
                 "acl x #1:1:2=!{ a; b; }@8,c d@21,|acl x {1}:1:2=a@11,b@14,|acl x #2:2:1=e@39,|") == 0);
    struct seen first = {"", 0, 1};
    CHECK(dnsarray_visit_lists(conf, NUL, "acl *", NUL, NULL, note_list, &first, NULL, NULL, NULL) == 42);
    CHECK(first.lists == 1);
    struct seen none = {"", 0, 0};
    CHECK(dnsarray_visit_lists(conf, NUL, "acl * #2", NUL, NULL, note_list, &none, &why, NULL, NULL) ==
          -EBADMSG);
    /* The pattern is refused before the visit begins, so the callback has seen no list. */
    CHECK(none.lists == 0 && why != NULL && strstr(why, "takes no #N") != NULL);
    free(why);
    dnsarray_statement_rules few = {1, 0, 0, 0};
    /* Here the reason is set for a limit as well, so `why` has to be freed again. */
    CHECK(dnsarray_visit_lists(conf, NUL, "**", NUL, &few, note_list, &none, &why, NULL, NULL) == -E2BIG);
    CHECK(why != NULL && strstr(why, "the read stopped at") != NULL);
    free(why);
    CHECK(dnsarray_visit_lists(conf, NUL, NULL, NUL, NULL, NULL, &none, NULL, NULL, NULL) == -EINVAL);
    CHECK(dnsarray_visit_lists(NULL, 3, NULL, NUL, NULL, note_list, &none, NULL, NULL, NULL) == -EINVAL);
}

/* A brace never closed moves every list after it: a selection and a visit give
 * the findings, so that their caller can tell the lists may not be what the
 * file means, where a return of 0 alone would not. */
static void selections_give_their_findings(void) {
    const char conf[] = "zone \"x\" { also-notify { 192.0.2.9; };\nacl b { 192.0.2.7; };\n";
    dnsarray_statement_block *blocks = NULL;
    size_t n = 0;
    dnsarray_finding *findings = NULL;
    size_t found = 0;
    CHECK(dnsarray_select_blocks(conf, NUL, "**", NUL, 0, NULL, &blocks, &n, NULL, &findings, &found) == 0);
    /* With the '}' of the zone missing, `acl b` is read as a statement inside it and gets the path
       `zone x acl b`, although the call returned 0. */
    CHECK(n == 2 && strcmp(blocks[1].list.path, "zone x acl b") == 0);
    CHECK(found == 1 && findings[0].kind == DNSARRAY_FINDING_UNBALANCED_BRACE && findings[0].line == 1);
    dnsarray_statement_blocks_free(blocks, n);
    free(findings);
    struct seen seen = {"", 0, 0};
    /* The block from the first call has been freed, so both outputs start afresh before the visit
       fills them. */
    findings = NULL;
    found = 0;
    CHECK(dnsarray_visit_lists(conf, NUL, NULL, NUL, NULL, note_list, &seen, NULL, &findings, &found) == 0);
    CHECK(seen.lists == 2 && found == 1 && findings[0].kind == DNSARRAY_FINDING_UNBALANCED_BRACE);
    free(findings);
    CHECK(dnsarray_select_blocks("acl a { b; };", NUL, NULL, NUL, 0, NULL, &blocks, &n, NULL, &findings,
                                 &found) == 0);
    /* A file without mistakes sets the findings back to NULL, so nothing is left to free. */
    CHECK(found == 0 && findings == NULL);
    dnsarray_statement_blocks_free(blocks, n);
    /* As with the other calls, the findings and their count are accepted only together; each is
       left out once here. */
    CHECK(dnsarray_visit_lists(conf, NUL, NULL, NUL, NULL, note_list, &seen, NULL, &findings, NULL) ==
          -EINVAL);
    CHECK(dnsarray_select_blocks(conf, NUL, NULL, NUL, 0, NULL, &blocks, &n, NULL, NULL, &found) == -EINVAL);
}

int main(void) {
    selections_give_their_findings();
    reads_by_path();
    errors_name_the_candidates();
    limits_and_findings();
    lists_every_path();
    null_strings_and_bad_arguments();
    checks_the_whole_file();
    nested_lists_and_patterns();
    visits_every_list();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
    }
    return failures == 0 ? 0 : 1;
}
