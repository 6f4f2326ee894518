// SPDX-License-Identifier: MIT
// The command's files as a careful administrator tries them: a fault or a
// signal at each step between creating the temporary file and the rename, a
// full file system, concurrent and outside writers, ACLs and extended
// attributes, descriptor names, an input that is also the output, and names
// that a terminal would obey.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct Result {
    std::string out;
    std::string err;
    int status = -1;  // 128 + the signal that ended it
};

std::string slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void put(const std::string& path, const std::string& content) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
}

// A directory of its own for each test, removed with what it holds.
class Directory {
public:
    Directory() {
        char name[] = "/tmp/dnsarray-files-XXXXXX";
        path_ = mkdtemp(name) != nullptr ? name : "/nonexistent";
    }
    ~Directory() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    Directory(const Directory&) = delete;
    Directory& operator=(const Directory&) = delete;
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }
    std::vector<std::string> entries() const {
        std::vector<std::string> names;
        for (const fs::directory_entry& entry : fs::directory_iterator(path_)) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    std::string path_;
};

// Runs `argv` (the command when argv[0] is empty) with `environment` added,
// standard input from `in` (/dev/null when empty) and standard output into
// `out` (a file of its own when empty).
Result run(std::vector<std::string> argv, const std::vector<std::string>& environment = {},
           const std::string& in = "", const std::string& out = "") {
    const Directory streams;
    const std::string outPath = out.empty() ? streams / "out" : out;
    if (argv.front().empty()) {
        argv.front() = DNSARRAY_TOOL;
    }
    const pid_t pid = fork();
    if (pid == 0) {
        for (const std::string& setting : environment) {
            putenv(const_cast<char*>(setting.c_str()));
        }
        const int input = open(in.empty() ? "/dev/null" : in.c_str(), O_RDONLY);
        const int output = open(outPath.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
        const int error = open((streams / "err").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(input, 0);
        dup2(output, 1);
        dup2(error, 2);
        std::vector<char*> args;
        for (std::string& arg : argv) {
            args.push_back(&arg[0]);
        }
        args.push_back(nullptr);
        alarm(60);  // kept across exec: a run that hangs (a deadlock) ends, and fails
        execv(args[0], args.data());
        _exit(127);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    Result result;
    result.out = out.empty() ? slurp(outPath) : "";
    result.err = slurp(streams / "err");
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    return result;
}

Result shell(const std::string& script, const std::vector<std::string>& environment = {}) {
    std::vector<std::string> with = environment;
    with.push_back(std::string("DNSARRAY=") + DNSARRAY_TOOL);
    return run({"/bin/sh", "-c", script}, with);
}

#ifdef DNSARRAY_PYTHON

// Python's edit_file run as the command is run: `run` with `environment`
// added, its errors written as the command writes them, and SIGINT left to its
// default action, as in the command (Python's own handler would let the edit
// finish first).
Result python(const std::string& file, const std::vector<std::string>& values,
              std::vector<std::string> environment = {}, const std::string& in = "",
              std::vector<std::string> argv = {}) {
    const std::string settings = DNSARRAY_PYTHON_ENVIRONMENT;
    for (std::size_t at = 0; at <= settings.size();) {
        const std::size_t bar = std::min(settings.find('|', at), settings.size());
        environment.push_back(settings.substr(at, bar - at));
        at = bar + 1;
    }
    static const char script[] =
        "import signal, sys\n"
        "signal.signal(signal.SIGINT, signal.SIG_DFL)\n"
        "import dnsarray\n"
        "try:\n"
        "    dnsarray.edit_file(sys.argv[1], add=sys.argv[2:])\n"
        "except OSError as error:\n"
        "    sys.stderr.write('dnsarray: %s\\n' % (error.strerror,))\n"
        "    sys.exit(2)\n";
    for (const char* arg : {DNSARRAY_PYTHON, "-c", script}) {
        argv.push_back(arg);  // after `argv`'s own, such as a setpriv that runs it as another user
    }
    argv.push_back(file);
    argv.insert(argv.end(), values.begin(), values.end());
    return run(argv, environment, in);
}

#endif

#ifdef DNSARRAY_FILE_FAULTS

// Lines enough that writing them takes several writes of the command.
std::string bigList() {
    std::string text = "# resolvers\n{\n";
    for (int i = 0; i < 40000; ++i) {
        text += "    192.0.2." + std::to_string(i) + ";\n";
    }
    return text + "};\n";
}

std::string leftovers(const Directory& dir, const std::vector<std::string>& expected) {
    std::string extra;
    for (const std::string& name : dir.entries()) {
        if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
            extra += name + " ";
        }
    }
    return extra;
}

// One fault at each step of an edit of two files (or of an -o file): what
// the command says, how it ends, what each file holds after and what else is
// left in the directory.
TEST(Files, FaultTable) {
    const std::string before = bigList();
    struct Row {
        const char* fault;
        bool output;          // -o f1 instead of -i on f1 and f2
        int status;           // 128 + signal for a signal
        const char* message;  // a part of standard error, or ""
        bool firstReplaced;
        bool secondReplaced;
        int leftBehind;  // hidden files left beside them
    };
    const Row rows[] = {
        // Locking: NFS locks a file only when it is open for writing; no lock, no edit.
        {"flock:1:EBADF", false, 0, "", true, true, 0},
        {"flock:1:ENOLCK", false, 2, ": cannot lock it: No locks available", false, false, 0},
        {"flock:2:ENOLCK", false, 2, ": cannot lock it: No locks available", false, false, 0},
        // Creating the temporary: a file system without O_TMPFILE takes a named one.
        {"tmpfile:1:EOPNOTSUPP", false, 0, "", true, true, 0},
        {"fchown:1:EPERM", false, 2, "f1: cannot keep its owner and group", false, false, 0},
        {"fsetxattr:1:EPERM", false, 2, "f1: cannot keep its extended attribute 'user.origin'", false, false,
         0},
        // Writing: a full disk, on the first file or on the second.
        {"write:1:ENOSPC", false, 2, "cannot write ", false, false, 0},
        {"write:2:ENOSPC", false, 2, "f2: No space left on device", false, false, 0},
        {"fsync:2:EIO", false, 2, "cannot write ", false, false, 0},
        {"tmpfile:1:EOPNOTSUPP,write:2:ENOSPC", false, 2, "No space left on device", false, false, 0},
        // Signals while writing: nothing is left, an unnamed temporary being no file.
        {"write:1:SIGKILL", false, 137, "", false, false, 0},
        {"write:2:SIGKILL", false, 137, "", false, false, 0},
        {"write:2:SIGINT", false, 130, "", false, false, 0},
        {"fsync:1:SIGTERM", false, 143, "", false, false, 0},
        {"fsync:2:SIGHUP", false, 129, "", false, false, 0},
        {"tmpfile:1:EOPNOTSUPP,fsync:1:SIGTERM", false, 143, "", false, false, 0},
        // A named temporary goes on a catchable signal; SIGKILL leaves it.
        {"tmpfile:1:EOPNOTSUPP,write:2:SIGINT", false, 130, "", false, false, 0},
        {"tmpfile:1:EOPNOTSUPP,write:2:SIGKILL", false, 137, "", false, false, 1},
        // Renaming: a failure on the second file leaves the first replaced,
        // and says so; a catchable signal waits until both are in place.
        {"linkat:1:EIO,linkat:2:EIO", false, 2, "no file was replaced", false, false, 0},
        {"rename:2:EXDEV", false, 2, "replaced already: ", true, false, 0},
        {"rename:1:SIGINT", false, 130, "", true, true, 0},
        // SIGKILL between the link and the rename: the one moment that leaves a file.
        {"rename:1:SIGKILL", false, 137, "", false, false, 1},
        // The same steps of an -o file.
        {"write:1:ENOSPC", true, 2, "cannot write ", false, false, 0},
        {"write:1:SIGKILL", true, 137, "", false, false, 0},
        {"tmpfile:1:EOPNOTSUPP,write:1:SIGTERM", true, 143, "", false, false, 0},
        {"rename:1:EIO", true, 2, "cannot replace ", false, false, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.fault) + (row.output ? " with -o" : " with -i"));
        const Directory dir;
        put(dir / "f1", before);
        put(dir / "f2", before);
        bool xattrs = true;
        for (const char* name : {"f1", "f2"}) {
            xattrs = xattrs && setxattr((dir / name).c_str(), "user.origin", "test", 4, 0) == 0;
            if (geteuid() == 0) {  // a copy must take the owner over
                ASSERT_EQ(chown((dir / name).c_str(), 4321, 4321), 0);
            }
        }
        const std::string fault = row.fault;
        if ((fault.rfind("fchown", 0) == 0 && geteuid() != 0) ||
            (fault.rfind("fsetxattr", 0) == 0 && !xattrs)) {
            continue;  // no owner to take over when not root; no user attributes on this file system
        }
        std::vector<std::string> args = {"",   "-i",       "--comments", "-f", dir / "f1",
                                         "-f", dir / "f2", "-a",         "x"};
        if (row.output) {
            args = {"", "-f", dir / "f2", "-a", "x", "-o", dir / "f1"};
        }
        const Result result =
            run(args, {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, std::string("DNSARRAY_FAULT=") + row.fault});
        EXPECT_EQ(result.status, row.status) << result.err;
        EXPECT_NE(result.err.find(row.message), std::string::npos) << result.err;
        EXPECT_EQ(slurp(dir / "f1") != before, row.firstReplaced);
        EXPECT_EQ(slurp(dir / "f2") != before, row.secondReplaced);
        const std::string extra = leftovers(dir, {"f1", "f2"});
        EXPECT_EQ(std::count(extra.begin(), extra.end(), ' '), row.leftBehind) << extra;
#ifdef DNSARRAY_PYTHON
        if (!row.output) {
            // Python's edit_file under the same fault: one file, as the command
            // editing that file alone, with the same status, words and files.
            const std::vector<std::string> faulted = {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS,
                                                      std::string("DNSARRAY_FAULT=") + row.fault};
            const Directory byCommand;
            const Directory byPython;
            for (const Directory* d : {&byCommand, &byPython}) {
                put(*d / "f1", before);
                (void)setxattr((*d / "f1").c_str(), "user.origin", "test", 4, 0);
                if (geteuid() == 0) {
                    ASSERT_EQ(chown((*d / "f1").c_str(), 4321, 4321), 0);
                }
            }
            const Result command = run({"", "-i", "--comments", "-f", byCommand / "f1", "-a", "x"}, faulted);
            const Result edit = python(byPython / "f1", {"x"}, faulted);
            std::string expected = command.err;
            for (std::size_t at; (at = expected.find(byCommand.path())) != std::string::npos;) {
                expected.replace(at, byCommand.path().size(), byPython.path());
            }
            EXPECT_EQ(edit.err, expected);
            EXPECT_EQ(edit.status, command.status);
            EXPECT_EQ(slurp(byPython / "f1") == before, slurp(byCommand / "f1") == before);
            const std::string left = leftovers(byPython, {"f1"});
            const std::string leftByCommand = leftovers(byCommand, {"f1"});
            EXPECT_EQ(std::count(left.begin(), left.end(), ' '),
                      std::count(leftByCommand.begin(), leftByCommand.end(), ' '))
                << left;
        }
#endif
    }
}

// Another writer appends while the edit runs: refused, and nothing is lost.
TEST(Files, AFileChangedDuringTheEditIsNotReplaced) {
    const Directory dir;
    put(dir / "f", "{ a; }\n");
    const Result result = run({"", "-i", "-f", dir / "f", "-a", "b"},
                              {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, "DNSARRAY_FAULT=fsync:1:run",
                               "DNSARRAY_FAULT_RUN=echo '# appended' >> " + dir / "f"});
    EXPECT_EQ(result.err,
              "dnsarray: " + dir / "f" +
                  ": changed by another writer while it was being edited; no file was replaced\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(slurp(dir / "f"), "{ a; }\n# appended\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f"});
}

// A second edit started while the first holds the file waits for it, then
// edits what the first wrote: both edits are kept.
TEST(Files, ConcurrentEditsSerialise) {
    const Directory dir;
    put(dir / "f", "{\n    a;\n}\n");
    // Started from inside the first edit, and waited for until /proc/locks
    // shows it blocked on the lock.
    const std::string second = std::string(DNSARRAY_TOOL) + " -i -f " + dir / "f" +
                               " -a second & echo $! > " + dir / "pid" +
                               "; pid=$!; i=0; while ! grep -q -- '-> FLOCK.* '$pid' ' /proc/locks" +
                               " && [ $i -lt 500 ]; do sleep 0.01; i=$((i+1)); done";
    const Result first = run(
        {"", "-i", "-f", dir / "f", "-a", "first"},
        {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, "DNSARRAY_FAULT=fsync:1:run", "DNSARRAY_FAULT_RUN=" + second});
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.status, 0);
    // The second ends on its own; a slow machine gets ten seconds.
    for (int i = 0; i < 1000 && slurp(dir / "f").find("second") == std::string::npos; ++i) {
        usleep(10000);
    }
    usleep(50000);  // and its directory sync
    std::remove((dir / "pid").c_str());
    EXPECT_EQ(slurp(dir / "f"), "{\n    a;\n    first;\n    second;\n}\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f"});
}

