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
