/* SPDX-License-Identifier: MIT */
/* Editing from C: a bare list and a list by path, each refusal's status and
 * message, and the invalid arguments. */
#include <dnsarray/c.h>
#include <errno.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "c_check.h"

/* Runs the C editing calls on short texts held in memory and compares the status, the new text,
   the message or finding, and the counts in the report. A test fills a dnsarray_edits, makes a
   call into `out`, checks it, and releases `out` before reusing it for the next result. The CHECK
   macro counts failures in one shared counter and lets the test go on, so main can run the groups
   in turn and judge the total at the end. The text below serves the edits by path; its tabs and
   CRLF line ends must come back unchanged in what an edit keeps. */
static const char acl[] =
    "acl \"trusted\" {\r\n"
    "\t192.0.2.0/24;\t// office\r\n"
    "\tlocalhost;\r\n"
    "};\r\n"
    "options { allow-query { trusted; }; };";

static void by_text(void) {
    const char *add[] = {"192.0.2.9"};
    const char *remove[] = {"192.0.2.1"};
    /* The initializers are positional: the values to add and their count, the values to remove and
       their count, then the flags. */
    const dnsarray_edits e = {add, 1, remove, 1, 0};
    const dnsarray_rules r = {DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS, 0, 0};
    dnsarray_edit_result out;
    CHECK(dnsarray_edit_list("{\n  192.0.2.1; # old\n  192.0.2.2;\n}", NUL, &r, &e, &out) == 0);
    CHECK(out.text != NULL && strcmp(out.text, "{\n  192.0.2.2;\n  192.0.2.9;\n}") == 0);
    CHECK(out.length == strlen("{\n  192.0.2.2;\n  192.0.2.9;\n}") && out.message == NULL);
    dnsarray_edit_result_release(&out);
    /* Release leaves the struct empty, which is what lets the same `out` take the next result. */
    CHECK(out.text == NULL && out.length == 0);

    /* Comments not read: the comment is a value, and the edit is refused. */
    CHECK(dnsarray_edit_list("{ 192.0.2.1; # old\n}", NUL, NULL, &e, &out) == -EILSEQ);
    /* Lines and columns count from 1: the brace is column 1, the address fills 3 to 11, the
       semicolon is 12, and so '#' stands at 14. */
    CHECK(out.text == NULL && out.message != NULL && strncmp(out.message, "1:14: ", 6) == 0);
    CHECK(out.finding.kind == DNSARRAY_FINDING_COMMENT_LIKE && out.finding.line == 1 &&
          out.finding.column == 14);
    dnsarray_edit_result_release(&out);
    CHECK(out.message == NULL);

    /* With comments read, one that is never closed has its own status and finding kind, unlike the
       comment-like value above. */
    CHECK(dnsarray_edit_list("/* open", NUL, &r, &e, &out) == -ENOSPC);
    CHECK(out.finding.kind == DNSARRAY_FINDING_OPEN_COMMENT);
    dnsarray_edit_result_release(&out);

    const char *bad[] = {"a;b"};
    const dnsarray_edits e2 = {bad, 1, NULL, 0, 0};
    /* The text is well formed here; the value to add is what is refused, since its ';' would make
       it read back as two values. */
    CHECK(dnsarray_edit_list("{ a; }", NUL, &r, &e2, &out) == -EPROTO && out.message != NULL);
    dnsarray_edit_result_release(&out);
}

