// SPDX-License-Identifier: MIT
// The steps on files that the command and the file library share: every
// write checked, links resolved, descriptor names known, a file locked.
#ifndef DNSARRAY_TOOLS_FILES_H
#define DNSARRAY_TOOLS_FILES_H

#include <dnsarray/files.h>
#include <sys/stat.h>

#include <cstddef>
#include <string>
#include <vector>

namespace tool {

// Writes all of data[0, size) to `fd`, waiting when it would block; an error
// fails (Failing.h), since a script must not take a full disk for success.
void writeAll(int fd, const char* data, std::size_t size, const std::string& name);

// Writes spans[0, count) in order, as writeAll writes one: a file's
// unchanged stretches and its edits go out where they stand, gathered by
// writev, a system call for many spans rather than one each.
void writeSpans(int fd, const dnsarray_span* spans, std::size_t count, const std::string& name);

// `path` with its symbolic links resolved, or as given when it does not
// exist yet; a resolution that runs out of memory throws.
std::string resolved(const std::string& path);

// What `path` names through the /proc links that stand for open descriptors
// (/dev/stdout, /dev/fd/N, /proc/self/fd/N, or a link to one of them): the
// descriptor number, kNoDescriptor for an ordinary path, kOtherProcess for a
// descriptor of another process.
constexpr int kNoDescriptor = -1;
constexpr int kOtherProcess = -2;
int descriptorNamed(const std::string& path);

// Takes an exclusive advisory lock (flock) on the open file `fd`, waiting
// for it; reopens it for writing where the file system needs that (NFS).
void lockWhole(int& fd, const std::string& target, const std::string& name);

}  // namespace tool

#endif
