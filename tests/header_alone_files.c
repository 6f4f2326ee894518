/* SPDX-License-Identifier: MIT */
/* The file library's header, compiled on its own as C99 and C11, and as C++
 * under every standard from C++11 on: it needs nothing but itself. */
#include <dnsarray/files.h>

int replace_whole(const char *path, const char *text, size_t length);
int replace_whole(const char *path, const char *text, size_t length) {
    const char *const paths[] = {path};
    dnsarray_edited_files *files = NULL;
    dnsarray_span span;
    int rc = dnsarray_files_open(paths, 1, &files, NULL);
    span.data = text;
    span.length = length;
    if (rc == 0) {
        rc = dnsarray_files_replace(files, 0, &span, 1, NULL);
    }
    if (rc == 0) {
        rc = dnsarray_files_commit(files, NULL, NULL);
    }
    dnsarray_files_close(files);
    return rc;
}
