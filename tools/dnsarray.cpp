// SPDX-License-Identifier: MIT
// dnsarray: reads array texts (or lists of values), applies edits, and writes
// the result, streaming: memory grows with the longest value, never with the
// input. In-place editing is the exception: it holds each file whole.
#include <DnsArray.h>
#include <fcntl.h>
#include <getopt.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#include "ValueStream.h"

namespace {

const char kUsage[] =
    "usage: dnsarray [OPTION]... [--] [TEXT]\n"
    "       dnsarray [OPTION]... -f FILE [-f FILE]...\n";

const char kHelp[] =
    "Reads TEXT, or each --file in turn, or else standard input (also when TEXT is\n"
    "\"-\"), as an array text such as \"{ a; b; }\" (or as a list of values with\n"
    "--from-list), applies the edits in the order given, and writes the result in\n"
    "the written form. Each input is read as a text of its own: no value joins two.\n"
    "Put \"--\" before a TEXT that may start with '-'.\n"
    "\n"
    "Input:\n"
    "  -f, --file FILE       read FILE (\"-\" is standard input) instead of TEXT;\n"
    "                        repeatable, read in the order given\n"
    "      --from-list       read one value a line (LF or CRLF); empty lines are skipped\n"
    "  -z, --null            values end with a NUL byte, in list input and list output\n"
    "      --exact           drop only spaces from a text; by default every ASCII\n"
    "                        white-space byte (tab, line end, vertical tab, form feed)\n"
    "                        is dropped, and a byte-order mark at the start\n"
    "      --comments        drop '#' and '//' to the line end, and '/* ... */'\n"
    "      --strict          refuse an input with a finding (see --check)\n"
    "Edits:\n"
    "  -a, --add VALUE       append VALUE (repeatable)\n"
    "  -r, --remove VALUE    erase every value equal to VALUE (repeatable)\n"
    "      --unique          keep only the first of equal values\n"
    "  -I, --ignore-case     compare ASCII letters without case in --remove,\n"
    "                        --contains and --unique\n"
    "  -i, --in-place[=SUFFIX]  edit each --file, keeping its layout (the file is\n"
    "                        held in memory); with SUFFIX keep the original as\n"
    "                        FILE then SUFFIX (write -iSUFFIX, no space)\n"
    "Output (the written form and a line feed by default):\n"
    "      --pretty          one value a line, indented (also with --json)\n"
    "  -l, --list            one value a line (with -z, each followed by a NUL byte)\n"
    "  -c, --count           the number of values\n"
    "      --contains VALUE  nothing; exit 0 when every VALUE given is present\n"
    "      --json            the values as a JSON array of strings\n"
    "      --check           every finding, one a line, as FILE:LINE:COL: message;\n"
    "                        exit 1 when there is one\n"
    "  -o, --output FILE     write to FILE, replacing it only once all is written\n"
    "  -h, --help            print this help and exit\n"
    "  -V, --version         print the version and exit\n"
    "\n"
    "A finding is a place where the reading changed or dropped what a person may\n"
    "have meant: two words joined, a nested brace, a value outside the braces, a\n"
    "quote, an empty value, a missing last ';'. Messages name the input as FILE,\n"
    "\"-\" for standard input or \"TEXT\", then the line and column.\n"
    "\n"
    "A value that would not read back as itself is refused, and located by the ';'\n"
    "that ends it: empty, or holding a space, brace, semicolon, NUL byte, line end\n"
    "or (without --exact) other white space, in an --add or in written output; with\n"
    "--list, one holding a line feed or ending with a carriage return (with -z, a\n"
    "NUL byte); with --json, one that is not UTF-8.\n"
    "\n"
    "Examples:\n"
    "  dnsarray --check --comments -f named.acl\n"
    "  dnsarray -i.bak --comments -f named.acl --add 192.0.2.9 --remove 10.0.0.1\n"
    "  dnsarray --json -f a.conf -f b.conf | jq -r '.[]'\n"
    "  dnsarray -- \"$untrusted\"\n"
    "\n"
    "Exit status: 0 on success, 1 when a --contains VALUE is absent or --check\n"
    "finds something, 2 on any error.\n";

const char kTryHelp[] = "Try 'dnsarray --help' for more information.\n";

// ---------------------------------------------------------------------------
// Messages

// A file whose removal an error must not forget: the temporary file of an
// output that is not complete.
std::string pendingTemporary;

// Thrown to leave from deep inside with exit status 2 once the message is out,
// so that every destructor runs.
struct Failure {};

[[noreturn]] void fail(const std::string& message) {
    if (!pendingTemporary.empty()) {
        unlink(pendingTemporary.c_str());
        pendingTemporary.clear();
    }
    const std::string line = "dnsarray: " + message + "\n";
    (void)!::write(2, line.data(), line.size());
    throw Failure();
}

[[noreturn]] void usageError(const std::string& message) {
    fail(message + "\n" + std::string(kTryHelp, sizeof kTryHelp - 2));
}

// A value shown in a message: its first 64 bytes, each byte outside printable
// ASCII escaped, then its length when it is longer.
std::string shown(std::string_view value) {
    constexpr std::size_t kShown = 64;
    std::string text = "'";
    for (const char c : value.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '\'') {
            text += '\\';
            text += c;
        } else if (c == '\n' || c == '\r' || c == '\t' || c == '\0') {
            text += c == '\n' ? "\\n" : c == '\r' ? "\\r" : c == '\t' ? "\\t" : "\\0";
        } else if (byte < 0x20 || byte >= 0x7f) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02x", byte);
            text += hex;
        } else {
            text += c;
        }
    }
    text += '\'';
    if (value.size() > kShown) {
        text += "... (" + std::to_string(value.size()) + " bytes)";
    }
    return text;
}

