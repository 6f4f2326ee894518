/* SPDX-License-Identifier: MIT */
/* Include trees from C: the files reached, each problem's kind, the files
 * that hold a path's lists, and an edit of an included file, all or nothing. */
#define _POSIX_C_SOURCE 200809L
#include <dnsarray/files.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include "c_check.h"

/* Writes small configuration files into a temporary directory, opens include trees over them, and
   checks the files and problems found, the paths translated for each file, and the bytes on disk
   after an edit. Each test writes the files it reads under the same three names, so the tests must
   run one after another. An edit goes from a tree, or directly from paths, to new content for a
   file by its index, then a commit and a close. The helpers build their names in the one buffer
   below, and main must create the directory before any of them runs. */
static char dir[64];
static char path[128];

/* The result lives in the shared buffer and lasts only until the next call, here or through `put`
   and `holds`; a caller that needs it longer has to copy it. */
static const char *in(const char *name) {
    snprintf(path, sizeof path, "%s/%s", dir, name);
    return path;
}

static void put(const char *name, const char *text) {
    FILE *f = fopen(in(name), "w");
    CHECK(f != NULL);
    if (f != NULL) {
        fputs(text, f);
        fclose(f);
    }
}

/* Reads at most 511 bytes, so `text` must be shorter than that for a longer file to be told apart.
   A file that cannot be opened counts as not holding the text. */
static int holds(const char *name, const char *text) {
    char got[512] = {0};
    FILE *f = fopen(in(name), "r");
    if (f == NULL) {
        return 0;
    }
    const size_t n = fread(got, 1, sizeof got - 1, f);
    fclose(f);
    return n == strlen(text) && memcmp(got, text, n) == 0;
}

/* Opens the tree of a file in the directory, following its includes, and leaves closing it to the
   caller. A failed open is counted, and the caller then gets whatever the call left in `tree`,
   NULL at the start. */
static dnsarray_include_tree *open_tree(const char *main, const char *root) {
    dnsarray_include_tree *tree = NULL;
    char *why = NULL;
    char main_path[128];
    /* Copied out of the shared buffer, so the name stays good whatever calls `in` afterwards. */
    snprintf(main_path, sizeof main_path, "%s", in(main));
    CHECK(dnsarray_includes_open(main_path, NULL, 0, root, DNSARRAY_INCLUDES_FOLLOW, &tree, &why) == 0);
    CHECK(why == NULL);
    free(why);
    return tree;
}

static void tree_and_problems(void) {
    put("named.conf",
        "include \"zones.conf\";\nacl a { 192.0.2.1; };\ninclude \"gone.conf\";\n"
        "include \"/\";\n");
    put("zones.conf", "zone \"z\" { also-notify { 192.0.2.2; }; };\ninclude \"named.conf\";\n");
    dnsarray_include_tree *tree = open_tree("named.conf", NULL);
    const dnsarray_included_file *files = NULL;
    const dnsarray_include_problem *problems = NULL;
    size_t n = 0, p = 0;
    /* Four include statements give only two files: the missing one, the root directory and the way
       back to named.conf are problems instead. */
    CHECK(dnsarray_includes_files(tree, &files, &n) == 0 && n == 2);
    CHECK(dnsarray_includes_problems(tree, &problems, &p) == 0 && p == 3);
    /* The entries are looked at only when both counts are right; otherwise the indexes below could
       run past the arrays. */
    if (n == 2 && p == 3) {
        /* The main file has no parent, which is written as the largest size_t; the included file
           gives the index of the file that includes it, with the line and column of the statement. */
        CHECK(files[0].parent == (size_t)-1 && files[1].parent == 0);
        CHECK(files[1].line == 1 && files[1].column == 1 && strcmp(files[1].path, in("zones.conf")) == 0);
        CHECK(files[1].length ==
              strlen("zone \"z\" { also-notify { 192.0.2.2; }; };\ninclude \"named.conf\";\n"));
        /* In the walk's order: the cycle (in zones.conf), the missing file, the root's outside. */
        CHECK(problems[0].error == ELOOP && problems[0].file == 1 &&
              strstr(problems[0].message, ": a cycle"));
        CHECK(problems[1].error == ENOENT && problems[1].file == 0 &&
              strstr(problems[1].message, ":3:1: include 'gone.conf': No such file or directory"));
        /* No system call failed here, so the error is 0 and the message alone tells the reason. */
        CHECK(problems[2].error == 0 && strstr(problems[2].message, ", not followed") != NULL);
    }

    /* The call is given no size for `holders`, so the array has a slot for each file of the tree.
       The starting 9 is no valid index, which shows whether the first slot was written. */
    size_t holders[2] = {9, 9}, count = 0;
    char *why = NULL;
    CHECK(dnsarray_includes_holding(tree, "zone z also-notify", strlen("zone z also-notify"), holders, &count,
                                    &why) == 0);
    CHECK(count == 1 && holders[0] == 1);
    dnsarray_includes_close(tree);

    /* An edit refuses a tree that is not every file of the configuration. */
    tree = open_tree("named.conf", NULL);
    dnsarray_edited_files *edit = NULL;
    /* The status is that of the first problem, the cycle. The refused tree still belongs to the
       caller, who closes it. */
    CHECK(dnsarray_includes_edit(&tree, 1, &edit, &why) == -ELOOP && edit == NULL);
    CHECK(why != NULL && strstr(why, "a cycle; nothing written") != NULL);
    free(why);
    dnsarray_includes_close(tree);
}

