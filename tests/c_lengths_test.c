/* SPDX-License-Identifier: MIT */
/* Lengths no object can have, results released twice or never filled, and a
 * NUL byte in a path word's message: each length case runs in a child of its
 * own under an alarm, so that a hang or a crash fails that case alone. */
#include <dnsarray/c.h>
#include <errno.h>
#include <signal.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include "c_check.h"

/* One text plays three parts in the cases below: the text of a list, a single value, and a
   statement file in which the path `acl a` selects a list. */
static const char text[] = "acl a { x; };";
/* Set in the child after the fork and read by each case as its length; the parent's copy stays 0. */
static size_t huge;

/* What a case makes, released after it, so that memcheck's leak check holds
 * the library to its releases alone. */
static dnsarray *made;
/* Set by the reader case alone. In the other children it stays NULL, which dnsarray_reader_free
   accepts. */
static dnsarray_reader *reader_made;
/* Keeps the new list where the child can free it after the case. A case calls this once: a second
   call would overwrite `made` and lose the first list. */
static dnsarray *fresh(void) { return made = dnsarray_new(); }

/* Each gives 1 when the call refused the length as documented. */
static int read_(void) {
    dnsarray *a = fresh();
    return dnsarray_read(a, text, huge) == -EINVAL && dnsarray_size(a) == 0;
}
static int add(void) { return dnsarray_add(fresh(), text, huge) == -EINVAL; }
static int insert(void) { return dnsarray_insert(fresh(), 0, text, huge) == -EINVAL; }
static int remove_(void) {
    dnsarray *a = fresh();
    /* The same bytes are stored as one value, so a remove that measured the text by its NUL would
       find them. A result of 0 and a size of 1 show that nothing matched. */
    dnsarray_add(a, text, NUL);
    return dnsarray_remove(a, text, huge) == 0 && dnsarray_size(a) == 1;
}
static int contains(void) {
    dnsarray *a = fresh();
    dnsarray_add(a, text, NUL);
    /* There is no error code here: the refusal is a plain "not found", although the value itself
       is in the list. */
    return !dnsarray_contains(a, text, huge);
}
static int read_rules(void) { return dnsarray_read_rules(fresh(), text, huge, NULL) == -EINVAL; }
static int read_checked(void) {
    dnsarray_finding *f = NULL;
    size_t n = 0;
    return dnsarray_read_checked(fresh(), text, huge, NULL, &f, &n) == -EINVAL;
}
static int read_checked_limited(void) {
    dnsarray_finding *f = NULL;
    size_t n = 0;
    return dnsarray_read_checked_limited(fresh(), text, huge, NULL, &f, &n) == -EINVAL;
}
static int read_strict(void) { return dnsarray_read_strict(fresh(), text, huge, NULL, 0, NULL) == -EINVAL; }
static int first_unwritable(void) {
    size_t at = 0;
    return dnsarray_first_unwritable(text, huge, NULL, &at) == -EINVAL;
}
static int reader_feed(void) {
    /* C leaves the order in which these arguments are evaluated open, which does not matter here:
       one sets `reader_made`, the other `made`. */
    return dnsarray_reader_feed(reader_made = dnsarray_reader_new(NULL), fresh(), text, huge, NULL, NULL) ==
           -EINVAL;
}
static int read_list_text(void) {
    dnsarray_list_lookup at;
    return dnsarray_read_list(fresh(), text, huge, "acl a", NUL, NULL, &at) == -EINVAL;
}
static int read_list_path(void) {
    dnsarray_list_lookup at;
    return dnsarray_read_list(fresh(), text, NUL, "acl a", huge, NULL, &at) == -EINVAL;
}
static int list_paths(void) {
    dnsarray_statement_list *lists = NULL;
    size_t n = 0;
    return dnsarray_list_paths(text, huge, NULL, &lists, &n, NULL, NULL) == -EINVAL;
}
static int edit_list(void) {
    dnsarray_edits edits = {0};
    dnsarray_edit_result result;
    /* `result` has no initialiser, so the NULL text must have been stored by the call, on its
       error path too. */
    return dnsarray_edit_list(text, huge, NULL, &edits, &result) == -EINVAL && result.text == NULL;
}
static int edit_at_text(void) {
    dnsarray_edits edits = {0};
    dnsarray_edit_result result;
    return dnsarray_edit_at(text, huge, "acl a", NUL, NULL, &edits, &result) == -EINVAL;
}
static int edit_at_path(void) {
    dnsarray_edits edits = {0};
    dnsarray_edit_result result;
    return dnsarray_edit_at(text, NUL, "acl a", huge, NULL, &edits, &result) == -EINVAL;
}

static int count_one(const char *value, size_t length, void *user) {
    (void)value;
    (void)length;
    ++*(size_t *)user;
    return 0;
}
static int visit_values(void) {
    size_t n = 0;
    /* n still 0 shows that the callback did not run even once before the refusal. */
    return dnsarray_visit_values(text, huge, NULL, count_one, &n) == -EINVAL && n == 0;
}
static int count_values(void) {
    size_t n = 0;
    return dnsarray_count_values(text, huge, NULL, &n) == -EINVAL;
}
static int values_new(void) { return dnsarray_values_new(text, huge, NULL) == NULL; }

