// SPDX-License-Identifier: MIT
#include "Replacement.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "Attributes.h"
#include "Failing.h"

namespace tool {
namespace {

// The named temporaries: changed only with the signals held, read by the
// handler, which may call nothing but async-signal-safe functions.
Replacement::Pending* volatile pendingList = nullptr;

const int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGTERM, SIGPIPE,
                              SIGXFSZ, SIGXCPU, SIGALRM, SIGUSR1, SIGUSR2};

extern "C" void removeAndEnd(int signal) {
    for (const Replacement::Pending* node = pendingList; node != nullptr; node = node->next) {
        (void)unlink(node->path);
    }
    // Held until this handler returns (SA_RESETHAND made it the default
    // again): then it ends the command as it would have.
    (void)raise(signal);
}

sigset_t endingSignals() {
    sigset_t set;
    sigemptyset(&set);
    for (const int signal : kEndingSignals) {
        sigaddset(&set, signal);
    }
    return set;
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A name for a temporary file in `directory` that no other is likely to have.
std::string temporaryName(const std::string& directory) {
    static const char kLetters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    unsigned char bytes[8];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        const auto seed = static_cast<unsigned long>(std::time(nullptr)) * 2654435761UL ^
                          static_cast<unsigned long>(getpid()) ^ reinterpret_cast<std::uintptr_t>(&bytes);
        for (std::size_t i = 0; i < sizeof bytes; ++i) {
            bytes[i] = static_cast<unsigned char>(seed >> (i * 7));
        }
    }
    std::string name = directory + "/.dnsarray-";
    for (const unsigned char byte : bytes) {
        name += kLetters[byte % (sizeof kLetters - 1)];
    }
    return name;
}

// Gives `name` new random letters in place, allocating nothing.
void renameInPlace(std::string& name) {
    static unsigned counter = 0;
    const std::string::size_type letters = name.rfind('-') + 1;
    unsigned char bytes[8] = {};
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        ++counter;  // a name not tried yet, at least
    }
    for (std::string::size_type i = letters; i < name.size(); ++i) {
        name[i] = static_cast<char>('a' + (bytes[(i - letters) % sizeof bytes] + counter * (i + 1)) % 26);
    }
}

}  // namespace

namespace {

std::mutex guardLock;  // the count and the actions saved, and the list's changes
int guards = 0;
struct sigaction before[sizeof kEndingSignals / sizeof kEndingSignals[0]];
bool taken[sizeof kEndingSignals / sizeof kEndingSignals[0]];

}  // namespace

TemporariesOnSignals::TemporariesOnSignals() {
    const std::lock_guard<std::mutex> hold(guardLock);
    if (guards++ != 0) {
        return;
    }
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        taken[i] = sigaction(kEndingSignals[i], nullptr, &before[i]) == 0 &&
                   (before[i].sa_flags & SA_SIGINFO) == 0 && before[i].sa_handler == SIG_DFL;
        if (taken[i]) {
            struct sigaction action {};
            action.sa_handler = removeAndEnd;
            action.sa_flags = SA_RESETHAND;
            action.sa_mask = endingSignals();
            taken[i] = sigaction(kEndingSignals[i], &action, nullptr) == 0;
        }
    }
}

TemporariesOnSignals::~TemporariesOnSignals() {
    const std::lock_guard<std::mutex> hold(guardLock);
    if (--guards != 0) {
        return;
    }
    for (std::size_t i = 0; i < sizeof kEndingSignals / sizeof kEndingSignals[0]; ++i) {
        if (taken[i]) {
            (void)sigaction(kEndingSignals[i], &before[i], nullptr);
        }
    }
}

SignalsHeld::SignalsHeld() {
    const sigset_t set = endingSignals();
    (void)pthread_sigmask(SIG_BLOCK, &set, &before_);
}

SignalsHeld::~SignalsHeld() { (void)pthread_sigmask(SIG_SETMASK, &before_, nullptr); }

Replacement::Replacement(const std::string& name, const std::string& target, int original)
    : name_(name), target_(target), directory_(directoryOf(target)) {
    // An existing file's copy is the owner's alone until it has the
    // original's attributes; a new file is made as any other would be, under
    // the umask and the directory's default ACL.
    const int mode = original >= 0 ? 0600 : 0666;
    try {
        if (geteuid() == 0 || access("/proc/self/fd", X_OK) == 0) {
            fd_ = open(directory_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, mode);
        }
        if (fd_ < 0) {
            createNamed(mode);
        }
        if (original >= 0) {
            keepAttributes(original, fd_, name_);
        }
    } catch (...) {
        forget();
        throw;
    }
}