// Two runs that name two files in opposite orders: the second starts while
// the first holds one lock and waits for the other. Both take the locks in
// one order, so both finish with both edits.
TEST(Files, OppositeOrdersBothFinish) {
    const Directory dir;
    put(dir / "f1", "{\n}\n");
    put(dir / "f2", "{\n}\n");
    const std::string second = "timeout 20 " + std::string(DNSARRAY_TOOL) + " -i -f " + dir / "f2" + " -f " +
                               dir / "f1" + " -a second & echo $! > " + dir / "pid" +
                               "; pid=$!; i=0; while ! grep -q -- '-> FLOCK.* '$pid' ' /proc/locks" +
                               " && [ $i -lt 300 ]; do sleep 0.01; i=$((i+1)); done";
    const Result first = run(
        {"", "-i", "-f", dir / "f1", "-f", dir / "f2", "-a", "first"},
        {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, "DNSARRAY_FAULT=flock:2:run", "DNSARRAY_FAULT_RUN=" + second});
    EXPECT_EQ(first.err, "");
    EXPECT_EQ(first.status, 0);
    for (int i = 0; i < 2000 && slurp(dir / "f1").find("second") == std::string::npos; ++i) {
        usleep(10000);
    }
    usleep(50000);  // and its directory sync
    std::remove((dir / "pid").c_str());
    EXPECT_EQ(slurp(dir / "f1"), "{\n    first;\n    second;\n}\n");
    EXPECT_EQ(slurp(dir / "f2"), "{\n    first;\n    second;\n}\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f1", "f2"}));
}