static void holding_and_edit(void) {
    put("named.conf", "acl a { 192.0.2.1; };\ninclude \"zones.conf\";\n");
    put("zones.conf", "zone \"z\" { also-notify { 192.0.2.2; }; };\nzone \"y\" { also-notify { }; };\n");
    dnsarray_include_tree *tree = open_tree("named.conf", NULL);
    size_t holders[2], count = 0;
    char *why = NULL;
    /* `count` is the number of files, not of lists: "** also-notify" selects two lists, in zones y
       and z, but both are in zones.conf, so it expects 1. `first` is the index of the first file
       expected. */
    struct {
        const char *path;
        int rc;
        size_t count, first;
    } cases[] = {
        {"zone z also-notify", 0, 1, 1}, /* the one file that holds it */
        {"acl a", 0, 1, 0},
        {"** also-notify", 0, 1, 1}, /* every file where the pattern selects */
        {"**", 0, 2, 0},
        {"acl nowhere", 0, 1, 0}, /* the first file, for the usual error */
    };
    for (size_t i = 0; i < sizeof cases / sizeof *cases; ++i) {
        const int rc =
            dnsarray_includes_holding(tree, cases[i].path, strlen(cases[i].path), holders, &count, &why);
        CHECK(rc == cases[i].rc && count == cases[i].count && holders[0] == cases[i].first);
        if (rc != cases[i].rc) {
            fprintf(stderr, "  for %s\n", cases[i].path);
        }
    }

    /* The included file is edited, the main file kept; the text read is the edit's. */
    dnsarray_edited_files *edit = NULL;
    /* The edit numbers its files as the tree does, so index 1 is zones.conf in both. */
    CHECK(dnsarray_includes_edit(&tree, 1, &edit, &why) == 0 && edit != NULL);
    const char *text = NULL;
    size_t length = 0;
    CHECK(dnsarray_files_text(edit, 1, &text, &length, &why) == 0);
    const dnsarray_included_file *files = NULL;
    size_t n = 0;
    /* Comparing the pointers, not the bytes, shows that the tree and the edit share one text, so a
       position found through one is valid in the other. */
    CHECK(dnsarray_includes_files(tree, &files, &n) == 0 && n == 2 && files[1].text == text);
    static const char made[] = "zone \"z\" { also-notify { 192.0.2.9; }; };\n";
    dnsarray_span spans[] = {{made, sizeof made - 1}};
    /* The spans are the file's entire new content, not a change to part of it: zone y, which they
       leave out, is gone afterwards. The length leaves out the literal's closing NUL. */
    CHECK(dnsarray_files_replace(edit, 1, spans, 1, &why) == 0);
    CHECK(dnsarray_files_commit(edit, NULL, &why) == 0);
    dnsarray_files_close(edit);
    dnsarray_includes_close(tree);
    CHECK(holds("zones.conf", "zone \"z\" { also-notify { 192.0.2.9; }; };\n"));
    CHECK(holds("named.conf", "acl a { 192.0.2.1; };\ninclude \"zones.conf\";\n"));

    /* A list in two files is no one list. */
    put("named.conf", "acl a { x; };\ninclude \"zones.conf\";\n");
    put("zones.conf", "acl a { y; };\n");
    tree = open_tree("named.conf", NULL);
    /* A plain path must name one list in the whole tree, whereas a pattern may select in several
       files. */
    CHECK(dnsarray_includes_holding(tree, "acl a", 5, holders, &count, &why) == -ENOTUNIQ);
    CHECK(why != NULL && strstr(why, "names a list in 2 files of the include tree") != NULL);
    free(why);

    /* A file changed between the tree's read and the lock: nothing is taken. */
    put("zones.conf", "acl a { z; };\n");
    /* The new content is as long as the old, y having become z, so the size alone would not show
       the change. */
    CHECK(dnsarray_includes_edit(&tree, 1, &edit, &why) == -EAGAIN && edit == NULL);
    CHECK(why != NULL && strstr(why, "changed since its include statements were read") != NULL);
    free(why);
    dnsarray_includes_close(tree);
}

