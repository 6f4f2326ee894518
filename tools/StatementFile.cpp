// SPDX-License-Identifier: MIT
#include "StatementFile.h"

#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <utility>
#include <vector>

#include "../src/Comments.h"
#include "Messages.h"

namespace tool {
namespace {

using dnsarray_internal::commentAt;
using dnsarray_internal::CommentStart;

// Lines and columns of offsets asked in non-decreasing order, each byte
// looked at once: a list of a million values costs one pass, not one a value.
class Lines {
public:
    explicit Lines(std::string_view text) : text_(text) {}

    Where at(std::size_t offset) {
        if (offset < lineStart_) {  // an earlier place (a nested list's, read after its list): again
            scanned_ = lineStart_ = 0;
            line_ = 1;
        }
        const std::size_t to = std::min(offset, text_.size());
        for (; scanned_ < to; ++scanned_) {
            if (text_[scanned_] == '\n') {
                ++line_;
                lineStart_ = scanned_ + 1;
            }
        }
        return {line_, offset - lineStart_ + 1};
    }

private:
    std::string_view text_;
    std::size_t scanned_ = 0;
    std::size_t line_ = 1;
    std::size_t lineStart_ = 0;
};

constexpr std::size_t kSniffed = std::size_t{64} << 10;

// Past white space and comments (as a statement file has them) from `i`.
std::size_t pastBlanks(const std::string& s, std::size_t i, bool& open) {
    open = false;
    while (i < s.size()) {
        const char c = s[i];
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f') {
            ++i;
            continue;
        }
        const CommentStart comment = commentAt(s.data() + i, s.data() + s.size());
        if (comment == CommentStart::kLine) {
            const std::size_t nl = s.find('\n', i);
            if (nl == std::string::npos) {
                open = true;
                return s.size();
            }
            i = nl;
        } else if (comment == CommentStart::kBlock) {
            const std::size_t close = s.find("*/", i + 2);
            if (close == std::string::npos) {
                open = true;
                return s.size();
            }
            i = close + 2;
        } else {
            break;
        }
    }
    return i;
}

// Whether a path is a pattern: a bare word `*` or `**` outside quotes.
bool isPattern(const char* path) {
    bool quoted = false;
    for (const char* p = path; *p != '\0'; ++p) {
        if (*p == '\\' && quoted && p[1] != '\0') {
            ++p;
        } else if (*p == '"') {
            quoted = !quoted;
        } else if (!quoted && *p == '*' && (p == path || std::isspace(static_cast<unsigned char>(p[-1])))) {
            const char* end = p + (p[1] == '*' ? 2 : 1);
            if (*end == '\0' || std::isspace(static_cast<unsigned char>(*end))) {
                return true;
            }
        }
    }
    return false;
}

// A JSON string of `value`, refused when it is not UTF-8.
std::string json(const std::string& name, std::string_view value) {
    if (!isUtf8(value)) {
        fail(name + ": " + shown(value) + " cannot be written as JSON: it is not UTF-8");
    }
    std::string out = "\"";
    for (const char c : value) {
        const unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || c == '\\') {
            out += '\\';
            out += c;
        } else if (u < 0x20) {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        } else {
            out += c;
        }
    }
    return out + "\"";
}

std::string jsonPlace(const std::string& name, const DnsArray::StatementBlock& b) {
    return "\"path\":" + json(name, b.list.path) + ",\"file\":" + json(name, name) +
           ",\"line\":" + std::to_string(b.list.line) + ",\"column\":" + std::to_string(b.list.column);
}