static void by_path(void) {
    const char *remove[] = {"192.0.2.0/24"};
    const char *add[] = {"!192.0.2.66", "localhost"};
    /* Because of the flag, "localhost", which the list already holds, is not written a second
       time; only the negated address is added. */
    const dnsarray_edits e = {add, 2, remove, 1, DNSARRAY_EDIT_ADD_IF_ABSENT};
    dnsarray_edit_result out;
    /* No rules are passed, yet the "// office" comment is no obstacle and leaves with its line: an
       edit by path reads comments by itself, where the bare list above refused one. */
    CHECK(dnsarray_edit_at(acl, NUL, "acl trusted", NUL, NULL, &e, &out) == 0);
    CHECK(out.text != NULL && strcmp(out.text,
                                     "acl \"trusted\" {\r\n"
                                     "\tlocalhost;\r\n"
                                     "\t!192.0.2.66;\r\n"
                                     "};\r\n"
                                     "options { allow-query { trusted; }; };") == 0);
    dnsarray_edit_result_release(&out);

    /* The same edit on its own result changes nothing more. */
    CHECK(dnsarray_edit_at("acl a { localhost; !192.0.2.66; };", NUL, "acl a", NUL, NULL, &e, &out) == 0);
    /* The value to remove is not in this list, which is no error, and both values to add are
       present, so the text comes back byte for byte. */
    CHECK(out.text != NULL && strcmp(out.text, "acl a { localhost; !192.0.2.66; };") == 0);
    dnsarray_edit_result_release(&out);

    CHECK(dnsarray_edit_at(acl, NUL, "acl untrusted", NUL, NULL, &e, &out) == -ENOENT);
    /* The message for the missing list names "acl trusted", a list that the text does hold. */
    CHECK(out.text == NULL && out.message != NULL && strstr(out.message, "acl trusted") != NULL);
    dnsarray_edit_result_release(&out);
    /* "options" names a block with a statement inside rather than a list of values, which has a
       status apart from that of a missing name. */
    CHECK(dnsarray_edit_at(acl, NUL, "options", NUL, NULL, &e, &out) == -ENOTDIR);
    dnsarray_edit_result_release(&out);
    CHECK(dnsarray_edit_at("acl a { x; };\nacl a { y; };", NUL, "acl a", NUL, NULL, &e, &out) == -ENOTUNIQ);
    dnsarray_edit_result_release(&out);
    CHECK(dnsarray_edit_at("acl a { x; ", NUL, "acl a", NUL, NULL, &e, &out) == -EILSEQ);
    dnsarray_edit_result_release(&out);

    /* DNSARRAY_EDIT_CREATE makes the missing list, by edit_at and edit_paths alone. */
    const char *notify[] = {"192.0.2.10"};
    const dnsarray_edits c = {notify, 1, NULL, 0, DNSARRAY_EDIT_CREATE};
    /* The new statement goes before the closing brace and takes over the block's two-space indent
       and CRLF line ends. */
    CHECK(dnsarray_edit_at("zone \"b\" {\r\n  type primary;\r\n};\r\n", NUL, "zone b also-notify", NUL, NULL,
                           &c, &out) == 0);
    CHECK(out.text != NULL &&
          strcmp(out.text, "zone \"b\" {\r\n  type primary;\r\n  also-notify { 192.0.2.10; };\r\n};\r\n") ==
              0);
    dnsarray_edit_result_release(&out);
    /* Only the list is created, not the block around it: no zone c exists, so the call fails even
       with the flag. */
    CHECK(dnsarray_edit_at("zone \"b\" { };", NUL, "zone c also-notify", NUL, NULL, &c, &out) == -ENOENT);
    dnsarray_edit_result_release(&out);
    CHECK(dnsarray_edit_list("{ }", NUL, NULL, &c, &out) == -EINVAL);

    /* Under a pattern, every zone that lacks the list gains it; one that has it is edited. */
    const char *zones =
        "zone \"a\" IN {\n\ttype primary;\n};\nzone \"b\" { also-notify { 192.0.2.1; }; };\n"
        "view \"v\" {\n\tzone \"c\" {\n\t\ttype secondary;\n\t};\n};\n";
    /* The first ** covers any blocks around the zone (none for a and b, the view for c); the
       second covers its name and whatever follows, as in "a IN". */
    const char *every[] = {"** zone ** also-notify"};
    dnsarray_edit_report report;
    CHECK(dnsarray_edit_paths(zones, NUL, every, 1, NULL, &c, &out, &report) == 0);
    CHECK(out.text != NULL && strcmp(out.text,
                                     "zone \"a\" IN {\n\ttype primary;\n\talso-notify { 192.0.2.10; };\n};\n"
                                     "zone \"b\" { also-notify { 192.0.2.1; 192.0.2.10; }; };\n"
                                     "view \"v\" {\n\tzone \"c\" {\n\t\ttype secondary;\n"
                                     "\t\talso-notify { 192.0.2.10; };\n\t};\n};\n") == 0);
    /* Lists created count like lists edited: a and c gain one, b is edited, and each takes one
       value, which makes 3 and 3. */
    CHECK(report.lists == 3 && report.added == 3);
    dnsarray_edit_result_release(&out);
    /* Without the flag, the zones without the list are no error and gain nothing. */
    CHECK(dnsarray_edit_paths(zones, NUL, every, 1, NULL, &e, &out, &report) == 0 && report.lists == 1);
    dnsarray_edit_result_release(&out);
    const char *missing[] = {"** zone ** also-notify", "zone d also-notify"};
    /* The pattern alone would succeed, but the plain path to the absent zone d fails the whole
       run, so no text is given. */
    CHECK(dnsarray_edit_paths(zones, NUL, missing, 2, NULL, &c, &out, NULL) == -ENOENT && out.text == NULL);
    dnsarray_edit_result_release(&out);
}