// Another writer rewrites the file in place, as many bytes, within the
// timestamp tick of the read: only its bytes show it, and they must.
TEST(Files, ASameSizeRewriteInOneTickIsSeen) {
    const Directory dir;
    put(dir / "f", "{ a; b; }\n");
    const Result result = run({"", "-i", "-f", dir / "f", "-a", "x"},
                              {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, "DNSARRAY_FAULT=fsync:1:rewrite",
                               "DNSARRAY_FAULT_FILE=" + dir / "f"});
    EXPECT_EQ(result.err,
              "dnsarray: " + dir / "f" +
                  ": changed by another writer while it was being edited; no file was replaced\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(slurp(dir / "f"), "{ b; c; }\n") << "the other writer's content stays";
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f"});
#ifdef DNSARRAY_PYTHON
    const Result edit = python(dir / "f", {"x"},
                               {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, "DNSARRAY_FAULT=fsync:1:rewrite",
                                "DNSARRAY_FAULT_FILE=" + dir / "f"});
    EXPECT_EQ(edit.err, result.err);
    EXPECT_EQ(edit.status, 2);
    EXPECT_EQ(slurp(dir / "f"), "{ c; d; }\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f"});
#endif
}

#endif

// Many edits of one file at once, each adding its own value: none is lost.
TEST(Files, ManyConcurrentEditsKeepEveryValue) {
    const Directory dir;
    put(dir / "f", "{\n}\n");
    const Result result = shell("i=0; while [ $i -lt 24 ]; do \"$DNSARRAY\" -i -f " + dir / "f" +
                                " -a v$i & i=$((i+1)); done; wait");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(run({"", "--count", "-f", dir / "f"}).out, "24\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"f"});
}

#ifdef DNSARRAY_FILE_FAULTS
// The edit goes out as the file's unchanged stretches around its changes:
// writes that take only part of what they are given still make the edit
// whole, whichever span they stop in, and whichever batch of spans (an edit
// of every zone's list is written a batch at a time).
TEST(Files, ShortWritesMakeTheWholeEdit) {
    const Directory dir;
    std::string list = "# hosts\n{\n";
    for (int i = 0; i < 2000; ++i) {
        list += "    192.0.2." + std::to_string(i) + "; # host " + std::to_string(i) + "\n";
    }
    list += "};\n";
    // Every zone's list, more spans than one write takes: its result spelled
    // out, so that a batch's fault cannot hide in the run without faults.
    std::string zones = "options { directory \"/var\"; };\n";
    std::string notified = zones;
    for (int i = 0; i < 1500; ++i) {
        const std::string head =
            "zone \"z" + std::to_string(i) + "\" {\n\talso-notify { 192.0.2." + std::to_string(i % 250) + ";";
        zones += head + " };\n};\n";
        notified += head + " 198.51.100.9; };\n};\n";
    }
    const struct {
        std::string text;
        std::vector<std::string> edit;
        std::string made;  // when known
    } cases[] = {
        {list, {"-i", "--comments", "-r", "192.0.2.3", "-r", "192.0.2.1500", "-a", "x"}, ""},
        {zones, {"-i", "--at", "zone * also-notify", "-a", "198.51.100.9"}, notified},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.edit.back());
        std::vector<std::string> args = {""};
        args.push_back("-f");
        args.push_back(dir / "clean");
        args.insert(args.end(), c.edit.begin(), c.edit.end());
        put(dir / "clean", c.text);
        ASSERT_EQ(run(args).status, 0);
        const std::string expected = slurp(dir / "clean");
        ASSERT_NE(expected, c.text);
        if (!c.made.empty()) {
            ASSERT_EQ(expected, c.made);
        }
        for (const char* faults :
             {"write:1:short", "write:1:short,write:2:short,write:3:short,write:4:short"}) {
            SCOPED_TRACE(faults);
            put(dir / "f", c.text);
            args[2] = dir / "f";
            const Result result =
                run(args, {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, std::string("DNSARRAY_FAULT=") + faults});
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(result.status, 0);
            EXPECT_EQ(slurp(dir / "f"), expected);
        }
    }
}
#endif