// --paths: the lists of the input (those that --at selects, when given), with
// --blocks its blocks of statements too; a line each, -z a path each ending
// in NUL, or with --json a JSON object a line. Each is written as the read
// passes it, so that a file of a million lists holds none of them.
std::vector<DnsArray::StatementInclude> listBlocks(const Options& options, const std::string& name,
                                                   std::string_view text, Writer& writer) {
    auto write = [&](const DnsArray::StatementBlock& b) {
        if (options.pathsJson) {
            writer.line("{" + jsonPlace(name, b) + ",\"kind\":\"" + (b.statements ? "statements" : "list") +
                        "\",\"elements\":" + std::to_string(b.elements) + "}\n");
        } else if (options.nul) {
            writer.line(b.list.path + '\0');
        } else {
            writer.line(located(name, {b.list.line, b.list.column}) + ": " + b.list.path +
                        (b.statements ? " (block of statements)\n" : "\n"));
        }
        return true;
    };
    using Write = decltype(write);
    struct Call {
        static bool on(void* context, const DnsArray::StatementBlock& b) {
            return (*static_cast<Write*>(context))(b);
        }
    };
    DnsArray::Selection s = DnsArray::visitBlocks(
        text.data(), text.size(), options.at, options.at != nullptr ? std::strlen(options.at) : 0,
        options.blocks, &Call::on, &write, DnsArray::StatementRules());
    if (s.outcome != DnsArray::Selection::selected) {
        failInput(name + ": " + s.message);
    }
    // A path read past a finding (a brace never closed, a ';' missing) may
    // not be what the file means: each is said, and the status tells.
    for (const DnsArray::Finding& finding : s.findings) {
        writer.doubt(findingLine(name, finding) + "; the paths listed may not be what the file means");
    }
    return std::move(s.includes);
}

// A file as the system knows it, whatever its name.
struct FileId {
    dev_t device;
    ino_t inode;
    bool operator==(const FileId& o) const { return device == o.device && inode == o.inode; }
};

// The folder that holds `path` ("." for a bare name), as realpath gives it.
std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    char real[PATH_MAX];
    return realpath(folder.c_str(), real) != nullptr ? std::string(real) : folder;
}

// --paths follows the include statements of a file, depth first, each
// included file's lists under its own name (paths as --at takes them for
// that file). Every relative name resolves against one root, as a name
// server resolves them against its one working folder: --root, by default
// the folder of the file named. A file outside the root is not followed,
// and a note says so; a file missing, or one that leads back to a file on
// the way to it, is an error. A file reached twice is listed once. An
// explicit stack: a long chain costs no call stack.
void followIncludes(const Options& options, const Source& source,
                    std::vector<DnsArray::StatementInclude> first, Writer& writer) {
    struct Visit {
        std::string path;  // as opened
        std::string name;  // as shown
        std::vector<DnsArray::StatementInclude> includes;
        std::size_t next;
        std::vector<FileId> chain;  // the files on the way here, this one last
    };
    const bool standard = source.text != nullptr || source.path == "-";
    const std::string root = options.root != nullptr ? folderOf(std::string(options.root) + "/.")
                             : standard              ? folderOf("./.")
                                                     : folderOf(source.path);
    struct stat st;
    std::vector<FileId> chain;
    if (!standard && stat(source.path.c_str(), &st) == 0) {
        chain.push_back({st.st_dev, st.st_ino});
    }
    std::vector<FileId> listed = chain;
    std::vector<Visit> stack;
    stack.push_back(Visit{standard ? std::string() : source.path, source.name(), std::move(first), 0, chain});
    bool failed = false;
    while (!stack.empty()) {
        Visit& top = stack.back();
        if (top.next == top.includes.size()) {
            stack.pop_back();
            continue;
        }
        const DnsArray::StatementInclude include = top.includes[top.next++];
        const std::string where =
            located(top.name, {include.line, include.column}) + ": include " + shown(include.file);
        const std::string target = !include.file.empty() && include.file[0] == '/' ? include.file
                                   : root == "/"                                   ? "/" + include.file
                                                 : root + "/" + include.file;
        char real[PATH_MAX];
        if (realpath(target.c_str(), real) == nullptr || stat(real, &st) != 0) {
            note(where + ": " + std::strerror(errno) + " (resolved as " + named(target) + ")");
            failed = true;
            continue;
        }
        const std::string resolved = real;
        if (resolved.compare(0, root.size(), root) != 0 ||
            (resolved.size() > root.size() && root != "/" && resolved[root.size()] != '/')) {
            note(where + ": " + named(resolved) + " is outside " + named(root) +
                 ", not followed; name a folder that holds it with --root");
            continue;
        }
        const FileId id{st.st_dev, st.st_ino};
        if (std::find(top.chain.begin(), top.chain.end(), id) != top.chain.end()) {
            note(where + ": " + named(resolved) + " leads back to a file that includes it: a cycle");
            failed = true;
            continue;
        }
        if (std::find(listed.begin(), listed.end(), id) != listed.end()) {
            continue;  // listed already, by another include
        }
        listed.push_back(id);
        const std::string name = named(target);
        const WholeInput input(Source{nullptr, target});
        std::vector<DnsArray::StatementInclude> more = listBlocks(options, name, input.text(), writer);
        std::vector<FileId> next = top.chain;
        next.push_back(id);
        stack.push_back(Visit{target, name, std::move(more), 0, std::move(next)});
    }
    if (failed) {
        writer.flush();  // the lists listed stand; each failure was said above
        throw InputFailure();
    }
}