// ---------------------------------------------------------------------------
// Options

enum class Output { text, list, count, contains, json, check };

struct Edit {
    bool add;
    std::string value;
};

struct Options {
    std::vector<Edit> edits;
    Output output = Output::text;
    std::string outputOption;  // as typed, for a conflict
    std::vector<std::string> probes;
    bool pretty = false;
    bool unique = false;
    bool ignoreCase = false;
    bool fromList = false;
    bool nul = false;
    bool exact = false;
    bool comments = false;
    bool strict = false;
    bool inPlace = false;
    std::string suffix;
    const char* text = nullptr;  // null: read the files, or standard input
    std::vector<std::string> files;
    const char* outputFile = nullptr;

    DnsArray::ReadRules rules() const {
        DnsArray::ReadRules r;
        r.whiteSpace = exact ? DnsArray::WhiteSpace::spaces : DnsArray::WhiteSpace::ascii;
        r.comments = comments;
        return r;
    }
};

// Why `value` would not read back as itself from the written form, or null.
const char* unwritable(std::string_view value, bool exact) {
    if (value.empty()) {
        return "it is empty";
    }
    for (const char c : value) {
        switch (c) {
            case ' ':
                return "it holds a space";
            case '{':
            case '}':
                return "it holds a brace";
            case ';':
                return "it holds a semicolon";
            case '\0':
                return "it holds a NUL byte";
            case '\n':
            case '\r':
                return "it holds a line end";
            case '\t':
            case '\v':
            case '\f':
                if (!exact) {
                    return "it holds white space";
                }
                break;
            default:
                break;
        }
    }
    return nullptr;
}

void writeAll(int fd, const char* data, std::size_t size, const std::string& name);

[[noreturn]] void printAndExit(const std::string& text) {
    writeAll(1, text.data(), text.size(), "standard output");
    std::exit(0);
}

const option kLongOptions[] = {
    {"add", required_argument, nullptr, 'a'},
    {"remove", required_argument, nullptr, 'r'},
    {"list", no_argument, nullptr, 'l'},
    {"count", no_argument, nullptr, 'c'},
    {"contains", required_argument, nullptr, 256},
    {"file", required_argument, nullptr, 'f'},
    {"from-list", no_argument, nullptr, 257},
    {"null", no_argument, nullptr, 'z'},
    {"exact", no_argument, nullptr, 258},
    {"pretty", no_argument, nullptr, 259},
    {"json", no_argument, nullptr, 260},
    {"unique", no_argument, nullptr, 261},
    {"ignore-case", no_argument, nullptr, 'I'},
    {"output", required_argument, nullptr, 'o'},
    {"in-place", optional_argument, nullptr, 'i'},
    {"check", no_argument, nullptr, 262},
    {"strict", no_argument, nullptr, 263},
    {"comments", no_argument, nullptr, 264},
    {"help", no_argument, nullptr, 'h'},
    {"version", no_argument, nullptr, 'V'},
    {nullptr, 0, nullptr, 0},
};
enum { kContains = 256, kFromList, kExact, kPretty, kJson, kUnique, kCheck, kStrict, kComments };

// The name of the option just parsed, as typed: its long form or its letter.
std::string typedName(int c, int longIndex) {
    return longIndex >= 0 ? std::string("--") + kLongOptions[longIndex].name
                          : std::string{'-', static_cast<char>(c)};
}

void setOutput(Options& options, Output output, const std::string& name) {
    if (!options.outputOption.empty() && options.output != output) {
        usageError("options '" + options.outputOption + "' and '" + name + "' exclude each other");
    }
    options.output = output;
    options.outputOption = name;
}