// A file system that fills up: the original stays whole and nothing is left.
TEST(Files, AFullFileSystemLeavesTheOriginal) {
    const Directory dir;
    const std::string mountPoint = dir / "small";
    fs::create_directory(mountPoint);
    if (geteuid() != 0 || mount("tmpfs", mountPoint.c_str(), "tmpfs", 0, "size=512k") != 0) {
        GTEST_SKIP() << "mounting a small tmpfs needs root (or the right to mount here)";
    }
    std::string list = "{\n";
    while (list.size() < 300 * 1024) {
        list += "    192.0.2." + std::to_string(list.size()) + ";\n";
    }
    list += "}\n";
    put(mountPoint + "/f", list);
    const Result result = run({"", "-i", "-f", mountPoint + "/f", "-a", "x"});
    put(dir / "list", list);
    const Result output = run({"", "-f", dir / "list", "--pretty", "-o", mountPoint + "/f"});
    const std::string after = slurp(mountPoint + "/f");
    const std::vector<std::string> names = [&] {
        std::vector<std::string> found;
        for (const fs::directory_entry& entry : fs::directory_iterator(mountPoint)) {
            found.push_back(entry.path().filename().string());
        }
        return found;
    }();
    umount(mountPoint.c_str());
    EXPECT_EQ(result.err, "dnsarray: cannot write " + mountPoint + "/f: No space left on device\n");
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(output.status, 2);
    EXPECT_EQ(after, list);
    EXPECT_EQ(names, std::vector<std::string>{"f"});
}

// A regular input file is read whole through a mapping: standard input from
// where the shell's offset stands, as a stream's read would start; a file cut
// short meanwhile (which faults a mapping) ends the command with status 2 and
// leaves no output file.
TEST(Files, AMappedInputStartsAtItsOffsetAndMayBeCutShort) {
    const Directory dir;
    put(dir / "f", "first line\n{ a;\n  b; }\n");
    const Result rest = shell("{ read -r skipped; \"$DNSARRAY\" --list; cat; } < " + dir / "f");
    EXPECT_EQ(rest.err, "");
    EXPECT_EQ(rest.out, "a\nb\n");  // and nothing is left for cat

#ifdef DNSARRAY_FILE_FAULTS  // the cut comes from the fault preload
    std::string list = "{\n";
    for (int i = 0; list.size() < (std::size_t{4} << 20); ++i) {
        list += "    192.0." + std::to_string(i / 256 % 256) + "." + std::to_string(i % 256) + ";\n";
    }
    put(dir / "big", list + "}\n");
    const Result cut = run({"", "--list", "-f", dir / "big", "-o", dir / "out"},
                           {"LD_PRELOAD=" DNSARRAY_FILE_FAULTS, "DNSARRAY_FAULT=write:1:run",
                            "DNSARRAY_FAULT_RUN=: > " + dir / "big"});
    EXPECT_EQ(cut.err, "dnsarray: " + dir / "big" + ": cut short while it was read\n");
    EXPECT_EQ(cut.status, 2);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"big", "f"}));