// A read mode over every list that a pattern selects, in one read: --list
// gives each value after its list's path and a tab (-z: the path and the
// value each ending in NUL), --json an object a list with its values; the
// other modes take every value of every list as one list. Each list is
// written as the read passes it, its values views of the text.
bool readPattern(const Options& options, const std::string& name, std::string_view text,
                 const DnsArray::StatementRules& rules, Writer& writer) {
    static std::size_t jsonLists = 0;  // across the inputs: one JSON array
    Lines lines(text);
    std::string object;
    bool more = true;
    auto visit = [&](const DnsArray::ListView& l) {
        const std::string& path = l.block.list.path;
        if (options.output == Output::list) {
            for (std::size_t i = 0; i != l.size; ++i) {
                object.assign(path).append(1, options.nul ? '\0' : '\t');
                object.append(l.values[i].data, l.values[i].size).append(1, options.nul ? '\0' : '\n');
                writer.line(object);
            }
        } else if (options.output == Output::json) {
            object = (jsonLists++ != 0 ? "," : "") + std::string(options.pretty ? "\n  " : "") + "{" +
                     jsonPlace(name, l.block) + ",\"values\":[";
            for (std::size_t i = 0; i != l.size; ++i) {
                object +=
                    (i != 0 ? "," : "") + json(name, std::string_view(l.values[i].data, l.values[i].size));
            }
            writer.line(object + "]}");
        } else if (writer.countsAlone()) {
            writer.addCount(l.size);
        } else {
            for (std::size_t i = 0; i != l.size; ++i) {
                const std::size_t offset = l.places[i].begin;
                writer.take(std::string_view(l.values[i].data, l.values[i].size),
                            [&] { return located(name, lines.at(offset)); });
                if (writer.done()) {
                    more = false;
                    return false;
                }
            }
        }
        return true;
    };
    using Visit = decltype(visit);
    struct Call {
        static bool on(void* context, const DnsArray::ListView& l) {
            return (*static_cast<Visit*>(context))(l);
        }
    };
    const bool paths = options.output == Output::list || options.output == Output::json;
    const DnsArray::Selection s = DnsArray::visitLists(
        text.data(), text.size(), options.at, std::strlen(options.at), &Call::on, &visit, rules, paths);
    for (const DnsArray::Finding& finding : s.findings) {
        if (options.output == Output::check) {
            writer.finding(name, finding);
        } else if (options.strict) {
            fail(findingLine(name, finding));
        }
    }
    if (s.outcome != DnsArray::Selection::selected) {
        failInput(name + ": " + s.message);
    }
    return more;
}

}  // namespace

const char* unwritableInList(std::string_view value) {
    if (value.empty()) {
        return "it is empty";
    }
    DnsArray back;
    const std::string list = "x { " + std::string(value) + "; };";
    const DnsArray::ListLookup found = back.readList(list, "x");
    if (found.outcome != DnsArray::ListLookup::found || back.size() != 1 || back.front() != value) {
        return "it would not read back as itself from a list of a statement file";
    }
    return nullptr;
}