/* A source of one-byte spans of "0123456789" repeated: `total` in all, giving up
 * (or giving a span of no bytes at NULL) once `stop` are given. */
struct digits {
    /* `given` is the position in the output and `stop` the position from which the source fails;
       with `stop` equal to `total` it never does. `calls` and `widest` record how often it was
       asked and the most room it was offered. */
    size_t given, total, stop, calls, widest;
    /* 0 makes the source report failure itself; any other value makes it hand out a NULL pointer
       with a length of 1. */
    size_t fault;
};

/* Fills up to `room` spans and returns how many; 0 says that the content is complete. The spans
   point into a string literal, so they stay valid after the return. */
static size_t next_digits(void *context, dnsarray_span *spans, size_t room) {
    struct digits *d = context;
    d->calls++;
    d->widest = room > d->widest ? room : d->widest;
    /* Looked at only on entry: a batch that crosses `stop` is still given in full, and the next
       call fails. With a stop of 2000, the failure therefore comes after at least one good batch,
       provided that a batch is smaller than the total. */
    if (d->given >= d->stop && d->given < d->total) {
        if (d->fault == 0) {
            return DNSARRAY_SPANS_FAILED;
        }
        spans[0].data = NULL;
        spans[0].length = 1;
        return 1;
    }
    size_t n = 0;
    for (; n < room && d->given < d->total; ++n, ++d->given) {
        /* The digit follows from the position, so byte 27 of the file must be '7' and a lost,
           repeated or swapped span shows up in the comparison. */
        spans[n].data = &"0123456789"[d->given % 10];
        spans[n].length = 1;
    }
    return n;
}

static void spans_from_a_source(void) {
    enum { kTotal = 5000 };
    /* This keeps a pointer into the shared buffer, which works only because every later use of
       `in` in this function names f.conf again. */
    const char *paths[] = {in("f.conf")};
    put("f.conf", "acl f { x; };\n");
    dnsarray_edited_files *edit = NULL;
    char *why = NULL;
    CHECK(dnsarray_files_open(paths, 1, &edit, &why) == 0);
    /* More spans than one batch holds: asked for again and again, written in order. */
    struct digits d = {0, kTotal, kTotal, 0, 0, 0};
    CHECK(dnsarray_files_replace_from(edit, 0, next_digits, &d, &why) == 0 && why == NULL);
    /* `widest` below the total proves that no single call could have taken everything. */
    CHECK(d.calls > 2 && d.widest < kTotal && d.given == kTotal);
    CHECK(dnsarray_files_commit(edit, NULL, &why) == 0);
    dnsarray_files_close(edit);
    /* One byte more than expected, so a file that is too long gives a different count. */
    char got[kTotal + 1];
    FILE *f = fopen(in("f.conf"), "r");
    CHECK(f != NULL);
    size_t n = f != NULL ? fread(got, 1, sizeof got, f) : 0;
    if (f != NULL) {
        fclose(f);
    }
    size_t same = 0;
    while (same < n && got[same] == "0123456789"[same % 10]) {
        ++same;
    }
    CHECK(n == kTotal && same == kTotal);

    /* A source that gives up, or gives a bad span, after a batch: the file
     * keeps its bytes, even a content given before by dnsarray_files_replace. */
    const size_t faults[] = {0, 1};
    /* Matched by index with `faults`: a source that gives up is a cancelled edit, a bad span an
       invalid argument. */
    const int codes[] = {-ECANCELED, -EINVAL};
    for (size_t k = 0; k < 2; ++k) {
        put("f.conf", "acl f { x; };\n");
        CHECK(dnsarray_files_open(paths, 1, &edit, &why) == 0);
        dnsarray_span whole = {"acl f { y; };\n", 14};
        /* Gives the file a valid new content first, so that the failure below has something to
           discard. */
        CHECK(dnsarray_files_replace(edit, 0, &whole, 1, &why) == 0);
        struct digits failing = {0, kTotal, 2000, 0, 0, faults[k]};
        CHECK(dnsarray_files_replace_from(edit, 0, next_digits, &failing, &why) == codes[k]);
        CHECK(why != NULL && strstr(why, "nothing written") != NULL);
        free(why);
        why = NULL;
        /* The commit succeeds but has nothing to write: the file still holds x, neither the y
           given first nor any digits. */
        CHECK(dnsarray_files_commit(edit, NULL, &why) == 0);
        dnsarray_files_close(edit);
        CHECK(holds("f.conf", "acl f { x; };\n"));
    }
    CHECK(dnsarray_files_replace_from(NULL, 0, next_digits, &d, &why) == -EINVAL);
    free(why);
}