#endif
}

// A path that names a descriptor is written through, never replaced; -i
// refuses it; "-o -" is standard output.
TEST(Files, DescriptorNamesAreWrittenThrough) {
    const Directory dir;
    const Result block = shell("{ echo before; \"$DNSARRAY\" -o /dev/stdout '{ a; }'; echo after; } > " +
                               dir / "log" + "; exec 3>>" + dir / "log" +
                               "; \"$DNSARRAY\" -o /proc/self/fd/3 b; \"$DNSARRAY\" -o /dev/fd/3 c");
    EXPECT_EQ(block.err, "");
    EXPECT_EQ(slurp(dir / "log"), "before\n{ a; }\nafter\n{ b; }\n{ c; }\n");
    const Result dash = run({"", "-o", "-", "a"});
    EXPECT_EQ(dash.out, "{ a; }\n");
    put(dir / "f", "{ x; }\n");
    for (const char* path : {"/dev/stdin", "/proc/self/fd/0", "/dev/fd/0"}) {
        SCOPED_TRACE(path);
        const Result edit = run({"", "-i", "-f", path, "-a", "y"}, {}, dir / "f");
        EXPECT_EQ(edit.err, std::string("dnsarray: ") + path +
                                ": names an open file descriptor, not a file that can be replaced\n");
        EXPECT_EQ(edit.status, 2);
    }
    EXPECT_EQ(slurp(dir / "f"), "{ x; }\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "log"}));
}

// Standard output that is an input file: refused before reading, as cat
// does, so that the shell's truncation is at least reported.
TEST(Files, AnInputThatIsTheOutputIsRefused) {
    const Directory dir;
    for (const char* redirect : {">", ">>"}) {
        SCOPED_TRACE(redirect);
        put(dir / "f", "{ a; }\n");
        const Result same = shell("\"$DNSARRAY\" -f " + dir / "f" + " -a b " + redirect + " " + dir / "f");
        EXPECT_EQ(same.err, "dnsarray: " + dir / "f" + ": input file is output file\n");
        EXPECT_EQ(same.status, 2);
        const Result fromStdin = shell("\"$DNSARRAY\" < " + dir / "f" + " " + redirect + " " + dir / "f");
        EXPECT_EQ(fromStdin.err, "dnsarray: standard input: input file is output file\n");
    }
    EXPECT_EQ(slurp(dir / "f"), "{ a; }\n") << "the >> run read nothing and wrote nothing";
}

// -o would replace an input with the output: refused by device and inode,
// whatever names the file, before anything is written.
TEST(Files, AnOutputFileThatIsAnInputIsRefused) {
    const Directory dir;
    const std::string text = "options {\n\tallow-query { 192.0.2.1; };\n};\n";
    put(dir / "f", text);
    put(dir / "other", "{ a; }\n");
    ASSERT_EQ(symlink((dir / "f").c_str(), (dir / "link").c_str()), 0);
    ASSERT_EQ(link((dir / "f").c_str(), (dir / "hard").c_str()), 0);
    const std::string tail =
        ", and -o would replace it with the output; edit it with -i, or write to another "
        "file; nothing written\n";
    struct Row {
        std::vector<std::string> args;
        std::string stdinPath;  // empty: none
        std::string err;
    };
    const Row rows[] = {
        {{"", "-f", dir / "f", "-o", dir / "f"}, "", dir / "f: is the input " + dir / "f" + tail},
        {{"", "-f", dir / "other", "-f", dir / "link", "-o", dir / "hard"},
         "",
         dir / "hard: is the input " + dir / "link" + tail},
        {{"", "--at", "options allow-query", "-a", "x", "-f", dir / "hard", "-o", dir / "link"},
         "",
         dir / "link: is the input " + dir / "hard" + tail},
        {{"", "--count", "-o", dir / "f"}, dir / "hard", dir / "f: is standard input" + tail},
        {{"", "-f", "/dev/stdin", "-o", dir / "link"},
         dir / "f",
         dir / "link: is the input /dev/stdin" + tail},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(::testing::PrintToString(row.args));
        const Result result = row.stdinPath.empty() ? run(row.args) : run(row.args, {}, row.stdinPath);
        EXPECT_EQ(result.err, "dnsarray: " + row.err);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(slurp(dir / "f"), text);
    }
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "hard", "link", "other"}));
    // Standard input from another file is no input of the output's.
    EXPECT_EQ(run({"", "-a", "b", "-o", dir / "link"}, {}, dir / "other").status, 0);
    EXPECT_EQ(slurp(dir / "f"), "{ a; b; }\n");
}