static void lengths_past_any_object_are_refused(void) {
    static const struct {
        const char *name;
        int (*call)(void);
    } cases[] = {
        {"read", read_},
        {"add", add},
        {"insert", insert},
        {"remove", remove_},
        {"contains", contains},
        {"read_rules", read_rules},
        {"read_checked", read_checked},
        {"read_checked_limited", read_checked_limited},
        {"read_strict", read_strict},
        {"first_unwritable", first_unwritable},
        {"reader_feed", reader_feed},
        {"read_list text", read_list_text},
        {"read_list path", read_list_path},
        {"list_paths", list_paths},
        {"edit_list", edit_list},
        {"edit_at text", edit_at_text},
        {"edit_at path", edit_at_path},
        {"visit_values", visit_values},
        {"count_values", count_values},
        {"values_new", values_new},
    };
    /* Just past the largest object (it crashed), further, and the largest
     * but the marker (it hung). */
    const size_t lengths[] = {(size_t)PTRDIFF_MAX + 1, SIZE_MAX / 4 * 3, SIZE_MAX - 1};
    /* 20 cases by 3 lengths make 60 children, one at a time, since the parent waits for each
       before the next fork. */
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        for (size_t k = 0; k < sizeof lengths / sizeof lengths[0]; ++k) {
            fflush(stderr);
            const pid_t child = fork();
            if (child == 0) {
                /* Nothing handles SIGALRM, so it ends a hanging child, and the parent sees a death
                   by signal. */
                alarm(5); /* at once, or it failed */
                huge = lengths[k];
                /* The result is kept before the releases, which run in the child as well: a crash
                   in one of them fails this case too. */
                const int refused = cases[i].call();
                dnsarray_free(made);
                dnsarray_reader_free(reader_made);
                /* The child works on its own copy of memory, so a count raised here would be lost
                   to the parent; the exit status carries the result instead. */
                _exit(refused ? 0 : 1);
            }
            int status = 0;
            waitpid(child, &status, 0);
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
                fprintf(stderr, "%s with length %zu: %s %d\n", cases[i].name, lengths[k],
                        WIFSIGNALED(status) ? "killed by signal" : "wrong result, status",
                        WIFSIGNALED(status) ? WTERMSIG(status) : WEXITSTATUS(status));
                ++failures;
            }
        }
    }
}

static void releases_are_safe_twice_and_when_zeroed(void) {
    dnsarray_statement_list *lists = NULL;
    size_t n = 0;
    CHECK(dnsarray_list_paths(text, NUL, NULL, &lists, &n, NULL, NULL) == 0 && n == 1);
    dnsarray_statement_lists_release(&lists, &n);
    CHECK(lists == NULL && n == 0);
    dnsarray_statement_lists_release(&lists, &n);
    dnsarray_statement_lists_release(NULL, NULL);

    dnsarray_list_lookup lookup;
    /* The release frees the pointers it finds in the struct, so one that no call has filled must
       be zeroed first. */
    memset(&lookup, 0, sizeof lookup);
    dnsarray_list_lookup_release(&lookup);
    dnsarray *a = dnsarray_new();
    /* The text holds only `acl a`. A lookup that finds no list still fills in its message, so it
       has to be released like a successful one. */
    CHECK(dnsarray_read_list(a, text, NUL, "acl b", NUL, NULL, &lookup) == -ENOENT);
    dnsarray_list_lookup_release(&lookup);
    dnsarray_list_lookup_release(&lookup);
    dnsarray_free(a);

    dnsarray_edit_result result;
    memset(&result, 0, sizeof result);
    dnsarray_edit_result_release(&result);
    /* Edits that add and remove nothing still succeed and give a text of their own to release. */
    dnsarray_edits edits = {0};
    CHECK(dnsarray_edit_at(text, NUL, "acl a", NUL, NULL, &edits, &result) == 0 && result.text != NULL);
    dnsarray_edit_result_release(&result);
    dnsarray_edit_result_release(&result);
    CHECK(result.text == NULL && result.message == NULL);
}

/* A C string ends at its first NUL: the message must not. */
static void a_nul_in_a_path_word_is_escaped(void) {
    static const char path[] = "acl \"a\0b\"";
    dnsarray *a = dnsarray_new();
    dnsarray_list_lookup lookup;
    CHECK(dnsarray_read_list(a, text, NUL, path, sizeof path - 1, NULL, &lookup) == -ENOENT);
    /* Looks for a backslash and a zero as two characters, and for the closing quote after them: a
       message cut at the NUL byte would hold neither. */
    CHECK(lookup.message != NULL && strstr(lookup.message, "`acl \"a\\0b\"`") != NULL);
    dnsarray_list_lookup_release(&lookup);
    dnsarray_edits edits = {0};
    dnsarray_edit_result result;
    CHECK(dnsarray_edit_at(text, NUL, path, sizeof path - 1, NULL, &edits, &result) == -ENOENT);
    CHECK(result.message != NULL && strstr(result.message, "`acl \"a\\0b\"`") != NULL);
    dnsarray_edit_result_release(&result);
    /* Seven bytes by length, the last a NUL, with the quote left open: the path is malformed, and
       its message must show that last byte too. */
    static const char bad[] = "acl \"a\0";
    CHECK(dnsarray_read_list(a, text, NUL, bad, sizeof bad - 1, NULL, &lookup) == -EBADMSG);
    CHECK(lookup.message != NULL && strstr(lookup.message, "`acl \"a\\0`") != NULL);
    dnsarray_list_lookup_release(&lookup);
    dnsarray_free(a);
}

int main(void) {
    lengths_past_any_object_are_refused();
    releases_are_safe_twice_and_when_zeroed();
    a_nul_in_a_path_word_is_escaped();
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
    }
    return failures == 0 ? 0 : 1;
}
