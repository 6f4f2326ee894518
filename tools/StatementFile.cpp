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
#include "FileLibrary.h"
#include "IncludeTree.h"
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

// Appends a JSON string of `value` to `out`, refused when it is not UTF-8:
// the runs that need no escape appended whole.
void appendJson(std::string& out, const std::string& name, std::string_view value) {
    if (!isUtf8(value)) {
        fail(name + ": " + shown(value) + " cannot be written as JSON: it is not UTF-8");
    }
    out += '"';
    std::size_t from = 0;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const char c = value[i];
        const unsigned char u = static_cast<unsigned char>(c);
        if (u >= 0x20 && c != '"' && c != '\\') {
            continue;
        }
        out.append(value.data() + from, i - from);
        from = i + 1;
        if (u >= 0x20) {
            out += '\\';
            out += c;
        } else {
            static const char kHex[] = "0123456789abcdef";
            out += "\\u00";
            out += kHex[u >> 4];
            out += kHex[u & 15];
        }
    }
    out.append(value.data() + from, value.size() - from);
    out += '"';
}

// Writes `n` in decimal from `at` (at most 20 bytes), giving the end.
char* decimal(char* at, std::size_t n) {
    char digits[20];
    std::size_t k = 0;
    do {
        digits[k++] = static_cast<char>('0' + n % 10);
        n /= 10;
    } while (n != 0 && k < sizeof digits);
    while (k != 0) {
        *at++ = digits[--k];
    }
    return at;
}

void appendNumber(std::string& out, std::size_t n) {
    char digits[20];
    out.append(digits, static_cast<std::size_t>(decimal(digits, n) - digits));
}

// Appends a block's "path", "file", "line" and "column" members: once a list
// or block, so built in place.
void appendJsonPlace(std::string& out, const std::string& name, const DnsArray::StatementBlock& b,
                     const std::string& path) {
    out += "\"path\":";
    appendJson(out, name, path);
    out += ",\"file\":";
    appendJson(out, name, name);
    out += ",\"line\":";
    appendNumber(out, b.list.line);
    out += ",\"column\":";
    appendNumber(out, b.list.column);
}

// Where a file stands in the configuration: the path of the block its
// include stands in, before each of its own paths; and, when a path of the
// whole is more than one inside it, the lists already given, so that none
// is given twice.
struct Standing {
    const std::string& within;
    std::vector<std::pair<std::size_t, std::size_t>>* seen;  // null: one path, nothing to repeat

    // The path in the whole of the path `own` of the file, in `scratch` when it differs.
    const std::string& path(const std::string& own, std::string& scratch) const {
        if (within.empty()) {
            return own;
        }
        return scratch.assign(within).append(1, ' ').append(own);
    }
    bool again(const DnsArray::StatementBlock& b) const {
        if (seen == nullptr) {
            return false;
        }
        const std::pair<std::size_t, std::size_t> at(b.list.line, b.list.column);
        if (std::find(seen->begin(), seen->end(), at) != seen->end()) {
            return true;
        }
        seen->push_back(at);
        return false;
    }
};

// --paths: the lists of the input (those that --at selects, when given), with
// --blocks its blocks of statements too; a line each, -z a path each ending
// in NUL, or with --json a JSON object a line. Each is written as the read
// passes it, so that a file of a million lists holds none of them.
void listBlocks(const Options& options, const char* at, const Standing& standing, const std::string& name,
                std::string_view text, Writer& writer) {
    std::string line;  // one line's bytes, kept from one block to the next
    std::string scratch;
    auto write = [&](const DnsArray::StatementBlock& b) {
        if (standing.again(b)) {
            return true;
        }
        const std::string& path = standing.path(b.list.path, scratch);
        if (options.pathsJson) {
            line.assign(1, '{');
            appendJsonPlace(line, name, b, path);
            line.append(b.statements ? ",\"kind\":\"statements\",\"elements\":"
                                     : ",\"kind\":\"list\",\"elements\":");
            appendNumber(line, b.elements);
            line.append("}\n");
            writer.line(line);
        } else if (options.nul) {
            line.assign(path).append(1, '\0');
            writer.line(line);
        } else {
            // As located() writes a place: FILE:LINE:COL.
            char place[44];  // ":LINE:COL: ", appended at once
            char* at = place;
            *at++ = ':';
            at = decimal(at, b.list.line);
            *at++ = ':';
            at = decimal(at, b.list.column);
            *at++ = ':';
            *at++ = ' ';
            line.assign(name).append(place, static_cast<std::size_t>(at - place)).append(path);
            line.append(b.statements ? " (block of statements)\n" : "\n");
            writer.line(line);
        }
        return true;
    };
    using Write = decltype(write);
    struct Call {
        static bool on(void* context, const DnsArray::StatementBlock& b) {
            return (*static_cast<Write*>(context))(b);
        }
    };
    DnsArray::Selection s =
        DnsArray::visitBlocks(text.data(), text.size(), at, at != nullptr ? std::strlen(at) : 0,
                              options.blocks, &Call::on, &write, DnsArray::StatementRules());
    if (s.outcome != DnsArray::Selection::selected) {
        failInput(name + ": " + s.message);
    }
    // A path read past a finding (a brace never closed, a ';' missing) may
    // not be what the file means: each is said, and the status tells.
    for (const DnsArray::Finding& finding : s.findings) {
        writer.doubt(findingLine(name, finding) + "; the paths listed may not be what the file means");
    }
}