StatementSniffer::StatementSniffer(const Options& options, std::string name)
    : options_(options), name_(std::move(name)), state_(State::list) {
    if (options.at == nullptr && !options.fromList && options.output != Output::paths) {
        state_ = State::deciding;
    }
}

void StatementSniffer::decide(bool complete) {
    const std::string& s = held_;
    bool open = false;
    std::size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    i = pastBlanks(s, i, open);
    const std::size_t first = i;
    bool statements = false;
    bool settled = false;
    if (i < s.size() && s[i] != '{' && s[i] != '}' && s[i] != ';') {
        // Words up to the first brace or ';' tell.
        const bool include = s.compare(i, 7, "include") == 0 &&
                             (i + 7 == s.size() || s[i + 7] == ' ' || s[i + 7] == '\t' || s[i + 7] == '"');
        while (i < s.size() && !settled) {
            i = pastBlanks(s, i, open);
            if (i >= s.size()) {
                break;
            }
            const char c = s[i];
            if (c == '{' || c == ';' || c == '}') {
                statements = c == '{' || (c == ';' && include);
                settled = true;
            } else if (c == '"') {
                const std::size_t q = s.find('"', i + 1);
                i = q == std::string::npos ? s.size() : q + 1;
            } else {
                while (i < s.size() &&
                       std::string_view(" \t\n\r\v\f{};\"#").find(s[i]) == std::string_view::npos &&
                       commentAt(s.data() + i, s.data() + s.size()) == CommentStart::kNone) {
                    ++i;
                }
            }
        }
    } else if (i < s.size()) {
        settled = true;  // a '{' (or a stray brace or ';') first: a bare list
    }
    if (!settled && !complete && s.size() < kSniffed) {
        return;  // not yet told
    }
    if (!statements) {
        state_ = State::list;
        return;
    }
    if (options_.output == Output::check) {
        state_ = State::statements;
        return;
    }
    fail(located(name_, Lines(s).at(first)) +
         ": this text reads as a statement file, not one list: name a list of it with --at PATH (see "
         "--paths); nothing read");
}

bool checkStatementFile(const std::string& name, std::string_view text, Writer& writer) {
    const DnsArray::StatementCheck check =
        DnsArray::checkStatements(text.data(), text.size(), DnsArray::StatementRules());
    for (std::size_t i = 0; i < check.findings.size(); ++i) {
        const DnsArray::Finding& f = check.findings[i];
        writer.checked(located(name, {f.line, f.column}) + ": " + check.messages[i] + "\n");
    }
    return true;
}

bool readStatementFile(const Options& options, const Source& source, Writer& writer) {
    const std::string name = source.name();
    const WholeInput input(source);
    const std::string_view text = input.text();
    if (options.output == Output::paths) {
        std::vector<DnsArray::StatementInclude> includes = listBlocks(options, name, text, writer);
        if (!options.noIncludes && !includes.empty()) {
            followIncludes(options, source, std::move(includes), writer);
        }
        return true;
    }
    DnsArray::StatementRules rules;
    if (options.strict && options.output != Output::check) {
        rules.maxFindings = 1;  // the first is refused: keep no more of a hostile text's
    }
    if (isPattern(options.at)) {
        return readPattern(options, name, text, rules, writer);
    }
    DnsArray values;
    const DnsArray::ListLookup at =
        values.readList(text.data(), text.size(), options.at, std::strlen(options.at), rules);
    if (options.output == Output::check) {
        checkStatementFile(name, text, writer);  // the same findings, each saying what to fix
    } else if (options.strict && !at.findings.empty()) {
        fail(findingLine(name, at.findings.front()));
    }
    if (at.outcome != DnsArray::ListLookup::found) {
        failInput(name + ": " + at.message);
    }
    std::size_t i = 0;
    Lines lines(text);
    for (const std::string& value : values) {
        const std::size_t offset = at.places[i++].begin;
        writer.take(value, [&] { return located(name, lines.at(offset)); });
        if (writer.done()) {
            return false;
        }
    }
    return true;
}

}  // namespace tool