// Symbolic links, as the standard tools treat them: followed through a chain
// and kept; -o refuses a dangling one (its target would be the link maker's
// choice); -i.bak names the backup after the name given.
TEST(Files, SymbolicLinks) {
    const Directory dir;
    put(dir / "real", "{ a; }\n");
    ASSERT_EQ(symlink("real", (dir / "one").c_str()), 0);
    ASSERT_EQ(symlink("one", (dir / "chain").c_str()), 0);
    ASSERT_EQ(symlink("missing", (dir / "dang").c_str()), 0);
    ASSERT_EQ(symlink("dang", (dir / "dangchain").c_str()), 0);
    const auto isLink = [&](const char* name) {
        struct stat st;
        return lstat((dir / name).c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    };
    for (const char* name : {"dang", "dangchain"}) {
        SCOPED_TRACE(name);
        const Result output = run({"", "-o", dir / name, "x"});
        EXPECT_EQ(output.err,
                  "dnsarray: " + dir / name +
                      ": a symbolic link to no file; name the file to create, or create it first\n");
        EXPECT_EQ(output.status, 2);
        const Result edit = run({"", "-i.bak", "-f", dir / name, "-a", "x"});
        EXPECT_EQ(edit.err, "dnsarray: " + dir / name + ": No such file or directory\n");
        EXPECT_EQ(edit.status, 2);
        EXPECT_TRUE(isLink(name));
    }
    const Result output = run({"", "-o", dir / "chain", "b"});
    EXPECT_EQ(output.err, "");
    EXPECT_EQ(slurp(dir / "real"), "{ b; }\n");
    const Result edit = run({"", "-i.bak", "-f", dir / "chain", "-a", "c"});
    EXPECT_EQ(edit.err, "");
    EXPECT_EQ(slurp(dir / "real"), "{ b; c; }\n");
    EXPECT_EQ(slurp(dir / "chain.bak"), "{ b; }\n");
    EXPECT_TRUE(isLink("chain") && isLink("one") && !isLink("chain.bak"));
    EXPECT_EQ(dir.entries(),
              (std::vector<std::string>{"chain", "chain.bak", "dang", "dangchain", "one", "real"}));
}

// The owner and group are set whenever either differs, and before the mode,
// which a change of owner would strip of its set-ID bits; a set-group-ID bit
// that the system would drop (the editor is not in the group) refuses.
TEST(Files, OwnerGroupAndSetIdBitsAreKeptOrRefused) {
    if (geteuid() != 0) {
        GTEST_SKIP() << "giving files to other users needs root";
    }
    struct Case {
        uid_t uid;
        gid_t gid;
        mode_t mode;
    };
    const Case cases[] = {
        {0, 1, 0644},         // root:daemon, as root: the group differs from root's alone
        {4321, 4321, 06755},  // another user's set-ID program
        {4321, 1, 02640},     // set-group-ID, another user and group
        {0, 0, 04750},
    };
    const Directory dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.uid << ":" << c.gid << " " << std::oct << c.mode);
        const std::string file = dir / "f";
        put(file, "{ a; }\n");
        ASSERT_EQ(chown(file.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
        struct Run {
            std::vector<std::string> args;
            const char* after;
        };
        std::vector<Run> runs = {{{"", "-i", "-f", file, "-a", "b"}, "{ a; b; }\n"},
                                 {{"", "-o", file, "c"}, "{ c; }\n"}};
#ifdef DNSARRAY_PYTHON
        runs.push_back({{"python", file, "d"}, "{ c; d; }\n"});
#endif
        for (const Run& r : runs) {
            SCOPED_TRACE(r.args[0] + " " + r.args[1]);
#ifdef DNSARRAY_PYTHON
            const Result edit = r.args[0] == "python" ? python(r.args[1], {r.args[2]}) : run(r.args);
#else
            const Result edit = run(r.args);
#endif
            EXPECT_EQ(edit.err, "");
            EXPECT_EQ(slurp(file), r.after);
            struct stat st;
            ASSERT_EQ(stat(file.c_str(), &st), 0);
            EXPECT_EQ(st.st_uid, c.uid);
            EXPECT_EQ(st.st_gid, c.gid);
            EXPECT_EQ(st.st_mode & 07777, c.mode);
        }
    }
    // An editor outside the file's group, in a set-group-ID directory (so
    // the copy gets the group without a change of owner): refused.
    const std::string shared = dir / "shared";
    ASSERT_EQ(mkdir(shared.c_str(), 0777), 0);
    ASSERT_EQ(chown(shared.c_str(), 0, 1), 0);
    ASSERT_EQ(chmod(shared.c_str(), 02777), 0);
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);
    const std::string file = shared + "/f";
    put(file, "{ a; }\n");
    ASSERT_EQ(chown(file.c_str(), 65534, 1), 0);
    ASSERT_EQ(chmod(file.c_str(), 02664), 0);
    if (access("/usr/bin/setpriv", X_OK) != 0) {
        GTEST_SKIP() << "setpriv (util-linux) runs the command as another user";
    }
    // A coverage build's counters go where that user may write them, not
    // into its complaints on standard error.
    const std::string counters = dir / "counters";
    ASSERT_EQ(mkdir(counters.c_str(), 0777), 0);
    ASSERT_EQ(chmod(counters.c_str(), 0777), 0);
    const std::vector<std::string> asNobody = {"/usr/bin/setpriv", "--reuid=65534",
                                               "--regid=65534",    "--clear-groups",
                                               "/usr/bin/env",     "GCOV_PREFIX=" + counters};
    std::vector<std::string> probe = asNobody;
    probe.push_back(DNSARRAY_TOOL);
    probe.push_back("--version");
    if (run(probe).status != 0) {
        GTEST_SKIP() << "another user cannot run the command where it was built (a private directory)";
    }
    std::vector<const char*> modes = {"-i", "-o"};
#ifdef DNSARRAY_PYTHON
    if (python("/nonexistent", {}, {}, "", asNobody).err.find("No such file") != std::string::npos) {
        modes.push_back("edit_file");  // where that user can read the module and its libraries
    }
#endif
    for (const char* mode : modes) {
        SCOPED_TRACE(mode);
        std::vector<std::string> args = asNobody;
        args.push_back(DNSARRAY_TOOL);
        for (const std::string& arg : std::string(mode) == "-i"
                                          ? std::vector<std::string>{"-i", "-f", file, "-a", "b"}
                                          : std::vector<std::string>{"-o", file, "b"}) {
            args.push_back(arg);
        }
#ifdef DNSARRAY_PYTHON
        const Result refused =
            std::string(mode) == "edit_file" ? python(file, {"b"}, {}, "", asNobody) : run(args);
#else
        const Result refused = run(args);
#endif
        EXPECT_EQ(refused.err,
                  "dnsarray: " + file +
                      ": cannot keep its set-ID bits (mode 2664), since its group is not one of the "
                      "editor's; it is left as it was (edit it as root, or in its group)\n");
        EXPECT_EQ(refused.status, 2);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        EXPECT_EQ(st.st_mode & 07777, 02664U);
        EXPECT_EQ(slurp(file), "{ a; }\n");
    }
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::directory_iterator(shared)) {
        names.push_back(entry.path().filename().string());
    }
    EXPECT_EQ(names, std::vector<std::string>{"f"});
}