Replacement::~Replacement() { forget(); }

void Replacement::forget() {
    if (fd_ >= 0) {
        close(fd_);
        fd_ = -1;
    }
    if (named_) {
        const SignalsHeld held;
        (void)unlink(temporary_.c_str());
        unlist();
    }
}

// Both with the signals held in this thread; the lock keeps other threads'
// changes apart.
void Replacement::enlist() {
    const std::lock_guard<std::mutex> hold(guardLock);
    pending_ = {temporary_.c_str(), pendingList};
    pendingList = &pending_;
    named_ = true;
}

void Replacement::unlist() {
    const std::lock_guard<std::mutex> hold(guardLock);
    Pending* volatile* at = &pendingList;
    while (*at != nullptr && *at != &pending_) {
        at = &(*at)->next;
    }
    if (*at != nullptr) {
        *at = pending_.next;
    }
    named_ = false;
}

void Replacement::createNamed(int mode) {
    for (int attempt = 0;; ++attempt) {
        std::string candidate = temporaryName(directory_);
        const SignalsHeld held;
        fd_ = open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
        if (fd_ >= 0) {
            temporary_ = std::move(candidate);
            enlist();
            return;
        }
        if (errno != EEXIST || attempt == 100) {
            fail(name_ + ": cannot create a temporary file beside it: " + std::strerror(errno));
        }
    }
}

void Replacement::sync() {
    if (fsync(fd_) != 0) {
        fail("cannot write " + name_ + ": " + std::strerror(errno));
    }
}

void Replacement::prepare(const std::string& backup) {
    self_ = "/proc/self/fd/" + std::to_string(fd_);
    if (!named_) {
        temporary_ = temporaryName(directory_);
    }
    if (!backup.empty()) {
        backup_ = backup;
        backupTemporary_ = temporaryName(directoryOf(backup));
    }
}

// Gives the unnamed temporary its prepared name in the directory: by its
// descriptor as a privileged process may, else through /proc.
bool Replacement::linkNamed() {
    for (int attempt = 0; attempt <= 100; ++attempt) {
        enlist();
        if (linkat(fd_, "", AT_FDCWD, temporary_.c_str(), AT_EMPTY_PATH) == 0 ||
            (errno != EEXIST &&
             linkat(AT_FDCWD, self_.c_str(), AT_FDCWD, temporary_.c_str(), AT_SYMLINK_FOLLOW) == 0)) {
            return true;
        }
        const int error = errno;
        unlist();
        if (error != EEXIST) {
            errno = error;
            return false;
        }
        renameInPlace(temporary_);
    }
    return false;
}

// Links the original under a temporary name and renames that over the
// backup's: an older backup stays whole until then, and a backup that
// cannot be kept stops the edit before the file is replaced.
bool Replacement::keepBackup() {
    for (int attempt = 0; attempt <= 100; ++attempt) {
        if (link(target_.c_str(), backupTemporary_.c_str()) == 0) {
            if (rename(backupTemporary_.c_str(), backup_.c_str()) == 0) {
                return true;
            }
            const int error = errno;
            (void)unlink(backupTemporary_.c_str());
            errno = error;
            return false;
        }
        if (errno != EEXIST) {
            return false;
        }
        renameInPlace(backupTemporary_);
    }
    return false;
}

std::string Replacement::install() {
    if (!backup_.empty() && !keepBackup()) {
        return name_ + ": cannot keep the original as " + named(backup_) + ": " + std::strerror(errno);
    }
    const auto failed = [this](const char* what) {
        return std::string(what) + name_ + ": " + std::strerror(errno);
    };
    if (!named_ && !linkNamed()) {
        return failed("cannot link the new content beside ");
    }
    const int fd = fd_;
    fd_ = -1;
    if (close(fd) != 0) {
        return failed("cannot write ");
    }
    if (rename(temporary_.c_str(), target_.c_str()) != 0) {
        return failed("cannot replace ");
    }
    unlist();
    return "";
}

void Replacement::syncDirectory() const {
    const int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)fsync(dir);  // the rename itself lasts
        close(dir);
    }
}

}  // namespace tool