// Reads the command line into options; a usage error ends the command.
Options parseOptions(int argc, char** argv) {
    Options options;
    opterr = 0;  // our own messages, each on one line
    for (;;) {
        optopt = 0;
        int longIndex = -1;
        const int c = getopt_long(argc, argv, ":a:r:lcf:zIo:i::hV", kLongOptions, &longIndex);
        if (c == -1) {
            break;
        }
        const std::string name = typedName(c, longIndex);
        switch (c) {
            case 'a':
            case 'r':
                options.edits.push_back({c == 'a', optarg});
                break;
            case 'l':
                setOutput(options, Output::list, name);
                break;
            case 'c':
                setOutput(options, Output::count, name);
                break;
            case kContains:
                setOutput(options, Output::contains, name);
                options.probes.emplace_back(optarg);
                break;
            case kJson:
                setOutput(options, Output::json, name);
                break;
            case kCheck:
                setOutput(options, Output::check, name);
                break;
            case 'f':
                options.files.emplace_back(optarg);
                break;
            case 'o':
                options.outputFile = optarg;
                break;
            case 'i':
                options.inPlace = true;
                options.suffix = optarg != nullptr ? optarg : "";
                break;
            case kFromList:
                options.fromList = true;
                break;
            case 'z':
                options.nul = true;
                break;
            case kExact:
                options.exact = true;
                break;
            case kComments:
                options.comments = true;
                break;
            case kStrict:
                options.strict = true;
                break;
            case kPretty:
                options.pretty = true;
                break;
            case kUnique:
                options.unique = true;
                break;
            case 'I':
                options.ignoreCase = true;
                break;
            case 'h':
                printAndExit(std::string(kUsage) + kHelp);
            case 'V':
                printAndExit(
                    "dnsarray " DNSARRAY_VERSION
                    "\nCopyright (c) 2026 the libdnsarray authors.\n"
                    "License MIT: you may use, copy, change and redistribute it; there is NO WARRANTY.\n");
            case ':': {
                // Only the last word can lack its argument.
                const std::string last = argv[argc - 1];
                const std::string typed = last.rfind("--", 0) == 0
                                              ? last.substr(0, last.find('='))
                                              : std::string{'-', static_cast<char>(optopt)};
                usageError("option '" + typed + "' needs an argument");
            }
            default: {
                // optopt names an unknown short option; a long one is the word just passed.
                const std::string word = argv[optind - 1];
                usageError("unknown option '" +
                           (optopt != 0 ? std::string{'-', static_cast<char>(optopt)}
                                        : word.substr(0, word.find('='))) +
                           "'");
            }
        }
    }
    if (argc - optind > 1) {
        usageError(std::string("unexpected argument '") + argv[optind + 1] + "'");
    }
    if (optind < argc) {
        if (!options.files.empty()) {
            usageError("TEXT and --file exclude each other");
        }
        // "-" has always named standard input here.
        options.text = std::strcmp(argv[optind], "-") == 0 ? nullptr : argv[optind];
        struct stat st;
        if (options.text != nullptr && stat(options.text, &st) == 0) {
            const std::string note =
                "dnsarray: note: TEXT " + shown(options.text) +
                " is read as text, though a file has that name; use -f to read the file\n";
            (void)!::write(2, note.data(), note.size());
        }
    }
    if (options.nul && !options.fromList && options.output != Output::list) {
        usageError("-z needs --from-list or --list");
    }
    if (options.output == Output::check && options.fromList) {
        usageError("--check reads the text form: a list has no findings");
    }
    if (options.pretty && options.output != Output::text && options.output != Output::json) {
        usageError("--pretty needs the written form or --json");
    }
    if (options.inPlace) {
        if (options.files.empty() ||
            std::find(options.files.begin(), options.files.end(), "-") != options.files.end()) {
            usageError("--in-place needs each input to be a --file other than standard input");
        }
        if (options.output != Output::text || options.pretty || options.outputFile != nullptr ||
            options.fromList) {
            usageError(
                "--in-place writes the text form in its layout: it takes no other output or input form");
        }
    }
    for (const Edit& edit : options.edits) {
        if (!edit.add) {
            continue;
        }
        if (const char* why = unwritable(edit.value, options.exact)) {
            fail("--add " + shown(edit.value) + " cannot be written: " + why);
        }
    }
    return options;
}

// ---------------------------------------------------------------------------
// The edit plan

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equality and hashing by bytes, or by bytes with ASCII letters folded.
struct Compare {
    bool ignoreCase;
    // noexcept, so that the sets keep no hash beside each value
    std::size_t operator()(std::string_view s) const noexcept {
        std::size_t h = 1469598103934665603ULL;
        for (const char c : s) {
            h = (h ^ static_cast<unsigned char>(ignoreCase ? lower(c) : c)) * 1099511628211ULL;
        }
        return h;
    }
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (!ignoreCase) {
            return a == b;
        }
        return a.size() == b.size() &&
               std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
    }
};
using ValueSet = std::unordered_set<std::string_view, Compare, Compare>;

struct Plan {
    explicit Plan(const Options& options)
        : removed(0, Compare{options.ignoreCase}, Compare{options.ignoreCase}) {
        // In the order given: an input value goes when any --remove names it;
        // an --add value stays unless a later --remove names it. Walking the
        // edits backwards, `removed` holds the later removes, and in the end
        // all of them.
        for (auto edit = options.edits.rbegin(); edit != options.edits.rend(); ++edit) {
            if (!edit->add) {
                removed.insert(edit->value);
            } else if (removed.count(edit->value) == 0) {
                appended.push_back(edit->value);
            }
        }
        std::reverse(appended.begin(), appended.end());
    }
    bool keeps(std::string_view value) const { return removed.empty() || removed.count(value) == 0; }

    ValueSet removed;                        // views of the options' strings
    std::vector<std::string_view> appended;  // likewise
};