// getfacl's view of `path`, or "" where there is no getfacl.
std::string acl(const std::string& path) {
    const Result got = run({"/bin/sh", "-c", "getfacl -cp \"$0\"", path});
    return got.status == 0 ? got.out : "";
}

// ACLs and extended attributes come through an edit exactly: no entry lost,
// no mask folded into the group bits, nothing the directory would give.
TEST(Files, AclsAndExtendedAttributesAreKept) {
    const Directory dir;
    put(dir / "probe", "");
    if (run({"/bin/sh", "-c", "command -v setfacl && setfacl -m u:daemon:r \"$0\"", dir / "probe"}).status !=
        0) {
        GTEST_SKIP() << "setfacl is not installed (apt-get install acl), or this file system has no ACLs";
    }
    struct Case {
        const char* acl;
        mode_t mode;
    };
    const Case cases[] = {
        {"u:daemon:rw-,g::r--", 0640},         // the mask (rw-) must not become the group's bits
        {"g::---,g:daemon:r--", 0600},         // a secret that one group may read
        {"u:nobody:r--,g::r--,o::---", 0640},  // a named user
        {"", 0640},                            // none: what the directory's default gives must go
    };
    // New files in this directory would get a default ACL: the copy must not.
    ASSERT_EQ(run({"/bin/sh", "-c", "setfacl -d -m u:nobody:rwx \"$0\"", dir.path()}).status, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.acl);
        const std::string file = dir / "secret";
        put(file, "{ a; }\n");
        ASSERT_EQ(
            run({"/bin/sh", "-c",
                 "setfacl -b \"$0\" && chmod $1 \"$0\" && { [ -z \"$2\" ] || setfacl -m $2 \"$0\"; }", file,
                 std::to_string(c.mode / 64) + std::to_string(c.mode / 8 % 8) + std::to_string(c.mode % 8),
                 c.acl})
                .status,
            0);
        ASSERT_EQ(setxattr(file.c_str(), "user.owner-note", "kept\0binary", 11, 0), 0);
        const std::string aclBefore = acl(file);
        struct stat st;
        ASSERT_EQ(stat(file.c_str(), &st), 0);
        std::vector<std::pair<const char*, std::function<Result()>>> edits = {
            {"command", [&] {
                 return run({"", "-i.bak", "-f", file, "-a", "b"});
             }}};
#ifdef DNSARRAY_PYTHON
        edits.emplace_back("edit_file", [&] { return python(file, {"c"}); });
#endif
        std::string expected = "{ a; }\n";
        for (const auto& edit : edits) {
            SCOPED_TRACE(edit.first);
            const Result edited = edit.second();
            EXPECT_EQ(edited.err, "");
            expected.insert(expected.size() - 3, expected.size() == 7 ? " b;" : " c;");
            EXPECT_EQ(slurp(file), expected);
            EXPECT_EQ(acl(file), aclBefore);
            char value[32];
            EXPECT_EQ(getxattr(file.c_str(), "user.owner-note", value, sizeof value), 11);
            EXPECT_EQ(std::string(value, 11), std::string("kept\0binary", 11));
            struct stat after;
            ASSERT_EQ(stat(file.c_str(), &after), 0);
            EXPECT_EQ(after.st_mode, st.st_mode);
            EXPECT_EQ(after.st_uid, st.st_uid);
            EXPECT_EQ(after.st_gid, st.st_gid);
        }
    }
    // A file the edit creates gets what any new file there gets.
    ASSERT_EQ(run({"", "-o", dir / "new", "x"}).status, 0);
    put(dir / "touched", "");
    EXPECT_EQ(acl(dir / "new"), acl(dir / "touched"));
}

// --strict is all or nothing on standard output too: a finding late in a
// large input leaves nothing written; an accepted one comes out whole.
TEST(Files, StrictHoldsTheOutputUntilTheInputIsAccepted) {
    std::string values;
    for (int i = 0; i < 300000; ++i) {
        values += "value" + std::to_string(i) + "; ";
    }
    const Directory dir;
    put(dir / "good", "{ " + values + "}");
    put(dir / "late", "{ " + values + "a b; }");
    const Result refused = run({"", "--strict", "-f", dir / "late"});
    EXPECT_EQ(refused.out, "");
    EXPECT_EQ(refused.status, 2);
    const Result accepted = run({"", "--strict", "-f", dir / "good"});
    EXPECT_EQ(accepted.err, "");
    EXPECT_EQ(accepted.out, "{ " + values + "}\n");
    EXPECT_GT(accepted.out.size(), std::size_t{1} << 20) << "past what is held in memory";
    EXPECT_EQ(run({"", "--strict", "--check", "-f", dir / "late"}).status, 2);
}