// Says each include of the tree not followed (with `errors`, those that
// are errors too); gives whether one is an error (a file missing, a cycle).
bool sayProblems(const IncludedFiles& tree, bool errors) {
    bool failed = false;
    for (std::size_t i = 0; i < tree.problems(); ++i) {
        const dnsarray_include_problem& p = tree.problem(i);
        if (p.error == 0) {
            note(std::string(p.message) + "; name a folder that holds it with --root");
        } else {
            if (errors) {
                note(p.message);
            }
            failed = true;
        }
    }
    return failed;
}

// The tree of one input, as --root and --no-includes say to follow it.
struct InputTree {
    // `path` null: TEXT or standard input, whose includes resolve in the
    // working folder.
    InputTree(const Options& options, const char* path, std::string inputName, std::string_view text)
        : name(std::move(inputName)),
          tree(path, text.data() != nullptr ? text.data() : "", text.size(), options.root,
               !options.noIncludes),
          failed(sayProblems(tree, true)) {
        // A value or a count from part of the configuration would pass for
        // the whole: only --paths and --check say what they found.
        if (failed && options.output != Output::paths && options.output != Output::check) {
            throw InputFailure();
        }
    }

    // How messages name file `i`: the first as the command names its input.
    std::string nameOf(std::size_t i) const { return i == 0 ? name : std::string(tree.file(i).name); }
    // After reading what was found: a problem of the tree fails the input.
    void finish(Writer& writer) const {
        if (failed) {
            writer.flush();  // what was found stands; each failure was said above
            throw InputFailure();
        }
    }

    const std::string name;
    const IncludedFiles tree;
    const bool failed;
};

// A finding of a file read under --at: what the read found beside it may not
// be what the file means (a brace never closed moves every list after it), so
// it is said and the status is 1, as under --paths.
void doubt(Writer& writer, const std::string& name, const DnsArray::Finding& finding) {
    writer.doubt(findingLine(name, finding) + "; the values read may not be what the file means");
}

// A list read that holds an include: the file included holds elements of
// it that are not read as its own, so the values read are not the list the
// server reads. Said, and the status tells.
void sayIncludedIn(Writer& writer, const IncludedFiles& tree, std::size_t file, const std::string& name,
                   const DnsArray::StatementList& list) {
    const std::size_t included = tree.includedInList(file, list.path);
    if (included != static_cast<std::size_t>(-1)) {
        writer.doubt(located(name, {list.line, list.column}) + ": the list `" + list.path + "` includes " +
                     tree.file(included).name +
                     ", whose elements are not read as its own: the values read are not the whole list");
    }
}