// The values seen so far, for --unique: a copy of each distinct one, packed
// into large blocks, so that one costs its bytes and a set node.
class Seen {
public:
    explicit Seen(bool ignoreCase) : set_(0, Compare{ignoreCase}, Compare{ignoreCase}) {}
    // True the first time `value` (or an equal one) comes.
    bool first(std::string_view value) {
        if (set_.count(value) != 0) {
            return false;
        }
        set_.insert(keep(value));
        return true;
    }

private:
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    std::string_view keep(std::string_view value) {
        if (value.size() > kBlock / 8) {  // a long one gets a block of its own
            std::unique_ptr<char[]> copy(new char[value.size()]);
            std::memcpy(copy.get(), value.data(), value.size());
            long_.push_back(std::move(copy));
            return {long_.back().get(), value.size()};
        }
        if (blocks_.empty() || used_ + value.size() > kBlock) {
            std::unique_ptr<char[]> block(new char[kBlock]);
            blocks_.push_back(std::move(block));
            used_ = 0;
        }
        char* const at = blocks_.back().get() + used_;
        std::memcpy(at, value.data(), value.size());
        used_ += value.size();
        return {at, value.size()};
    }

    std::vector<std::unique_ptr<char[]>> blocks_;  // the last one is being filled
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<char[]>> long_;
    ValueSet set_;
};

// ---------------------------------------------------------------------------
// Output

// Writes all of data[0, size) to `fd`, waiting when it would block; an error
// ends the command, since a script must not take a full disk for success.
void writeAll(int fd, const char* data, std::size_t size, const std::string& name) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLOUT, 0};
            (void)poll(&wait, 1, -1);
            continue;
        }
        if (put < 0) {
            fail("cannot write " + name + ": " + std::strerror(errno));
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
}

std::string directoryOf(const std::string& path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

// A file replaced whole or not at all: written to a temporary file beside it,
// flushed, and renamed over it, keeping its mode (and owner, as root). A
// symbolic link is followed, so that the link stays.
class AtomicFile {
public:
    explicit AtomicFile(const std::string& path) : name_(path) {
        const std::unique_ptr<char, void (*)(void*)> resolved(realpath(path.c_str(), nullptr), std::free);
        if (resolved == nullptr && errno == ENOMEM) {
            throw std::bad_alloc();
        }
        target_ = resolved != nullptr ? resolved.get() : path;  // a new file, named as given
        struct stat st;
        const bool exists = stat(target_.c_str(), &st) == 0;
        directory_ = directoryOf(target_);
        temporary_ = directory_ + "/.dnsarray-XXXXXX";
        // Named for removal before it exists: no allocation may come between.
        pendingTemporary = temporary_;
        fd_ = mkstemp(&pendingTemporary[0]);
        if (fd_ < 0) {
            pendingTemporary.clear();
            fail(name_ + ": cannot create a temporary file beside it: " + std::strerror(errno));
        }
        temporary_.assign(pendingTemporary);  // same length: no allocation
        mode_t mode;
        if (exists) {
            mode = st.st_mode & 07777;
            if (geteuid() == 0 && fchown(fd_, st.st_uid, st.st_gid) != 0) {
                fail(name_ + ": cannot keep the owner: " + std::strerror(errno));
            }
        } else {
            const mode_t mask = umask(0);
            umask(mask);
            mode = 0666 & ~mask;
        }
        if (fchmod(fd_, mode) != 0) {
            fail(name_ + ": cannot keep the mode: " + std::strerror(errno));
        }
    }
    ~AtomicFile() {
        if (fd_ >= 0) {
            close(fd_);
        }
        if (!pendingTemporary.empty() && pendingTemporary == temporary_) {
            unlink(temporary_.c_str());
            pendingTemporary.clear();
        }
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    int fd() const { return fd_; }
    const std::string& name() const { return name_; }

    // Keeps the original as target then `suffix` (when not empty) and puts the
    // new content in its place.
    void commit(const std::string& suffix) {
        if (fsync(fd_) != 0 || close(fd_) != 0) {
            fd_ = -1;
            fail("cannot write " + name_ + ": " + std::strerror(errno));
        }
        fd_ = -1;
        if (!suffix.empty()) {
            const std::string backup = target_ + suffix;
            if ((unlink(backup.c_str()) != 0 && errno != ENOENT) ||
                link(target_.c_str(), backup.c_str()) != 0) {
                fail(name_ + ": cannot keep the original as " + backup + ": " + std::strerror(errno));
            }
        }
        if (rename(temporary_.c_str(), target_.c_str()) != 0) {
            fail("cannot replace " + name_ + ": " + std::strerror(errno));
        }
        pendingTemporary.clear();
        const int dir = open(directory_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            (void)fsync(dir);  // the rename itself lasts
            close(dir);
        }
    }

private:
    std::string name_;
    std::string target_;
    std::string directory_;  // named before the rename, after which nothing may fail
    std::string temporary_;
    int fd_ = -1;
};

// The output, held back until a first block is complete, so that an error in
// a small input leaves it empty; then written a block at a time. A value of a
// block or more goes out from where it stands, never copied.
class OutputBlock {
public:
    OutputBlock(int fd, std::string name) : fd_(fd), name_(std::move(name)), buffer_(2 * kBlock) {}
    void put(const char* data, std::size_t size) {
        if (size >= kBlock) {
            flush();
            writeAll(fd_, data, size, name_);
            return;
        }
        // Below a block each, so that two always fit.
        std::memcpy(buffer_.data() + used_, data, size);
        used_ += size;
        if (used_ >= kBlock) {
            flush();
        }
    }
    void put(std::string_view text) { put(text.data(), text.size()); }
    void put(char c) { put(&c, 1); }
    void flush() {
        writeAll(fd_, buffer_.data(), used_, name_);
        used_ = 0;
    }

private:
    static constexpr std::size_t kBlock = 65536;
    int fd_;
    std::string name_;
    std::vector<char> buffer_;
    std::size_t used_ = 0;
};

// Whether data[0, size) is UTF-8: no stray or missing continuation byte, no
// overlong form, no surrogate, nothing past U+10FFFF.
bool isUtf8(std::string_view s) {
    std::size_t i = 0;
    while (i < s.size()) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t more;
        unsigned low = 0x80;
        unsigned high = 0xbf;
        if (b < 0x80) {
            ++i;
            continue;
        } else if (b >= 0xc2 && b <= 0xdf) {
            more = 1;
        } else if (b >= 0xe0 && b <= 0xef) {
            more = 2;
            low = b == 0xe0 ? 0xa0 : 0x80;
            high = b == 0xed ? 0x9f : 0xbf;
        } else if (b >= 0xf0 && b <= 0xf4) {
            more = 3;
            low = b == 0xf0 ? 0x90 : 0x80;
            high = b == 0xf4 ? 0x8f : 0xbf;
        } else {
            return false;
        }
        if (s.size() - i <= more) {
            return false;
        }
        for (std::size_t k = 1; k <= more; ++k) {
            const auto c = static_cast<unsigned char>(s[i + k]);
            if (c < (k == 1 ? low : 0x80) || c > (k == 1 ? high : 0xbf)) {
                return false;
            }
        }
        i += more + 1;
    }
    return true;
}

void putJsonString(OutputBlock& out, std::string_view value) {
    out.put('"');
    std::size_t from = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const auto b = static_cast<unsigned char>(value[i]);
        if (b >= 0x20 && b != '"' && b != '\\') {
            continue;
        }
        out.put(value.data() + from, i - from);
        from = i + 1;
        switch (b) {
            case '"':
                out.put("\\\"");
                break;
            case '\\':
                out.put("\\\\");
                break;
            case '\n':
                out.put("\\n");
                break;
            case '\r':
                out.put("\\r");
                break;
            case '\t':
                out.put("\\t");
                break;
            case '\b':
                out.put("\\b");
                break;
            case '\f':
                out.put("\\f");
                break;
            default: {
                char escape[7];
                std::snprintf(escape, sizeof escape, "\\u%04x", b);
                out.put(escape);
            }
        }
    }
    out.put(value.data() + from, value.size() - from);
    out.put('"');
}

