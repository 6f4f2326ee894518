// SPDX-License-Identifier: MIT
// A plain model of statement files, the one oracle of the statement reader's
// tests and fuzz target: a tokenizer written for clarity, a recursive parser
// into a tree (nested lists, words after a block, blocks of statements by
// keyword), and a walk of that tree for the lists, their words, values and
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

// An entry of a block: an element, or a statement with blocks of its own
// (several when words go on after a block: `allow { ... } keys { ... };`).
struct Entry {
    std::vector<Token> words;
    std::vector<std::unique_ptr<Block>> blocks;
    std::vector<std::size_t> wordsBefore;  // for each block, how many words stand before it
    bool nested = false;                   // a nested list, `{ ... }` or `!{ ... }`
    std::size_t semicolon = npos;
};

struct Block {
    std::size_t open = npos;
    std::size_t close = npos;
    bool keyword = false;  // its statement's keyword opens blocks of statements
    std::vector<Entry> entries;
};

inline bool isWord(const std::string& s, const Token& w, const char* word) {
    return s.compare(w.begin, w.end - w.begin, word) == 0;
}

inline bool isKeyword(const std::string& s, const Token& w) {
    for (const char* k : {"options", "zone", "view", "key", "logging", "channel", "server", "controls",
                          "statistics-channels", "dnssec-policy", "tls", "http", "trust-anchors",
                          "managed-keys", "trusted-keys", "plugin", "dyndb", "lwres"}) {
        if (unquoted(s, w) == k) {
            return true;
        }
    }
    return false;
}

inline std::size_t columnOf(const std::string& s, std::size_t at) {
    const std::size_t nl = at == 0 ? std::string::npos : s.rfind('\n', at - 1);
    return nl == std::string::npos ? at : at - nl - 1;
}

inline bool sameLine(const std::string& s, std::size_t a, std::size_t b) { return s.find('\n', a) >= b; }

// Parses entries from tokens[at] up to the '}' that closes `into` (or the end);
// a '}' with none open is skipped at the top. An anonymous block at the top
// or in a block of statements by keyword is skipped.
inline void parse(const std::string& s, const std::vector<Token>& t, std::size_t& at, Block& into, bool top) {
    std::vector<Token> words;
    enum { none, worded, skipped, nested } after = none;
    std::size_t closedAt = 0;  // the '}' just closed
    std::size_t last = npos;   // the entry of the statement whose block closed
    std::size_t open = npos;   // the entry that words go on with
    auto endEntry = [&](std::size_t semicolon) {
        if (!words.empty()) {
            into.entries.push_back(Entry{words, {}, {}, false, semicolon});
            words.clear();
        }
    };
    while (at < t.size()) {
        const Token& tok = t[at++];
        if (tok.kind == Token::word) {
            if (after == worded && !top &&
                (sameLine(s, closedAt, tok.begin) ||
                 columnOf(s, tok.begin) > columnOf(s, into.entries[last].words.front().begin))) {
                open = last;
            }
            after = none;
            if (open != npos) {
                into.entries[open].words.push_back(tok);
            } else {
                words.push_back(tok);
            }
        } else if (tok.kind == Token::semicolon) {
            if (after == nested) {
                into.entries.back().semicolon = tok.begin;
            } else if (after == none && open == npos) {
                endEntry(tok.begin);
            }
            after = none;
            open = npos;
        } else if (tok.kind == Token::open) {
            after = none;
            auto block = std::make_unique<Block>();
            block->open = tok.begin;
            if (open != npos) {
                Entry& e = into.entries[open];
                block->keyword = isKeyword(s, e.words.front());
                parse(s, t, at, *block, false);
                e.wordsBefore.push_back(e.words.size());
                e.blocks.push_back(std::move(block));
                last = open;
                open = npos;
                after = worded;
                closedAt = t[at - 1].begin;
                continue;
            }
            const bool bang =
                words.size() == 1 && s.compare(words[0].begin, words[0].end - words[0].begin, "!") == 0;
            if (words.empty() || bang) {
                if (top || into.keyword) {
                    parse(s, t, at, *block, false);
                    words.clear();
                    after = skipped;
                    continue;
                }
                Entry e{words, {}, {0}, true, npos};
                parse(s, t, at, *block, false);
                e.blocks.push_back(std::move(block));
                into.entries.push_back(std::move(e));
                words.clear();
                after = nested;
                continue;
            }
            block->keyword = isKeyword(s, words.front());
            parse(s, t, at, *block, false);
            Entry e{words, {}, {words.size()}, false, npos};
            e.blocks.push_back(std::move(block));
            into.entries.push_back(std::move(e));
            words.clear();
            last = into.entries.size() - 1;
            after = worded;
            closedAt = at > 0 ? t[at - 1].begin : 0;
        } else {
            endEntry(npos);
            after = none;
            open = npos;
            if (!top) {
                into.close = tok.begin;
                return;
            }
            after = skipped;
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
    if (b.keyword) {
        return false;
    }
    for (const Entry& e : b.entries) {
        if (!e.blocks.empty() && (!e.nested || !isList(*e.blocks.front()))) {
            return false;
        }
    }
    return true;
}

inline bool isInclude(const std::string& s, const Entry& e) {
    return !e.nested && e.blocks.empty() && e.words.size() == 2 && isWord(s, e.words[0], "include");
}

inline std::string joined(const std::string& s, const Entry& e) {
    std::string value;
    for (const Token& w : e.words) {
        value += (value.empty() ? "" : " ") + s.substr(w.begin, w.end - w.begin);
    }
    return value;
}

// A nested list's one spelling: "{ a; b; }", "!{ a; }".
inline std::string spelled(const std::string& s, const Entry& e) {
    std::string out = e.words.empty() ? "{ " : "!{ ";
    for (const Entry& inner : e.blocks.front()->entries) {
        out += (inner.nested ? spelled(s, inner) : joined(s, inner)) + "; ";
    }
    return out + "}";
}

inline void walk(const std::string& s, const Block& b, std::vector<std::string>& path,
                 std::vector<List>& out) {
    std::size_t nestedCount = 0;
    for (const Entry& e : b.entries) {
        for (std::size_t k = 0; k < e.blocks.size(); ++k) {
            const Block& inner = *e.blocks[k];
            const std::size_t depth = path.size();
            std::size_t first =
                e.nested ? (e.words.empty() ? inner.open : e.words.front().begin) : e.words.front().begin;
            if (e.nested) {
                path.push_back("{" + std::to_string(++nestedCount) + "}");
            } else {
                for (std::size_t w = 0; w < e.wordsBefore[k]; ++w) {
                    path.push_back(unquoted(s, e.words[w]));
                }
            }
            if (isList(inner)) {
                List list{path, first, inner.open, inner.close, {}, {}, {}, {}};
                for (const Entry& element : inner.entries) {
                    if (isInclude(s, element)) {
                        continue;
                    }
                    if (element.nested) {
                        const Block& n = *element.blocks.front();
                        list.values.push_back(spelled(s, element));
                        list.begins.push_back(element.words.empty() ? n.open : element.words.front().begin);
                        list.ends.push_back(n.close == npos ? s.size() : n.close + 1);
                    } else {
                        list.values.push_back(joined(s, element));
                        list.begins.push_back(element.words.front().begin);
                        list.ends.push_back(element.words.back().end);
                    }
                    list.semicolons.push_back(element.semicolon);
                }
                out.push_back(list);
            }
            walk(s, inner, path, out);
            path.resize(depth);
        }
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
    parse(s, t, at, top, true);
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