// A read mode over every list that a pattern selects, in one read: --list
// gives each value after its list's path and a tab (-z: the path and the
// value each ending in NUL), --json an object a list with its values; the
// other modes take every value of every list as one list. Each list is
// written as the read passes it, its values views of the text.
bool readPattern(const Options& options, const char* at, const Standing& standing, const IncludedFiles& tree,
                 std::size_t file, const std::string& name, std::string_view text,
                 const DnsArray::StatementRules& rules, Writer& writer, std::size_t& selected) {
    static std::size_t jsonLists = 0;  // across the inputs: one JSON array
    Lines lines(text);
    std::string object;
    std::string scratch;
    bool more = true;
    auto visit = [&](const DnsArray::ListView& l) {
        if (standing.again(l.block)) {
            return true;
        }
        ++selected;
        const std::string& path = standing.path(l.block.list.path, scratch);
        if (tree.size() > 1) {
            sayIncludedIn(writer, tree, file, name, l.block.list);
        }
        if (options.output == Output::list) {
            for (std::size_t i = 0; i != l.size; ++i) {
                object.assign(path).append(1, options.nul ? '\0' : '\t');
                object.append(l.values[i].data, l.values[i].size).append(1, options.nul ? '\0' : '\n');
                writer.line(object);
            }
        } else if (options.output == Output::json) {
            object.assign(jsonLists++ != 0 ? "," : "").append(options.pretty ? "\n  " : "").append(1, '{');
            appendJsonPlace(object, name, l.block, path);
            object += ",\"values\":[";
            for (std::size_t i = 0; i != l.size; ++i) {
                if (i != 0) {
                    object += ',';
                }
                appendJson(object, name, std::string_view(l.values[i].data, l.values[i].size));
            }
            object += "]}";
            writer.line(object);
            writer.addCount(1);  // an object written: --pretty closes the array on a line of its own
        } else if (writer.countsAlone()) {
            writer.addCount(l.size);
        } else {
            // --contains reads on once it has found every value: a finding
            // later in the file (a brace never closed) may undo the answer.
            for (std::size_t i = 0; i != l.size && more; ++i) {
                const std::size_t offset = l.places[i].begin;
                writer.take(std::string_view(l.values[i].data, l.values[i].size),
                            [&] { return located(name, lines.at(offset)); });
                more = !writer.done();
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
    const DnsArray::Selection s =
        DnsArray::visitLists(text.data(), text.size(), at, std::strlen(at), &Call::on, &visit, rules, paths);
    for (const DnsArray::Finding& finding : s.findings) {
        if (options.output == Output::check) {
            writer.finding(name, finding);
        } else if (options.strict) {
            fail(findingLine(name, finding));
        } else {
            doubt(writer, name, finding);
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

namespace {

void checkOne(const std::string& name, std::string_view text, Writer& writer) {
    const DnsArray::StatementCheck check =
        DnsArray::checkStatements(text.data(), text.size(), DnsArray::StatementRules());
    for (std::size_t i = 0; i < check.findings.size(); ++i) {
        const DnsArray::Finding& f = check.findings[i];
        writer.checked(located(name, {f.line, f.column}) + ": " + check.messages[i] + "\n");
    }
}

void checkTree(const InputTree& in, Writer& writer) {
    for (std::size_t i = 0; i < in.tree.size(); ++i) {
        checkOne(in.nameOf(i), in.tree.text(i), writer);
    }
}

}  // namespace

void sayIncludeNotes(const IncludedFiles& tree) { sayProblems(tree, false); }

const char* pathOf(const Source& source) {
    return source.text != nullptr || source.path == "-" ? nullptr : source.path.c_str();
}

bool checkStatementFile(const Options& options, const char* path, const std::string& name,
                        std::string_view text, Writer& writer) {
    const InputTree in(options, path, name, text);
    checkTree(in, writer);
    in.finish(writer);
    return true;
}

bool readStatementFile(const Options& options, const Source& source, Writer& writer) {
    const WholeInput input(source);
    const InputTree in(options, pathOf(source), source.name(), input.text());
    if (options.output == Output::paths) {
        for (std::size_t i = 0; i < in.tree.size(); ++i) {
            const dnsarray_included_file& file = in.tree.file(i);
            for (std::size_t k = 0; k < file.standing_count; ++k) {
                const std::string within = file.standings[k];
                if (options.at == nullptr || i == 0) {
                    listBlocks(options, options.at, Standing{within, nullptr}, in.nameOf(i), in.tree.text(i),
                               writer);
                    continue;
                }
                const std::vector<std::string> local = in.tree.localPaths(options.at, i, k);
                std::vector<std::pair<std::size_t, std::size_t>> seen;
                for (const std::string& at : local) {
                    listBlocks(options, at.c_str(), Standing{within, local.size() > 1 ? &seen : nullptr},
                               in.nameOf(i), in.tree.text(i), writer);
                }
            }
        }
        in.finish(writer);
        return true;
    }
    DnsArray::StatementRules rules;
    if (options.strict && options.output != Output::check) {
        rules.maxFindings = 1;  // the first is refused: keep no more of a hostile text's
    }
    const std::vector<std::size_t> holders = in.tree.holding(options.at);
    if (isPattern(options.at)) {
        std::size_t selected = 0;
        for (const std::size_t i : holders) {
            const dnsarray_included_file& file = in.tree.file(i);
            for (std::size_t k = 0; k < file.standing_count; ++k) {
                const std::string within = file.standings[k];
                const std::vector<std::string> local =
                    i == 0 ? std::vector<std::string>{options.at} : in.tree.localPaths(options.at, i, k);
                std::vector<std::pair<std::size_t, std::size_t>> seen;
                for (const std::string& at : local) {
                    if (!readPattern(options, at.c_str(),
                                     Standing{within, local.size() > 1 ? &seen : nullptr}, in.tree, i,
                                     in.nameOf(i), in.tree.text(i), rules, writer, selected)) {
                        return false;
                    }
                }
            }
        }
        if (selected == 0 && options.output != Output::check) {
            // Nothing printed would pass for lists that are empty: say so,
            // and the status tells, as grep's does.
            writer.doubt(in.name + ": the pattern `" + options.at + "` selects no list");
        }
        in.finish(writer);
        return true;
    }
    const std::size_t holder = holders.front();
    const std::string name = in.nameOf(holder);
    const std::string_view text = in.tree.text(holder);
    // The path as the holder reads it alone; the whole path where it selects
    // nothing there, for the usual message.
    const std::vector<std::string> local = in.tree.localPaths(options.at, holder);
    const std::string atHere = local.empty() ? std::string(options.at) : local.front();
    const char* const here = atHere.c_str();
    if (!options.strict && (options.output == Output::count || options.output == Output::contains)) {
        // Modes that refuse no value, so that nothing need be said before
        // the values are taken: as views of the list found, never strings
        // of their own. (A refusal must come after the file's findings.)
        Lines lines(text);
        bool more = true;
        auto visit = [&](const DnsArray::ListView& l) {
            if (writer.countsAlone()) {
                writer.addCount(l.size);
                return true;
            }
            for (std::size_t i = 0; i != l.size && more; ++i) {
                const std::size_t offset = l.places[i].begin;
                writer.take(std::string_view(l.values[i].data, l.values[i].size),
                            [&] { return located(name, lines.at(offset)); });
                more = !writer.done();
            }
            return true;  // read on for the findings, as for a pattern
        };
        using Visit = decltype(visit);
        struct Call {
            static bool on(void* context, const DnsArray::ListView& l) {
                return (*static_cast<Visit*>(context))(l);
            }
        };
        const DnsArray::ListLookup at =
            DnsArray::visitList(text.data(), text.size(), here, std::strlen(here), &Call::on, &visit, rules);
        for (const DnsArray::Finding& finding : at.findings) {
            doubt(writer, name, finding);
        }
        if (at.outcome != DnsArray::ListLookup::found) {
            failInput(name + ": " + at.message);
        }
        sayIncludedIn(writer, in.tree, holder, name, at.list);
        if (!more) {
            return false;
        }
        in.finish(writer);
        return true;
    }
    DnsArray values;
    const DnsArray::ListLookup at = values.readList(text.data(), text.size(), here, std::strlen(here), rules);
    if (options.output == Output::check) {
        checkTree(in, writer);  // the same findings, each saying what to fix
    } else if (options.strict && !at.findings.empty()) {
        fail(findingLine(name, at.findings.front()));
    } else {
        for (const DnsArray::Finding& finding : at.findings) {
            doubt(writer, name, finding);
        }
    }
    if (at.outcome != DnsArray::ListLookup::found) {
        failInput(name + ": " + at.message);
    }
    sayIncludedIn(writer, in.tree, holder, name, at.list);
    std::size_t i = 0;
    Lines lines(text);
    for (const std::string& value : values) {
        const std::size_t offset = at.places[i++].begin;
        writer.take(value, [&] { return located(name, lines.at(offset)); });
        if (writer.done()) {
            return false;
        }
    }
    in.finish(writer);
    return true;
}

}  // namespace tool