// Where a value came from, for a message: "FILE:LINE:COL" or "FILE:LINE".
std::string located(const std::string& source, Where where) {
    std::string at = source + ":" + std::to_string(where.line);
    if (where.column != 0) {
        at += ":" + std::to_string(where.column);
    }
    return at;
}

std::string findingLine(const std::string& source, const DnsArray::Finding& finding) {
    return source + ":" + std::to_string(finding.line) + ":" + std::to_string(finding.column) + ": " +
           DnsArray::Finding::describe(finding.kind);
}

// Takes the values that the plan keeps and writes them in the chosen form.
class Writer {
public:
    Writer(const Options& options, const Plan& plan, int fd, std::string name)
        : options_(options),
          plan_(plan),
          out_(fd, std::move(name)),
          seen_(options.ignoreCase),
          missing_(0, Compare{options.ignoreCase}, Compare{options.ignoreCase}) {
        for (const std::string& probe : options.probes) {
            missing_.insert(probe);
        }
        for (const std::string_view value : plan.appended) {
            missing_.erase(value);  // an added value is present whatever the input holds
        }
    }

    void begin() {
        if (options_.output == Output::text) {
            out_.put(options_.pretty ? "{\n" : "{ ");
        } else if (options_.output == Output::json) {
            out_.put('[');
        }
    }

    // `from` says where the value came from; it is asked only for a refusal.
    // An --add value (`added`) is past the plan's removes already.
    template <typename From>
    void take(std::string_view value, const From& from, bool added = false) {
        if ((!added && !plan_.keeps(value)) || (options_.unique && !seen_.first(value))) {
            return;
        }
        switch (options_.output) {
            case Output::text:
                // The library's reading of a text without --exact can leave no
                // unwritable byte but a NUL, which memchr finds fast.
                if (const char* why = onlyNul_ && std::memchr(value.data(), '\0', value.size()) == nullptr
                                          ? nullptr
                                          : unwritable(value, options_.exact)) {
                    fail(from() + ": value " + shown(value) + " cannot be written: " + why);
                }
                if (options_.pretty) {
                    out_.put("    ");
                }
                out_.put(value);
                out_.put(options_.pretty ? ";\n" : "; ");
                break;
            case Output::list: {
                const char end = options_.nul ? '\0' : '\n';
                if (std::memchr(value.data(), end, value.size()) != nullptr) {
                    fail(from() + ": value " + shown(value) + " cannot be listed: it holds " +
                         (options_.nul ? "a NUL byte" : "a line feed"));
                }
                if (!options_.nul && !value.empty() && value.back() == '\r') {
                    // --from-list would take it for the CR of a CRLF line end
                    fail(from() + ": value " + shown(value) +
                         " cannot be listed: it ends with a carriage return");
                }
                out_.put(value);
                out_.put(end);
                break;
            }
            case Output::count:
                ++count_;
                break;
            case Output::contains:
                missing_.erase(value);
                break;
            case Output::json:
                if (!isUtf8(value)) {
                    fail(from() + ": value " + shown(value) + " cannot be written as JSON: it is not UTF-8");
                }
                if (count_++ != 0) {
                    out_.put(',');
                }
                if (options_.pretty) {
                    out_.put("\n  ");
                }
                putJsonString(out_, value);
                break;
            case Output::check:
                break;
        }
    }

