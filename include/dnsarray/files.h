/* SPDX-License-Identifier: MIT */
/** @file
 * libdnsarray-files: configuration files replaced whole or not at all, for the
 * dnsarray command and the Python module's edit_file, so that both refuse,
 * lock, keep and report alike. It is a library of its own
 * (libdnsarray-files.so.0), so that libdnsarray.so.0 touches no file.
 *
 * @code
 *   const char *paths[] = {"named.conf"};
 *   dnsarray_edited_files *files = NULL; char *why = NULL;
 *   const char *text = NULL; size_t n = 0;
 *   int rc = dnsarray_files_open(paths, 1, &files, &why);
 *   if (rc == 0) rc = dnsarray_files_text(files, 0, &text, &n, &why);
 *   dnsarray_span spans[] = {{text, n}, {"# edited\n", 9}};  // the old bytes, then new ones
 *   if (rc == 0) rc = dnsarray_files_replace(files, 0, spans, 2, &why);
 *   if (rc == 0) rc = dnsarray_files_commit(files, NULL, &why);
 *   if (rc != 0) fprintf(stderr, "%s\n", why);
 *   free(why);
 *   dnsarray_files_close(files);
 * @endcode
 *
 * What a replacement does: the original is opened, refused unless it is a
 * regular file (a device, a FIFO, a directory, a name of an open descriptor
 * such as /dev/stdin or /proc/self/fd/N), and locked (flock, exclusive; the
 * files of one edit in (device, inode) order, so that two edits naming them
 * in other orders both finish). The new content goes to a temporary file
 * beside the original's target (a symbolic link is followed and stays), with
 * no name until the rename where the file system allows (O_TMPFILE), flushed
 * to the disk; it gets the original's owner and group (whenever either
 * differs), then every extended attribute (a POSIX ACL among them), loses
 * what the directory's default ACL gave it, and then gets the original's mode,
 * set-ID bits included. What cannot be kept (another user's file, a group the
 * caller is not in with a set-group-ID bit) refuses the replacement before any
 * file changes. A file changed since it was read (by its times, size and
 * bytes, so a same-size rewrite within one timestamp tick counts) is not
 * replaced, nor any other of the edit. The renames are made with the ending
 * signals held; a named temporary is removed on an error and on an ending
 * signal whose action is the default one, while a file is open here.
 *
 * Errors: the int functions give 0 on success and a negative errno value on
 * failure: -ENOMEM when memory ran out, -EINVAL for a null argument or an
 * index past the files, else the errno of the step that failed (or -EPERM
 * where a refusal has none). Then, when `message` is not NULL, *message is a
 * NUL-terminated text from malloc, the caller's to free(): what failed and
 * what is left, the file named as given with every byte outside printable
 * ASCII escaped (NULL when memory ran out). On success *message is NULL.
 *
 * Threads: distinct objects may be used from different threads; one object
 * needs the caller's locking. The signal actions are the process's: while any
 * file is open here, the ending signals whose action is the default one remove
 * the named temporaries first.
 */
#ifndef DNSARRAY_FILES_H
#define DNSARRAY_FILES_H

#include <stddef.h>

/** Only the functions it marks leave libdnsarray-files. */
#define DNSARRAY_FILES_API __attribute__((visibility("default")))

