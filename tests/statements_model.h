// SPDX-License-Identifier: MIT
// A plain model of statement files, the one oracle of the statement reader's
// tests and fuzz target: a tokenizer written for clarity, a recursive parser
// into a tree, and a walk of that tree for the lists, their words, values and
// places. It recurses on the nesting depth, so it serves texts of modest
// depth only (`depth` says how deep a text goes).
#ifndef DNSARRAY_TESTS_STATEMENTS_MODEL_H
#define DNSARRAY_TESTS_STATEMENTS_MODEL_H

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace statements_model {

constexpr std::size_t npos = static_cast<std::size_t>(-1);

struct Token {
    enum Kind { word, open, close, semicolon } kind;
    std::size_t begin;
    std::size_t end;
    bool closed = true;  // a quoted word's closing quote is there
};

inline bool space(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

inline bool startsComment(const std::string& s, std::size_t i) {
    return s[i] == '#' || (s[i] == '/' && i + 1 < s.size() && (s[i + 1] == '/' || s[i + 1] == '*'));
}

inline std::vector<Token> tokens(const std::string& s) {
    std::vector<Token> out;
    std::size_t i = s.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
    while (i < s.size()) {
        const char c = s[i];
        if (space(c)) {
            ++i;
        } else if (c == '#' || s.compare(i, 2, "//") == 0) {
            while (i < s.size() && s[i] != '\n') {
                ++i;
            }
        } else if (s.compare(i, 2, "/*") == 0) {
            const std::size_t close = s.find("*/", i + 2);
            i = close == std::string::npos ? s.size() : close + 2;
        } else if (c == '{' || c == '}' || c == ';') {
            out.push_back({c == '{'   ? Token::open
                           : c == '}' ? Token::close
                                      : Token::semicolon,
                           i, i + 1, true});
            ++i;
        } else if (c == '"') {
            std::size_t j = i + 1;
            while (j < s.size() && s[j] != '"') {
                j += s[j] == '\\' ? 2 : 1;
            }
            const std::size_t end = j < s.size() ? j + 1 : s.size();
            out.push_back({Token::word, i, end, j < s.size()});
            i = end;
        } else {
            std::size_t j = i;
            while (j < s.size() && !space(s[j]) && s[j] != '{' && s[j] != '}' && s[j] != ';' && s[j] != '"' &&
                   !startsComment(s, j)) {
                ++j;
            }
            out.push_back({Token::word, i, j, true});
            i = j;
        }
    }
    return out;
}

// What a word holds: a quoted word without its quotes, each backslash escape resolved.
inline std::string unquoted(const std::string& s, const Token& w) {
    if (s[w.begin] != '"') {
        return s.substr(w.begin, w.end - w.begin);
    }
    std::string out;
    const std::size_t end = w.closed ? w.end - 1 : w.end;
    for (std::size_t i = w.begin + 1; i < end; ++i) {
        if (s[i] == '\\' && i + 1 < end) {
            ++i;
        }
        out += s[i];
    }
    return out;
}

struct Block;

struct Entry {
    std::vector<Token> words;
    std::unique_ptr<Block> block;  // null: no block of its own
    std::size_t semicolon = npos;
};

struct Block {
    std::size_t open = npos;
    std::size_t close = npos;
    std::vector<Entry> entries;
};

// Parses entries from tokens[at] up to the '}' that closes `into` (or the end);
// a '}' with none open is skipped at the top. Anonymous blocks are skipped.
inline void parse(const std::vector<Token>& t, std::size_t& at, Block& into, bool top) {
    std::vector<Token> words;
    bool afterBlock = false;
    auto endEntry = [&](std::size_t semicolon) {
        if (!words.empty()) {
            into.entries.push_back(Entry{words, nullptr, semicolon});
            words.clear();
        }
    };
    while (at < t.size()) {
        const Token& tok = t[at++];
        if (tok.kind == Token::word) {
            afterBlock = false;
            words.push_back(tok);
        } else if (tok.kind == Token::semicolon) {
            if (!afterBlock) {
                endEntry(tok.begin);
            }
            afterBlock = false;
        } else if (tok.kind == Token::open) {
            auto block = std::make_unique<Block>();
            block->open = tok.begin;
            parse(t, at, *block, false);
            if (!words.empty()) {
                into.entries.push_back(Entry{words, std::move(block), npos});
                words.clear();
            }
            afterBlock = true;
        } else {
            endEntry(npos);
            afterBlock = false;
            if (!top) {
                into.close = tok.begin;
                return;
            }
        }
    }
    endEntry(npos);
}

struct List {
    std::vector<std::string> path;  // every statement's words down to it, unquoted
    std::size_t first;              // its statement's first word
    std::size_t open;
    std::size_t close;
    std::vector<std::string> values;
    std::vector<std::size_t> begins, ends, semicolons;
};

inline bool isList(const Block& b) {
    for (const Entry& e : b.entries) {
        if (e.block) {
            return false;
        }
    }
    return true;
}

inline void walk(const std::string& s, const Block& b, std::vector<std::string>& path,
                 std::vector<List>& out) {
    for (const Entry& e : b.entries) {
        if (!e.block) {
            continue;
        }
        const std::size_t depth = path.size();
        for (const Token& w : e.words) {
            path.push_back(unquoted(s, w));
        }
        if (isList(*e.block)) {
            List list{path, e.words.front().begin, e.block->open, e.block->close, {}, {}, {}, {}};
            for (const Entry& element : e.block->entries) {
                std::string value;
                for (const Token& w : element.words) {
                    value += (value.empty() ? "" : " ") + s.substr(w.begin, w.end - w.begin);
                }
                list.values.push_back(value);
                list.begins.push_back(element.words.front().begin);
                list.ends.push_back(element.words.back().end);
                list.semicolons.push_back(element.semicolon);
            }
            out.push_back(list);
        } else {
            walk(s, *e.block, path, out);
        }
        path.resize(depth);
    }
}

// The deepest nesting of braces, so that a caller keeps the recursion modest.
inline std::size_t depth(const std::string& s) {
    std::size_t deepest = 0, open = 0;
    for (const Token& t : tokens(s)) {
        if (t.kind == Token::open) {
            deepest = ++open > deepest ? open : deepest;
        } else if (t.kind == Token::close && open > 0) {
            --open;
        }
    }
    return deepest;
}

inline std::vector<List> lists(const std::string& s) {
    const std::vector<Token> t = tokens(s);
    Block top;
    std::size_t at = 0;
    parse(t, at, top, true);
    std::vector<List> out;
    std::vector<std::string> path;
    walk(s, top, path, out);
    return out;
}

// A path's words and its `#N` (0 when none), read back as a person would.
inline std::vector<std::string> pathWords(const std::string& path, std::size_t& index) {
    std::vector<std::string> words;
    index = 0;
    std::size_t i = 0;
    while (i < path.size()) {
        if (space(path[i])) {
            ++i;
        } else if (path[i] == '"') {
            std::string word;
            for (++i; i < path.size() && path[i] != '"'; ++i) {
                if (path[i] == '\\') {
                    ++i;
                }
                word += path[i];
            }
            ++i;
            words.push_back(word);
        } else {
            const std::size_t start = i;
            while (i < path.size() && !space(path[i]) && path[i] != '"') {
                ++i;
            }
            if (path[start] == '#') {
                index = std::stoul(path.substr(start + 1, i - start - 1));
            } else {
                words.push_back(path.substr(start, i - start));
            }
        }
    }
    return words;
}

}  // namespace statements_model

#endif