    void finding(const std::string& source, const DnsArray::Finding& finding) {
        ++findings_;
        out_.put(findingLine(source, finding) + "\n");
    }

    // --contains can stop reading once every value sought is found.
    bool done() const { return options_.output == Output::contains && missing_.empty() && !options_.strict; }

    // Writes what only the end knows and gives the exit status.
    int end() {
        switch (options_.output) {
            case Output::text:
                out_.put("}\n");
                break;
            case Output::json:
                out_.put(options_.pretty && count_ != 0 ? "\n]\n" : "]\n");
                break;
            case Output::count:
                out_.put(std::to_string(count_) + "\n");
                break;
            case Output::contains:
                return missing_.empty() ? 0 : 1;
            case Output::list:
                break;
            case Output::check:
                out_.flush();
                return findings_ != 0 ? 1 : 0;
        }
        out_.flush();
        return 0;
    }

private:
    const Options& options_;
    const Plan& plan_;
    const bool onlyNul_ = !options_.fromList && !options_.exact;
    OutputBlock out_;
    Seen seen_;
    ValueSet missing_;  // --contains values not found yet
    std::size_t count_ = 0;
    std::size_t findings_ = 0;
};

// ---------------------------------------------------------------------------
// Input

// Reads all of `fd` a block at a time into `feed`, which gives false to stop.
template <typename Feed>
void readBlocks(int fd, const std::string& name, const Feed& feed) {
    std::vector<char> block(65536);
    for (;;) {
        const ssize_t got = ::read(fd, block.data(), block.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd wait{fd, POLLIN, 0};
            (void)poll(&wait, 1, -1);
            continue;
        }
        if (got < 0) {
            fail(name + ": " + std::strerror(errno));
        }
        if (got == 0 || !feed(block.data(), static_cast<std::size_t>(got))) {
            return;
        }
    }
}

// An input: TEXT, a file, or standard input, with its name for messages.
struct Source {
    const char* text;  // null for a file
    std::string path;  // "-" for standard input
    std::string name() const { return text != nullptr ? "TEXT" : path; }
};

std::vector<Source> sourcesOf(const Options& options) {
    std::vector<Source> sources;
    if (options.text != nullptr) {
        sources.push_back({options.text, ""});
    } else if (options.files.empty()) {
        sources.push_back({nullptr, "-"});
    }
    for (const std::string& file : options.files) {
        sources.push_back({nullptr, file});
    }
    return sources;
}

// Opens a file to read, or gives standard input.
int openInput(const Source& source) {
    if (source.path == "-") {
        return 0;
    }
    const int fd = open(source.path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        fail(source.path + ": " + std::strerror(errno));
    }
    return fd;
}

// Reads one source as a text (or list) of its own into the writer; gives
// false when the writer needs no more.
bool readSource(const Options& options, const Source& source, Writer& writer) {
    const InputForm form = !options.fromList ? InputForm::text
                           : options.nul     ? InputForm::records
                                             : InputForm::lines;
    const std::string name = source.name();
    ValueStream::FindingSink onFinding;
    if (options.output == Output::check) {
        onFinding = [&](const DnsArray::Finding& finding) { writer.finding(name, finding); };
    } else if (options.strict) {
        onFinding = [&](const DnsArray::Finding& finding) { fail(findingLine(name, finding)); };
    }
    ValueStream* self = nullptr;
    ValueStream stream(
        form, options.rules(),
        [&](std::string_view value, std::size_t mark) {
            writer.take(value, [&] { return located(name, self->where(mark)); });
        },
        onFinding);
    self = &stream;
    if (source.text != nullptr) {
        stream.feed(source.text, std::strlen(source.text));
    } else {
        const int fd = openInput(source);
        bool stopped = false;
        readBlocks(fd, fd == 0 ? "standard input" : name, [&](const char* data, std::size_t size) {
            stream.feed(data, size);
            stopped = writer.done();
            return !stopped;
        });
        if (fd != 0) {
            close(fd);
        }
        if (stopped) {
            return false;
        }
    }
    stream.finish();
    return !writer.done();
}

// Reads every source in turn and writes the result; gives the exit status.
int filter(const Options& options) {
    const Plan plan(options);
    std::unique_ptr<AtomicFile> file;
    int fd = 1;
    std::string name = "standard output";
    if (options.outputFile != nullptr) {
        name = options.outputFile;
        struct stat st;
        if (stat(options.outputFile, &st) == 0 && !S_ISREG(st.st_mode)) {
            // A device or a pipe is written to, never replaced.
            fd = open(options.outputFile, O_WRONLY | O_CLOEXEC);
            if (fd < 0) {
                fail(name + ": " + std::strerror(errno));
            }
        } else {
            file.reset(new AtomicFile(options.outputFile));
            fd = file->fd();
        }
    }
    Writer writer(options, plan, fd, name);
    writer.begin();
    bool more = true;
    for (const Source& source : sourcesOf(options)) {
        if (!(more = readSource(options, source, writer))) {
            break;
        }
    }
    if (more) {
        for (const std::string_view value : plan.appended) {
            writer.take(
                value, [] { return std::string("--add"); }, true);
        }
    }
    const int status = writer.end();
    if (file) {
        file->commit("");
    }
    return status;
}