#ifdef __cplusplus
extern "C" {
#endif

/** A run of bytes of a new content: a file's new content is its spans in
 * order, so that the bytes kept can point into the text read. */
typedef struct dnsarray_span {
    const char *data;
    size_t length;
} dnsarray_span;

/** The files of one edit, open and locked. */
typedef struct dnsarray_edited_files dnsarray_edited_files;

/** Opens and locks the `count` files of `paths` for one edit, in (device,
 * inode) order. Refuses what is not a regular file, a descriptor name, and a
 * file named twice. On success *files is the caller's, to release with
 * dnsarray_files_close; on failure it is NULL. */
DNSARRAY_FILES_API int dnsarray_files_open(const char *const *paths, size_t count,
                                           dnsarray_edited_files **files, char **message);

/** The content of file `i`, read whole once, then held until the files are
 * closed: *text (not NUL-terminated) and *length. */
DNSARRAY_FILES_API int dnsarray_files_text(dnsarray_edited_files *files, size_t i, const char **text,
                                           size_t *length, char **message);

/** Writes the new content of file `i`, the `count` spans in order, into a
 * temporary file beside it with the original's attributes, and flushes it to
 * the disk; the spans need not outlive the call. Nothing is replaced until
 * dnsarray_files_commit. A second call for one file replaces the first's. */
DNSARRAY_FILES_API int dnsarray_files_replace(dnsarray_edited_files *files, size_t i,
                                              const dnsarray_span *spans, size_t count, char **message);

/** Where dnsarray_files_replace_from takes its spans: fills spans[0, room)
 * with the next ones in order and gives how many it filled, 0 at the end, or
 * DNSARRAY_SPANS_FAILED to give up. */
#define DNSARRAY_SPANS_FAILED ((size_t)-1)
typedef size_t (*dnsarray_span_source)(void *context, dnsarray_span *spans, size_t room);

/** As dnsarray_files_replace, the spans asked of `next` a batch at a time and
 * written as they come, so that a new content of many spans (a file's every
 * edit, kept text between) is never held as one array of them. The bytes a
 * batch points at need live only until `next` is called again. When `next`
 * gives DNSARRAY_SPANS_FAILED (or a write fails), what was written is
 * dropped and the call fails (-ECANCELED when `next` gave up): the file is
 * then given no new content, and a commit leaves it as it is. */
DNSARRAY_FILES_API int dnsarray_files_replace_from(dnsarray_edited_files *files, size_t i,
                                                   dnsarray_span_source next, void *context, char **message);

/** Replaces every file given a new content, keeping each original as its name
 * as given followed by `suffix` when `suffix` is neither NULL nor empty (a
 * hard link, so on the file system of the file). Refused, with no file
 * replaced, when one was changed since it was read or a backup cannot be
 * kept; when a rename fails after others, the message names those replaced. */
DNSARRAY_FILES_API int dnsarray_files_commit(dnsarray_edited_files *files, const char *suffix,
                                             char **message);

/** Unlocks and closes the files; a temporary not renamed goes. NULL does
 * nothing. */
DNSARRAY_FILES_API void dnsarray_files_close(dnsarray_edited_files *files);

/** An include tree: a statement file and every file that its `include
 * "file";` statements reach, read whole, each once, in the order a depth-first
 * walk meets them (a file's includes after the file, in their text's order).
 * The one rule of the dnsarray command and the Python module for following
 * includes:
 *
 * - a relative name resolves against one root, as a name server resolves
 *   them against its working folder: `root`, by default the folder of the
 *   first file (the working folder for a text without a path); an absolute
 *   name stands as it is;
 * - a file that resolves outside the root is not followed: a problem whose
 *   error is 0 says so, and its lists are never read or edited;
 * - a file missing (error ENOENT, or what else failed) and an include that
 *   leads back to a file on the way to it (ELOOP, a cycle) are problems the
 *   callers treat as errors; the files reached stand;
 * - a file is read as standing where its include stands: the lists of a file
 *   included inside a block (`view "inside" { include "zones.conf"; };`)
 *   have that block's path followed by their own in the file
 *   (`view inside zone in.example also-notify`), its `within`;
 *   dnsarray_includes_paths gives what a path of the whole is inside one
 *   file. A file included inside a list (`acl x { include "more.acl"; };`)
 *   holds elements of that list, which are not read as its elements:
 *   dnsarray_includes_in_list tells such a list, for the caller to refuse.
 *
 * @code
 *   dnsarray_include_tree *tree = NULL; char *why = NULL;
 *   const dnsarray_included_file *files = NULL; size_t n = 0;
 *   if (dnsarray_includes_open("named.conf", NULL, 0, NULL, DNSARRAY_INCLUDES_FOLLOW, &tree, &why) == 0 &&
 *       dnsarray_includes_files(tree, &files, &n) == 0)
 *       for (size_t i = 0; i < n; ++i) printf("%s: %zu bytes\n", files[i].name, files[i].length);
 *   free(why);
 *   dnsarray_includes_close(tree);
 * @endcode
 */
typedef struct dnsarray_include_tree dnsarray_include_tree;

/** One file of an include tree; its strings are the tree's. */
typedef struct dnsarray_included_file {
    const char *path; /**< as opened, NUL-terminated; "" for a text given without a path */
    const char *name; /**< as messages show it (bytes outside printable ASCII escaped) */
    const char *text; /**< its content, `length` bytes, not NUL-terminated */
    size_t length;
    size_t parent; /**< the index of the file whose include names it; (size_t)-1 for the first */
    size_t line;   /**< of that include's word `include`, 1-based; 0 for the first */
    size_t column; /**< 1-based, in bytes; 0 for the first */
    /** The path of the block its include stands in, down the tree; "" at the top level. */
    const char *within;
    /** Nonzero when an include of it stands inside a list, whose elements it holds. */
    int in_list;
    /** Every such path, `within` first, `standing_count` of them: a file included in two views
     * stands in both, read once. */
    const char *const *standings;
    size_t standing_count;
} dnsarray_included_file;

/** An include of the tree not followed. */
typedef struct dnsarray_include_problem {
    int error;   /**< 0: outside the root (a note); ENOENT or another errno: missing; ELOOP: a cycle */
    size_t file; /**< the index of the file whose include it is */
    const char *message; /**< "NAME:LINE:COL: include 'f': what is wrong" */
} dnsarray_include_problem;

/** Follow the includes; without it the tree is the first file alone. */
#define DNSARRAY_INCLUDES_FOLLOW 1u

/** Reads the tree of the statement file `path`: with `text`, text[0,
 * length) is the first file's content (and `path`, which may then be NULL,
 * only names it and gives its folder); `root` NULL resolves against the
 * first file's folder. Fails when the first file cannot be read or the root
 * is not a folder; a problem further down is the tree's, for the caller to
 * judge. On success *tree is the caller's, to release with
 * dnsarray_includes_close; `text`, when given, must outlive it. */
DNSARRAY_FILES_API int dnsarray_includes_open(const char *path, const char *text, size_t length,
                                              const char *root, unsigned flags, dnsarray_include_tree **tree,
                                              char **message);

/** The files of `tree`, *count of them, the first file first; the tree's,
 * valid until it is closed. */
DNSARRAY_FILES_API int dnsarray_includes_files(const dnsarray_include_tree *tree,
                                               const dnsarray_included_file **files, size_t *count);

/** The includes of `tree` not followed, in the walk's order; the tree's. */
DNSARRAY_FILES_API int dnsarray_includes_problems(const dnsarray_include_tree *tree,
                                                  const dnsarray_include_problem **problems, size_t *count);

/** The files of `tree` that hold what the statement path or pattern
 * path[0, length) names, as indexes into the tree's files, in order, into
 * `holders` (room for every file of the tree); *count of them. A pattern is
 * held by every file where it selects a list; a path, by the one file where
 * it selects its list. When nothing anywhere is selected, the one holder is
 * the first file where the path names something other than a list, else the
 * first file, so that reading or editing there gives the usual error.
 * -ENOTUNIQ, naming the files, when a path's list stands in several. */
DNSARRAY_FILES_API int dnsarray_includes_holding(const dnsarray_include_tree *tree, const char *path,
                                                 size_t length, size_t *holders, size_t *count,
                                                 char **message);

/** The paths that select, in file `file` of `tree` read alone, what the
 * path or pattern path[0, length) selects in the whole configuration: the
 * path less the words of the file's standing number `standing`, or of each
 * of its standings, each path once, for (size_t)-1 (a pattern may give
 * several, which may select one list twice; none when it selects nothing
 * there).
 * `view inside zone in.example also-notify` is `zone in.example also-notify`
 * in a file included in `view "inside"`, and `** also-notify` stays
 * `** also-notify`. On success *paths is the caller's, to release with
 * free(): *count paths, each ending in NUL. */
DNSARRAY_FILES_API int dnsarray_includes_paths(const dnsarray_include_tree *tree, const char *path,
                                               size_t length, size_t file, size_t standing, char **paths,
                                               size_t *count, char **message);

/** Whether the list of file `file` at its own path path[0, length) (as a
 * read of that file gives it, `#N` and all) holds an include, in it or in a
 * list nested in it: *included is the index of the file included, else
 * (size_t)-1. Its elements are that file's, not read as the list's. */
DNSARRAY_FILES_API int dnsarray_includes_in_list(const dnsarray_include_tree *tree, size_t file,
                                                 const char *path, size_t length, size_t *included);

/** Opens and locks every file of the `count` trees of `trees` for one edit,
 * as dnsarray_files_open does (the files of the first tree, in its order,
 * then the next tree's), and checks that each still holds what its tree read,
 * so that the includes followed are the files locked: -EAGAIN when one
 * changed. A text the tree read is handed to the edit, so that no file is
 * held twice: the tree's `text` of it is then the edit's (the bytes that
 * dnsarray_files_text gives), valid until either is closed. Refused, with the first problem's message, when
 * an include of a tree is missing or a cycle (-ENOENT, -ELOOP), since such a tree is not every file of the
 * configuration; -EINVAL when a first file has no path, or when two trees reach one file (name it once). */
DNSARRAY_FILES_API int dnsarray_includes_edit(dnsarray_include_tree *const *trees, size_t count,
                                              dnsarray_edited_files **files, char **message);

/** Releases `tree`; NULL does nothing. */
DNSARRAY_FILES_API void dnsarray_includes_close(dnsarray_include_tree *tree);

/** A file written anew, replaced whole at the end. */
typedef struct dnsarray_output_file dnsarray_output_file;

/** Starts the new content of `path`: an existing regular file is locked and
 * its attributes kept, as dnsarray_files_replace keeps them; a missing one is
 * created as any new file there would be. A symbolic link is followed, through
 * any chain; a dangling one is refused, since the file it names could be
 * anyone's choice. *fd is the temporary file to write, the object's own. */
DNSARRAY_FILES_API int dnsarray_output_open(const char *path, dnsarray_output_file **file, int *fd,
                                            char **message);

/** Flushes what was written to *fd and puts it in place of the file. */
DNSARRAY_FILES_API int dnsarray_output_commit(dnsarray_output_file *file, char **message);

/** Closes `file`; a content not committed goes. NULL does nothing. */
DNSARRAY_FILES_API void dnsarray_output_close(dnsarray_output_file *file);

#ifdef __cplusplus
}
#endif

#endif