/* Every ASCII letter matches its other case under DNSARRAY_EDIT_IGNORE_CASE,
 * in values short and long; bytes 0x20 apart that are not letters do not. */
static void every_letter_folds(void) {
    char text[2048] = "{ ";
    char values[26 * 2][16];
    const char *remove[26 * 2 + 3];
    size_t n = 0;
    for (char upper = 'A'; upper <= 'Z'; ++upper) {
        const char lower = (char)(upper - 'A' + 'a');
        /* The case alternates so that folding is tried both ways: for 'A' the text holds upper
           case and the removal lower case, for 'B' the reverse. */
        const int even = (upper - 'A') % 2 == 0;
        char entry[40];
        snprintf(entry, sizeof entry, "%c; host-%c.example; ", even ? upper : lower, even ? upper : lower);
        strcat(text, entry);
        snprintf(values[n], sizeof values[n], "%c", even ? lower : upper);
        remove[n] = values[n];
        ++n;
        snprintf(values[n], sizeof values[n], "host-%c.example", even ? lower : upper);
        remove[n] = values[n];
        ++n;
    }
    strcat(text, "@; ^; \\; }");
    /* Each of these three is 0x20 above a byte in the text: '`' is 0x60 against '@' at 0x40, '~'
       against '^', and '|' against the backslash. Folding by flipping that bit alone would remove
       them too. */
    remove[n++] = "`";
    remove[n++] = "~";
    remove[n++] = "|";
    const dnsarray_edits e = {NULL, 0, remove, n, DNSARRAY_EDIT_IGNORE_CASE};
    dnsarray_edit_result out;
    CHECK(dnsarray_edit_list(text, NUL, NULL, &e, &out) == 0);
    CHECK(out.text != NULL && strcmp(out.text, "{ @; ^; \\; }") == 0);
    dnsarray_edit_result_release(&out);
}

/* Under a path, quoted and bare words are one word and an address matches
 * whatever port or key words follow; a miss is counted. Several paths and a
 * pattern edit in one run, all or nothing. */