// ---------------------------------------------------------------------------
// In-place editing

std::string readWhole(const std::string& path) {
    const Source source{nullptr, path};
    const int fd = openInput(source);
    std::string content;
    readBlocks(fd, path, [&](const char* data, std::size_t size) {
        content.append(data, size);
        return true;
    });
    close(fd);
    return content;
}

bool isSpace(char c) { return c == ' ' || c == '\t'; }
bool isBlank(char c) { return isSpace(c) || c == '\r'; }  // a CR before a line's LF too

// Replaces text[at, at + length) with `insert`.
struct Splice {
    std::size_t at;
    std::size_t length;
    std::string insert;
};

// Where the list's closing brace stands: the first '}' after `from` that the
// reading rules do not drop as part of a comment, or npos. Nothing after the
// last value is a value, so a '}' is outside comments exactly when a value
// put right after it reads.
std::size_t closingBrace(const std::string& text, std::size_t from, const DnsArray::ReadRules& rules) {
    for (std::size_t at = text.find('}', from); at != std::string::npos; at = text.find('}', at + 1)) {
        DnsArray probe;
        probe.read(text.substr(from, at - from) + " x;", rules);
        if (probe.size() != 0) {
            return at;
        }
    }
    return std::string::npos;
}

std::size_t lineStartOf(const std::string& text, std::size_t at) {
    const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
    return newline == std::string::npos ? 0 : newline + 1;
}

// The edits that remove the values marked in `removed` and add `added`, each
// keeping the rest of `text` byte for byte.
std::vector<Splice> editsOf(const std::string& text, const std::vector<DnsArray::Place>& places,
                            const std::vector<bool>& removed, const std::vector<std::string_view>& added,
                            const DnsArray::ReadRules& rules) {
    std::vector<Splice> splices;
    // Each removed value with its ';' and the blanks after it, in text order.
    std::vector<std::pair<std::size_t, std::size_t>> cuts;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (removed[i]) {
            const DnsArray::Place& place = places[i];
            std::size_t stop =
                place.semicolon != DnsArray::Finding::noValue ? place.semicolon + 1 : place.end;
            while (stop < text.size() && isSpace(text[stop])) {
                ++stop;
            }
            cuts.emplace_back(place.begin, stop);
        }
    }
    // A line that the cuts leave blank goes whole, its line end too.
    for (std::size_t k = 0; k < cuts.size();) {
        const std::size_t lineStart = lineStartOf(text, cuts[k].first);
        std::size_t lineEnd = std::min(text.find('\n', cuts[k].second), text.size());
        std::size_t m = k + 1;
        for (; m < cuts.size() && cuts[m].first < lineEnd; ++m) {
            lineEnd = std::min(text.find('\n', cuts[m].second), text.size());
        }
        bool blank = true;
        std::size_t at = lineStart;
        for (std::size_t q = k; q <= m; ++q) {
            const std::size_t to = q < m ? cuts[q].first : lineEnd;
            blank = blank && std::all_of(text.begin() + static_cast<std::ptrdiff_t>(at),
                                         text.begin() + static_cast<std::ptrdiff_t>(to), isBlank);
            at = q < m ? cuts[q].second : at;
        }
        if (blank) {
            splices.push_back({lineStart, std::min(lineEnd + 1, text.size()) - lineStart, ""});
        } else {
            for (std::size_t q = k; q < m; ++q) {
                std::size_t start = cuts[q].first;
                const std::size_t end = cuts[q].second;
                if (end == text.size() || text[end] == '\n' || text.compare(end, 2, "\r\n") == 0) {
                    // last on its line: the blanks before it go instead of after
                    const std::size_t floor = q > k ? cuts[q - 1].second : lineStart;
                    while (start > floor && isSpace(text[start - 1])) {
                        --start;
                    }
                }
                splices.push_back({start, cuts[q].second - start, ""});
            }
        }
        k = m;
    }
    if (added.empty()) {
        return splices;
    }
    // The last value kept, or none, and where the added ones go: never inside
    // a removed one.
    const DnsArray::Place* last = nullptr;
    for (std::size_t i = places.size(); i-- > 0;) {
        if (!removed[i]) {
            last = &places[i];
            break;
        }
    }
    const std::size_t anchor = last == nullptr                                 ? 0
                               : last->semicolon != DnsArray::Finding::noValue ? last->semicolon + 1
                                                                               : last->end;
    if (last != nullptr && last->semicolon == DnsArray::Finding::noValue) {
        splices.push_back({last->end, 0, ";"});
    }
    // The closing brace is sought past every value read, removed ones too.
    std::size_t open;
    if (places.empty()) {  // the values go after the opening brace
        const std::size_t brace = text.find('{');
        open = brace == std::string::npos ? 0 : brace + 1;
    } else {
        const DnsArray::Place& final = places.back();
        open = final.semicolon != DnsArray::Finding::noValue ? final.semicolon + 1 : final.end;
    }
    const std::size_t brace = closingBrace(text, open, rules);
    std::string insert;
    if (brace == std::string::npos) {
        if (last == nullptr) {  // no list at all: write one
            insert = text.empty() || text.back() == '\n' ? "{" : " {";
            for (const std::string_view value : added) {
                insert += " " + std::string(value) + ";";
            }
            insert += " }\n";
            splices.push_back({text.size(), 0, insert});
        } else {
            for (const std::string_view value : added) {
                insert += " " + std::string(value) + ";";
            }
            splices.push_back({anchor, 0, insert});
        }
    } else if (text.find('\n', places.empty() ? open : places.front().begin) < brace) {  // over several lines
        const std::size_t braceLine = lineStartOf(text, brace);
        std::string indent;
        if (last != nullptr) {
            const std::size_t valueLine = lineStartOf(text, last->begin);
            for (std::size_t k = valueLine; k < last->begin && (text[k] == ' ' || text[k] == '\t'); ++k) {
                indent += text[k];
            }
        } else {
            for (std::size_t k = braceLine; k < brace && (text[k] == ' ' || text[k] == '\t'); ++k) {
                indent += text[k];
            }
            indent += "    ";
        }
        const bool crlf = braceLine >= 2 && text[braceLine - 2] == '\r';
        // Before the brace's line when nothing kept stands before the brace on
        // it, else on lines of their own after the last value.
        bool braceAlone = true;
        for (std::size_t k = braceLine; k < brace && braceAlone; ++k) {
            braceAlone =
                isBlank(text[k]) || std::any_of(splices.begin(), splices.end(), [k](const Splice& cut) {
                    return cut.at <= k && k < cut.at + cut.length;
                });
        }
        if (braceAlone || last == nullptr) {
            for (const std::string_view value : added) {
                insert += indent + std::string(value) + (crlf ? ";\r\n" : ";\n");
            }
            splices.push_back({braceLine, 0, insert});
        } else {
            for (const std::string_view value : added) {
                insert += (crlf ? "\r\n" : "\n") + indent + std::string(value) + ";";
            }
            splices.push_back({anchor, 0, insert});
        }
    } else if (last != nullptr) {  // one line: after the last value
        for (const std::string_view value : added) {
            insert += " " + std::string(value) + ";";
        }
        splices.push_back({anchor, 0, insert});
    } else {  // an empty one-line list
        insert = brace > 0 && text[brace - 1] == ' ' ? "" : " ";
        for (const std::string_view value : added) {
            insert += std::string(value) + "; ";
        }
        splices.push_back({brace, 0, insert});
    }
    return splices;
}