/* A file included inside a block stands there: a path of the whole, less
 * the block's words, inside it; a file included inside a list is told. */
static void within_blocks(void) {
    put("named.conf",
        "view \"inside\" {\n  include \"zones.conf\";\n};\nacl x { 127.0.0.1; include \"f.conf\"; };\n");
    put("zones.conf", "zone \"in.example\" { also-notify { 10.0.0.2; }; };\n");
    put("f.conf", "10.0.0.1;\n");
    dnsarray_include_tree *tree = open_tree("named.conf", NULL);
    const dnsarray_included_file *files = NULL;
    size_t n = 0;
    CHECK(dnsarray_includes_files(tree, &files, &n) == 0 && n == 3);
    if (n != 3) {
        dnsarray_includes_close(tree);
        return;
    }
    /* `within` holds the words of the enclosing blocks without their quotes, and is empty for the
       main file. */
    CHECK(strcmp(files[0].within, "") == 0 && !files[0].in_list);
    CHECK(strcmp(files[1].within, "view inside") == 0 && !files[1].in_list);
    CHECK(strcmp(files[2].within, "acl x") == 0 && files[2].in_list);
    /* Each row gives a path of the whole configuration, a file's index, and the path expected
       inside that file; a count of 0 means the path cannot select there. Names are not looked up:
       "zone x" is translated although no such zone exists. "view inside" gives none, as the block
       uses up all its words, and so does any path into f.conf, which stands inside a list. */
    static const struct {
        const char *path;
        size_t file;
        const char *local;
        size_t count;
    } cases[] = {
        {"view inside zone in.example also-notify", 1, "zone in.example also-notify", 1},
        {"view INSIDE zone x", 1, "zone x", 1},
        {"view * zone in.example also-notify", 1, "zone in.example also-notify", 1},
        {"view inside **", 1, "**", 1},
        {"** zone ** also-notify", 1, "** zone ** also-notify", 1},
        {"** inside **", 1, "**", 1}, /* `** inside **` there too, but it selects nothing */
        {"zone * also-notify", 1, "", 0},
        {"view outside **", 1, "", 0},
        {"view inside", 1, "", 0},
        {"** also-notify", 2, "", 0},
        {"zone * also-notify", 0, "zone * also-notify", 1},
    };
    for (size_t c = 0; c < sizeof cases / sizeof cases[0]; ++c) {
        char *local = NULL;
        /* A value no case expects, so a count left unwritten is noticed. */
        size_t count = 99;
        char *why = NULL;
        /* The largest size_t in place of a standing's index asks for all the places where the file
           is included. */
        const int rc = dnsarray_includes_paths(tree, cases[c].path, strlen(cases[c].path), cases[c].file,
                                               (size_t)-1, &local, &count, &why);
        size_t bytes = 0;
        /* The paths come back to back in one block, each with its own NUL, so the walk steps over
           one string at a time: "zone x" takes 7 bytes. */
        for (size_t k = 0; rc == 0 && k < count; ++k) {
            bytes += strlen(local + bytes) + 1;
        }
        const size_t want = cases[c].count == 0 ? 0 : strlen(cases[c].local) + 1;
        if (rc != 0 || count != cases[c].count || bytes != want ||
            memcmp(local, cases[c].local, bytes) != 0) {
            fprintf(stderr, "dnsarray_includes_paths(%s, %zu): %d, %zu paths\n", cases[c].path, cases[c].file,
                    rc, count);
            CHECK(0);
        }
        free(local);
        free(why);
    }
    size_t holders[3];
    size_t count = 0;
    char *why = NULL;
    const char *full = "view inside zone in.example also-notify";
    CHECK(dnsarray_includes_holding(tree, full, strlen(full), holders, &count, &why) == 0 && count == 1 &&
          holders[0] == 1);
    const char *pattern = "** also-notify";
    CHECK(dnsarray_includes_holding(tree, pattern, strlen(pattern), holders, &count, &why) == 0 &&
          count == 1 && holders[0] == 1);
    size_t included = 0;
    /* The answer is the index of the file included inside the list. A list that is not there is no
       error and gives the largest size_t. */
    CHECK(dnsarray_includes_in_list(tree, 0, "acl x", 5, &included) == 0 && included == 2);
    CHECK(dnsarray_includes_in_list(tree, 0, "acl y", 5, &included) == 0 && included == (size_t)-1);
    /* The tree has files 0 to 2, so index 3 is just past the end. */
    CHECK(dnsarray_includes_paths(tree, full, strlen(full), 3, (size_t)-1, NULL, &count, &why) == -EINVAL);
    free(why);
    dnsarray_includes_close(tree);

    /* One file included in two views stands in both, read once. */
    put("named.conf", "view \"a\" { include \"zones.conf\"; };\nview \"b\" { include \"zones.conf\"; };\n");
    tree = open_tree("named.conf", NULL);
    CHECK(dnsarray_includes_files(tree, &files, &n) == 0 && n == 2);
    /* The file is listed once with two standings, in the order of the include statements; `within`
       repeats the first. */
    CHECK(n == 2 && files[1].standing_count == 2 && strcmp(files[1].standings[0], "view a") == 0 &&
          strcmp(files[1].standings[1], "view b") == 0 && strcmp(files[1].within, "view a") == 0);
    const char *in_b = "view b zone in.example also-notify";
    char *local = NULL;
    CHECK(dnsarray_includes_paths(tree, in_b, strlen(in_b), 1, (size_t)-1, &local, &count, &why) == 0 &&
          count == 1 && strcmp(local, "zone in.example also-notify") == 0);
    free(local);
    /* A standing's index narrows the question to one place: 0 is view a, where a path into view b
       selects nothing; 1 is view b, where ** is left over; 2 does not exist and is refused. */
    CHECK(dnsarray_includes_paths(tree, "view b **", 9, 1, 0, &local, &count, &why) == 0 && count == 0);
    free(local);
    CHECK(dnsarray_includes_paths(tree, "view b **", 9, 1, 1, &local, &count, &why) == 0 && count == 1 &&
          strcmp(local, "**") == 0);
    free(local);
    CHECK(dnsarray_includes_paths(tree, "view b **", 9, 1, 2, &local, &count, &why) == -EINVAL);
    free(why);
    dnsarray_includes_close(tree);
}

