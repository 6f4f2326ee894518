// SPDX-License-Identifier: MIT
// The new content of a file, written beside it and put in its place at once.
//
// Where the file system allows, the temporary file has no name until the end:
// it is created with O_TMPFILE, and linked in under a random name just before
// the rename, so that even SIGKILL leaves nothing but in that moment.
// Elsewhere it is named from the start, and removed on an error and on the
// catchable signals. It gets the original's owner and group, every extended
// attribute (a POSIX ACL is one: system.posix_acl_access) and then its mode,
// and loses any attribute that the directory gave it and the original lacks;
// what cannot be kept ends the command before anything is replaced, since a
// copy with other rights could widen access.
#ifndef DNSARRAY_TOOLS_REPLACEMENT_H
#define DNSARRAY_TOOLS_REPLACEMENT_H

#include <signal.h>

#include <string>

namespace tool {

// While one of these lives, a catchable signal that would end the process by
// its default action removes the named temporary files first; the actions
// before the first are back once the last goes. A signal that the process
// ignores or handles itself is left to it (an interpreter's handler lets the
// call finish, all or nothing).
class TemporariesOnSignals {
public:
    TemporariesOnSignals();
    ~TemporariesOnSignals();
    TemporariesOnSignals(const TemporariesOnSignals&) = delete;
    TemporariesOnSignals& operator=(const TemporariesOnSignals&) = delete;
};

// Blocks the catchable signals that end the process, in this thread, while it
// lives, so that the renames of an edit are not cut short but by SIGKILL.
class SignalsHeld {
public:
    SignalsHeld();
    ~SignalsHeld();
    SignalsHeld(const SignalsHeld&) = delete;
    SignalsHeld& operator=(const SignalsHeld&) = delete;

private:
    sigset_t before_;
};

class Replacement {
public:
    // An entry of the list of named temporaries that a signal removes.
    struct Pending {
        const char* path;
        Pending* next;
    };

    // A temporary file beside `target` (the path with its links resolved);
    // `original`, when not -1, is the open file whose attributes it gets,
    // else it is made as a new file would be. `name` is for messages.
    Replacement(const std::string& name, const std::string& target, int original);
    ~Replacement();
    Replacement(const Replacement&) = delete;
    Replacement& operator=(const Replacement&) = delete;

    int fd() const { return fd_; }
    // Flushes the content to the disk and closes it; an error ends the command.
    void sync();
    // Names what install needs, so that it allocates nothing: once a file is
    // replaced, nothing may fail for want of memory. `backup`, when not
    // empty, is where the original is kept.
    void prepare(const std::string& backup);
    // Keeps the original as the backup (when there is one) and renames the
    // new content over it. Gives "", or what failed. Call it with the
    // signals held.
    std::string install();
    // Makes the rename last, once every file is in place.
    void syncDirectory() const;

private:
    void createNamed(int mode);
    bool linkNamed();
    bool keepBackup();
    void forget();
    void enlist();
    void unlist();

    std::string name_;
    std::string target_;
    std::string directory_;
    std::string temporary_;  // the name once it has one
    std::string self_;       // the unnamed one's /proc name
    std::string backup_;     // empty for none
    std::string backupTemporary_;
    bool named_ = false;  // temporary_ exists and is listed for removal
    Pending pending_{nullptr, nullptr};
    int fd_ = -1;
};

}  // namespace tool

#endif