std::string applied(const std::string& text, std::vector<Splice> splices) {
    std::stable_sort(splices.begin(), splices.end(),
                     [](const Splice& a, const Splice& b) { return a.at < b.at; });
    std::string result;
    result.reserve(text.size() + 64);
    std::size_t from = 0;
    for (const Splice& splice : splices) {
        // An insertion that falls inside a removed stretch goes at its end.
        const std::size_t at = std::max(splice.at, from);
        result.append(text, from, at - from);
        result += splice.insert;
        from = at + splice.length;
    }
    result.append(text, from, std::string::npos);
    return result;
}

// Edits each file in its own layout. Every file is read and checked before
// any is written, so that a refusal in one leaves them all as they were.
int editInPlace(const Options& options) {
    const Plan plan(options);
    const DnsArray::ReadRules rules = options.rules();
    std::vector<std::pair<std::string, std::string>> results;  // file, new content
    for (const std::string& path : options.files) {
        Seen seen(options.ignoreCase);  // each file is a list of its own
        struct stat st;
        if (stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
            fail(path + ": not a regular file, so it cannot be replaced");
        }
        const std::string text = readWhole(path);
        DnsArray values;
        std::vector<DnsArray::Finding> findings;
        std::vector<DnsArray::Place> places;
        DnsArray::Reader reader(rules);
        std::vector<DnsArray::Finding>* const found = options.strict ? &findings : nullptr;
        reader.feed(values, text.data(), text.size(), found, &places);
        reader.finish(values, found, &places);
        if (!findings.empty()) {
            fail(findingLine(path, findings.front()));
        }
        std::vector<bool> removed;
        removed.reserve(places.size());
        for (const std::string& value : values) {
            removed.push_back(!plan.keeps(value) || (options.unique && !seen.first(value)));
        }
        std::vector<std::string_view> added;
        for (const std::string_view value : plan.appended) {
            if (!options.unique || seen.first(value)) {
                added.push_back(value);
            }
        }
        std::string edited = applied(text, editsOf(text, places, removed, added, rules));
        if (edited != text) {
            results.emplace_back(path, std::move(edited));
        }
    }
    for (const auto& result : results) {
        AtomicFile file(result.first);
        writeAll(file.fd(), result.second.data(), result.second.size(), result.first);
        file.commit(options.suffix);
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        const Options options = parseOptions(argc, argv);
        return options.inPlace ? editInPlace(options) : filter(options);
    } catch (const Failure&) {
        return 2;
    } catch (const std::bad_alloc&) {
        try {
            fail("out of memory");
        } catch (const Failure&) {
            return 2;
        }
    }
}