static void arguments(void) {
    dnsarray_include_tree *tree = NULL;
    char *why = NULL;
    /* With neither a file nor a text there is nothing to open. */
    CHECK(dnsarray_includes_open(NULL, NULL, 0, NULL, 0, &tree, &why) == -EINVAL && tree == NULL);
    free(why);
    /* A missing main file fails the open itself, while a missing included file is only recorded as
       a problem of the tree. */
    CHECK(dnsarray_includes_open(in("none.conf"), NULL, 0, NULL, 0, &tree, &why) == -ENOENT && tree == NULL);
    free(why);
    /* The root must exist even when the text includes nothing. */
    CHECK(dnsarray_includes_open(NULL, "acl a { x; };", 13, in("none"), DNSARRAY_INCLUDES_FOLLOW, &tree,
                                 &why) == -ENOENT);
    free(why);
    /* A text of standard input resolves in the root given, and is not edited in place. */
    put("f.conf", "acl f { x; };\n");
    CHECK(dnsarray_includes_open(NULL, "include \"f.conf\";", 17, dir, DNSARRAY_INCLUDES_FOLLOW, &tree,
                                 &why) == 0);
    const dnsarray_included_file *files = NULL;
    size_t n = 0;
    /* A main text that came from no file has an empty path, so an edit has nowhere to write it and
       is refused below. */
    CHECK(dnsarray_includes_files(tree, &files, &n) == 0 && n == 2 && files[0].path[0] == '\0');
    dnsarray_edited_files *edit = NULL;
    CHECK(dnsarray_includes_edit(&tree, 1, &edit, &why) == -EINVAL);
    free(why);
    dnsarray_includes_close(tree);
    dnsarray_includes_close(NULL);
}

int main(void) {
    /* mkdtemp replaces the X's in place, so the template has to be copied into a writable array. */
    strcpy(dir, "/tmp/dnsarray-c-includes-XXXXXX");
    if (mkdtemp(dir) == NULL) {
        perror("mkdtemp");
        return 1;
    }
    tree_and_problems();
    holding_and_edit();
    within_blocks();
    arguments();
    spans_from_a_source();
    /* Every name the tests write must be listed here, since rmdir removes only an empty directory. */
    const char *names[] = {"named.conf", "zones.conf", "f.conf"};
    for (size_t i = 0; i < 3; ++i) {
        unlink(in(names[i]));
    }
    rmdir(dir);
    return failures;
}
