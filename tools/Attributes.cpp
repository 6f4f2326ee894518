// SPDX-License-Identifier: MIT
#include "Attributes.h"

#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "Failing.h"

namespace tool {
namespace {

std::string octal(unsigned mode) {
    char text[8];
    std::snprintf(text, sizeof text, "%04o", mode);
    return text;
}

// The names of the extended attributes of `fd`, or none where the file
// system has none.
std::vector<std::string> attributeNames(int fd, const std::string& name) {
    std::vector<char> list;
    for (;;) {
        const ssize_t size = flistxattr(fd, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS)) {
            return {};
        }
        if (size >= 0) {
            list.resize(static_cast<std::size_t>(size));
            const ssize_t got = flistxattr(fd, list.data(), list.size());
            if (got >= 0) {
                list.resize(static_cast<std::size_t>(got));
                break;
            }
        }
        if (errno != ERANGE) {
            fail(name + ": cannot read its extended attributes: " + std::strerror(errno) +
                 "; it is left as it was");
        }
    }
    std::vector<std::string> names;
    for (std::size_t at = 0; at < list.size();) {
        names.emplace_back(list.data() + at);
        at += names.back().size() + 1;
    }
    return names;
}

void copyAttributes(int original, int to, const std::string& name) {
    const std::vector<std::string> names = attributeNames(original, name);
    std::vector<char> value;
    for (const std::string& attribute : names) {
        ssize_t size;
        do {  // asked for its size, then read, until it holds still
            size = fgetxattr(original, attribute.c_str(), nullptr, 0);
            if (size > 0) {
                value.resize(static_cast<std::size_t>(size));
                size = fgetxattr(original, attribute.c_str(), value.data(), value.size());
            }
        } while (size < 0 && errno == ERANGE);
        if (size < 0 ||
            fsetxattr(to, attribute.c_str(), value.data(), static_cast<std::size_t>(size), 0) != 0) {
            fail(name + ": cannot keep its extended attribute " + shown(attribute) + ": " +
                 std::strerror(errno) + "; it is left as it was");
        }
    }
    // What the directory gave the new file (a default ACL) and the original
    // lacks goes.
    for (const std::string& attribute : attributeNames(to, name)) {
        if (std::find(names.begin(), names.end(), attribute) == names.end() &&
            fremovexattr(to, attribute.c_str()) != 0 && errno != ENODATA) {
            fail(name + ": cannot drop the extended attribute " + shown(attribute) +
                 " that its directory gives a new file: " + std::strerror(errno) + "; it is left as it was");
        }
    }
}

}  // namespace

void keepAttributes(int original, int to, const std::string& name) {
    struct stat st;
    struct stat mine;
    if (fstat(original, &st) != 0 || fstat(to, &mine) != 0) {
        fail(name + ": " + std::strerror(errno));
    }
    // The owner first: a change of owner drops set-user-ID bits and file
    // capabilities, which the attributes and the mode then restore.
    if ((st.st_uid != mine.st_uid || st.st_gid != mine.st_gid) && fchown(to, st.st_uid, st.st_gid) != 0) {
        fail(name + ": cannot keep its owner and group (" + std::to_string(st.st_uid) + ":" +
             std::to_string(st.st_gid) + "): " + std::strerror(errno) +
             "; it is left as it was (edit it as its owner, or as root)");
    }
    copyAttributes(original, to, name);
    // After the ACL, whose mask the group bits are: both as the original's.
    if (fchmod(to, st.st_mode & 07777) != 0) {
        fail(name + ": cannot keep its mode: " + std::strerror(errno) + "; it is left as it was");
    }
    // The kernel drops a set-group-ID bit without a word when the caller is
    // not in the file's group: a copy without it would run with other rights.
    if (fstat(to, &mine) != 0) {
        fail(name + ": " + std::strerror(errno));
    }
    const unsigned lost = (st.st_mode & 07777) & ~(mine.st_mode & 07777);
    if ((lost & 06000) != 0) {
        errno = EPERM;
        fail(
            name + ": cannot keep its set-ID bits (mode " + octal(st.st_mode & 07777) +
            "), since its group is not one of the editor's; it is left as it was (edit it as root, or in its "
            "group)");
    }
    if ((mine.st_mode & 07777) != (st.st_mode & 07777)) {
        errno = EPERM;
        fail(name + ": cannot keep its mode " + octal(st.st_mode & 07777) + " (the copy has " +
             octal(mine.st_mode & 07777) + "); it is left as it was");
    }
}

}  // namespace tool