static void reports_and_many_lists(void) {
    const char *remove[] = {"lab", "192.0.2.1", "192.0.2.7"};
    const char *add[] = {"192.0.2.10"};
    const dnsarray_edits e = {add, 1, remove, 3, DNSARRAY_EDIT_ADD_IF_ABSENT};
    const char *paths[] = {"zone ** also-notify", "acl \"x\""};
    const char conf[] =
        "zone \"a\" { also-notify { \"lab\"; 192.0.2.1 port 53 key k; }; };\n"
        "zone \"b\" IN { also-notify { 192.0.2.10; }; };\n"
        "acl x { 192.0.2.70; };\n";
    dnsarray_edit_result out;
    /* One report is filled for each path, in the order of the paths. */
    dnsarray_edit_report reports[2];
    CHECK(dnsarray_edit_paths(conf, NUL, paths, 2, NULL, &e, &out, reports) == 0);
    CHECK(out.text != NULL && strcmp(out.text,
                                     "zone \"a\" { also-notify { 192.0.2.10; }; };\n"
                                     "zone \"b\" IN { also-notify { 192.0.2.10; }; };\n"
                                     "acl x { 192.0.2.70; 192.0.2.10; };\n") == 0);
    CHECK(reports[0].lists == 2 && reports[0].removed == 2 && reports[0].added == 1 &&
          reports[0].unmatched == 1);
    CHECK(reports[1].lists == 1 && reports[1].removed == 0 && reports[1].added == 1 &&
          reports[1].unmatched == 3);
    dnsarray_edit_result_release(&out);

    const char *missing[] = {"acl x", "acl y"};
    CHECK(dnsarray_edit_paths(conf, NUL, missing, 2, NULL, &e, &out, reports) == -ENOENT);
    /* The first path does name a list, but its report stays at zero because nothing was edited. */
    CHECK(out.text == NULL && out.message != NULL && reports[0].lists == 0);
    dnsarray_edit_result_release(&out);
    const char *null_path[] = {NULL};
    CHECK(dnsarray_edit_paths(conf, NUL, null_path, 1, NULL, &e, &out, NULL) == -EINVAL);
    CHECK(dnsarray_edit_paths(conf, NUL, NULL, 1, NULL, &e, &out, NULL) == -EINVAL);

    /* A bare list compares bytes. */
    dnsarray_edit_report report;
    CHECK(dnsarray_edit_list_report("{ \"lab\"; lab; }", NUL, NULL, &e, &out, &report) == 0);
    /* Without a path the quotes are part of the value, so the bare lab goes and the quoted one
       stays. */
    CHECK(strcmp(out.text, "{ \"lab\"; 192.0.2.10; }") == 0);
    CHECK(report.lists == 1 && report.removed == 1 && report.added == 1 && report.unmatched == 2);
    dnsarray_edit_result_release(&out);
}

static void invalid_arguments(void) {
    const char *add[] = {"x", NULL};
    /* A count of 1 stops before the NULL entry of `add`; the count of 2 below reaches it. */
    const dnsarray_edits e = {add, 1, NULL, 0, 0};
    const dnsarray_edits nullValue = {add, 2, NULL, 0, 0};
    const dnsarray_edits flags = {add, 1, NULL, 0, 0x80u};
    const dnsarray_edits noArray = {NULL, 1, NULL, 0, 0};
    dnsarray_edit_result out;
    CHECK(dnsarray_edit_list("{ }", NUL, NULL, NULL, &out) == -EINVAL && out.text == NULL);
    CHECK(dnsarray_edit_list("{ }", NUL, NULL, &e, NULL) == -EINVAL);
    CHECK(dnsarray_edit_list("{ }", NUL, NULL, &nullValue, &out) == -EINVAL && out.message == NULL);
    CHECK(dnsarray_edit_list("{ }", NUL, NULL, &flags, &out) == -EINVAL);
    CHECK(dnsarray_edit_list("{ }", NUL, NULL, &noArray, &out) == -EINVAL);
    /* NULL is accepted as an empty text with length 0, but not with a length that promises bytes. */
    CHECK(dnsarray_edit_list(NULL, 3, NULL, &e, &out) == -EINVAL);
    CHECK(dnsarray_edit_at("acl a { };", NUL, NULL, 3, NULL, &e, &out) == -EINVAL);
    /* NULL with length 0 is the empty text: a list is written, with no line
     * end where a line end would be a value byte. */
    CHECK(dnsarray_edit_list(NULL, 0, NULL, &e, &out) == 0 && strcmp(out.text, "{ x; }") == 0);
    dnsarray_edit_result_release(&out);
    /* Releasing NULL must do nothing. */
    dnsarray_edit_result_release(NULL);
}

int main(void) {
    by_text();
    by_path();
    every_letter_folds();
    reports_and_many_lists();
    invalid_arguments();
    /* The status is 1 however many checks failed; their number goes to stderr. */
    if (failures != 0) {
        fprintf(stderr, "%d checks failed\n", failures);
        return 1;
    }
    puts("c edit: all checks passed");
    return 0;
}