// --check goes past an input it cannot read, as grep does, and ends with 2.
TEST(Files, CheckReportsEveryReadableInput) {
    const Directory dir;
    put(dir / "a", "{ x y; }");
    put(dir / "b", "{ p; q }");
    const Result result = run({"", "--check", "-f", dir / "a", "-f", dir / "missing", "-f", dir / "b"});
    EXPECT_EQ(result.out, dir / "a:1:4: two words joined: white space dropped between them\n" + dir / "b" +
                              ":1:7: no ';' after the last value\n");
    EXPECT_EQ(result.err, "dnsarray: " + dir / "missing" + ": No such file or directory\n");
    EXPECT_EQ(result.status, 2);
}

// A backup that cannot be kept (a directory holds its name) stops the edit
// before the file is replaced; one that can replaces the older backup whole.
TEST(Files, ABackupThatCannotBeKeptStopsTheEdit) {
    const Directory dir;
    put(dir / "f", "{ a; }\n");
    fs::create_directories(dir / "f.bak/inside");
    const Result refused = run({"", "-i.bak", "-f", dir / "f", "-a", "b"});
    EXPECT_NE(refused.err.find("f: cannot keep the original as " + dir / "f.bak: "), std::string::npos)
        << refused.err;
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(slurp(dir / "f"), "{ a; }\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "f.bak"}));
    fs::remove_all(dir / "f.bak");
    put(dir / "f.bak", "older\n");
    EXPECT_EQ(run({"", "-i.bak", "-f", dir / "f", "-a", "b"}).status, 0);
    EXPECT_EQ(slurp(dir / "f"), "{ a; b; }\n");
    EXPECT_EQ(slurp(dir / "f.bak"), "{ a; }\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "f.bak"}));
}

// A file name reaches the terminal escaped, as a value does.
TEST(Files, NamesInMessagesAreEscaped) {
    const Directory dir;
    const std::string name = "evil\x1b]0;owned\a\r.conf";
    put(dir / name, "{ a b; }");
    const Result check = run({"", "--check", "-f", dir / name});
    const std::string shown = dir / "evil\\x1b]0;owned\\x07\\r.conf";
    EXPECT_EQ(check.out, shown + ":1:4: two words joined: white space dropped between them\n");
    const Result missing = run({"", "-f", dir / "gone\n"});
    EXPECT_EQ(missing.err, "dnsarray: " + dir / "gone\\n" + ": No such file or directory\n");
    const Result edit = run({"", "-i", "--strict", "-f", dir / name, "-a", "c"});
    EXPECT_EQ(edit.err, "dnsarray: " + shown + ":1:4: two words joined: white space dropped between them\n");
}

#ifdef DNSARRAY_PYTHON

// What the command refuses to replace, Python's edit_file refuses in the same
// words: a device node, a FIFO, and names of open descriptors (standard input
// here is a regular file, which they would otherwise edit).
TEST(Files, EditFileRefusesWhatTheCommandRefuses) {
    const Directory dir;
    put(dir / "f", "{ x; }\n");
    ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0600), 0);
    std::vector<std::string> paths = {dir / "fifo", "/dev/stdin", "/proc/self/fd/0", "/dev/fd/0"};
    if (geteuid() == 0 && mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0) {
        paths.push_back(dir / "null");  // a copy of /dev/null
    }
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        const Result command = run({"", "-i", "-f", path, "-a", "y"}, {}, dir / "f");
        const Result edit = python(path, {"y"}, {}, dir / "f");
        EXPECT_NE(command.err, "");
        EXPECT_EQ(edit.err, command.err);
        EXPECT_EQ(edit.status, 2);
    }
    EXPECT_EQ(slurp(dir / "f"), "{ x; }\n");
    struct stat st;
    EXPECT_TRUE(stat((dir / "fifo").c_str(), &st) == 0 && S_ISFIFO(st.st_mode));
    EXPECT_TRUE(paths.size() == 4 || (stat((dir / "null").c_str(), &st) == 0 && S_ISCHR(st.st_mode)));
}

// Python processes, Python threads and the command editing one file at once,
// each adding its own value: every value is kept.
TEST(Files, ConcurrentPythonAndCommandEditsKeepEveryValue) {
    const Directory dir;
    put(dir / "f", "{\n}\n");
    put(dir / "threads.py",
        "import sys, threading, dnsarray\n"
        "ts = [threading.Thread(target=dnsarray.edit_file, args=(sys.argv[1],), kwargs={'add': ['t%d' % "
        "i]})\n"
        "      for i in range(8)]\n"
        "for t in ts: t.start()\n"
        "for t in ts: t.join()\n");
    put(dir / "one.py", "import sys, dnsarray\ndnsarray.edit_file(sys.argv[1], add=[sys.argv[2]])\n");
    std::string settings = DNSARRAY_PYTHON_ENVIRONMENT;
    std::replace(settings.begin(), settings.end(), '|', ' ');
    const Result result = shell("export " + settings + "; f=" + dir / "f" + "; d=" + dir.path() +
                                "; i=0; while [ $i -lt 8 ]; do \"$DNSARRAY\" -i -f $f -a c$i &"
                                " " DNSARRAY_PYTHON " $d/one.py $f p$i & i=$((i+1)); done; " DNSARRAY_PYTHON
                                " $d/threads.py $f; wait");
    EXPECT_EQ(result.err, "");
    EXPECT_EQ(run({"", "--count", "-f", dir / "f"}).out, "24\n");
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"f", "one.py", "threads.py"}));
}

#endif

}  // namespace
