// SPDX-License-Identifier: MIT
// Reading under chosen rules: white space, comments, limits, findings and the
// places of values, whole or in pieces.
//
// One engine, RulesReader, reads a stream of pieces. Each byte falls in one of
// a few classes (a table per set of rules); a run of plain value bytes is taken
// at once. What a piece's end may cut is state: the lexer (a '/' that may open
// a comment, an open comment, the first bytes of a byte-order mark), the open
// value's kept bytes (never the dropped ones), and the "gap" since its last kept
// byte, which becomes joinedWords or braceInValue only when another kept byte
// arrives. Brace findings inside a gap are held until then, so that findings
// come out in text order whatever the pieces.
#include <DnsArray.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Classify.h"
#include "internal.h"

namespace dnsarray_internal {

namespace {

enum Class : unsigned char {
    kPlain,      // a value byte with nothing to report
    kNotable,    // a value byte a finding may concern: quote, NUL, white space kept, '#', '/'
    kSpace,      // white space, dropped
    kOpen,       // '{'
    kClose,      // '}'
    kSemicolon,  // ';'
    kHash,       // '#' opening a comment
    kSlash,      // '/' that may open a comment
};

struct ClassTable {
    unsigned char of[256];
};

constexpr ClassTable makeTable(bool ascii, bool comments) {
    ClassTable table{};
    for (unsigned char& c : table.of) {
        c = kPlain;
    }
    table.of[static_cast<unsigned char>('"')] = kNotable;
    table.of[static_cast<unsigned char>('\'')] = kNotable;
    table.of[0] = kNotable;
    const unsigned char white = ascii ? kSpace : kNotable;
    table.of[static_cast<unsigned char>('\t')] = white;
    table.of[static_cast<unsigned char>('\n')] = white;
    table.of[static_cast<unsigned char>('\v')] = white;
    table.of[static_cast<unsigned char>('\f')] = white;
    table.of[static_cast<unsigned char>('\r')] = white;
    table.of[static_cast<unsigned char>(' ')] = kSpace;
    table.of[static_cast<unsigned char>('{')] = kOpen;
    table.of[static_cast<unsigned char>('}')] = kClose;
    table.of[static_cast<unsigned char>(';')] = kSemicolon;
    table.of[static_cast<unsigned char>('#')] = comments ? kHash : kNotable;
    table.of[static_cast<unsigned char>('/')] = comments ? kSlash : kNotable;
    return table;
}

constexpr ClassTable kTables[4] = {makeTable(false, false), makeTable(false, true), makeTable(true, false),
                                   makeTable(true, true)};

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

// Bits [0, count) of a block, for count <= 64.
std::uint64_t lowBits(std::size_t count) {
    return count >= 64 ? ~std::uint64_t{0} : (std::uint64_t{1} << count) - 1;
}

std::size_t lowest(std::uint64_t bits) { return static_cast<std::size_t>(__builtin_ctzll(bits)); }
std::size_t highest(std::uint64_t bits) { return 63 - static_cast<std::size_t>(__builtin_clzll(bits)); }
// Without a popcount instruction in the baseline target, the builtin is a
// library call; this is a dozen inline operations.
std::size_t count(std::uint64_t bits) {
    bits -= (bits >> 1) & 0x5555555555555555ULL;
    bits = (bits & 0x3333333333333333ULL) + ((bits >> 2) & 0x3333333333333333ULL);
    bits = (bits + (bits >> 4)) & 0x0F0F0F0F0F0F0F0FULL;
    return static_cast<std::size_t>((bits * 0x0101010101010101ULL) >> 56);
}

// The number of set bits of a mask that forms one run.
std::size_t span(std::uint64_t run) { return highest(run) - lowest(run) + 1; }

// Whether the set bits of a non-zero mask form one run.
bool oneRun(std::uint64_t bits) {
    const std::uint64_t run = bits >> lowest(bits);
    return (run & (run + 1)) == 0;
}

bool isPlainRules(const ReadRules& rules) {
    return rules.whiteSpace == DnsArray::WhiteSpace::spaces && !rules.comments && rules.maxValues == 0 &&
           rules.maxValueBytes == 0;
}

}  // namespace

RulesReader::RulesReader(const ReadRules& rules, bool positions, std::size_t maxFindings) noexcept
    : rules_(rules),
      classes_(
          kTables[(rules.whiteSpace == DnsArray::WhiteSpace::ascii ? 2 : 0) + (rules.comments ? 1 : 0)].of),
      positions_(positions),
      maxFindings_(maxFindings) {
    reset();
}

void RulesReader::reset() noexcept {
    offset_ = 0;
    line_ = 1;
    lineStart_ = 0;
    lex_ = Lex::normal;
    slash_ = comment_ = valueAt_ = gapAt_ = after_ = Pos{0, 1, 1};
    bom_ = 0;
    bomDone_ = false;
    depth_ = 0;
    excuse_ = false;
    open_ = gap_ = gapWhite_ = gapBrace_ = missing_ = false;
    flags_ = 0;
    first_ = 0;
    kept_ = 0;
    appended_ = 0;
    stopped_ = false;
    // A long value's buffer is not kept for the next text.
    std::string().swap(value_);
    heldCount_ = 0;
    heldMore_ = false;
    given_ = 0;
    pending_ = nullptr;
}

bool RulesReader::feed(Elements& into, const char* data, std::size_t size, std::vector<Finding>* findings,
                       std::vector<Place>* places) {
    if (stopped_) {
        return false;
    }
    into_ = &into;
    findings_ = findings;
    places_ = places;
    data_ = data;
    base_ = offset_;
    try {
        const char* p = data;
        const char* const end = data + size;
        if (!bomDone_ && size != 0) {
            p = byteOrderMark(p, end);
        }
        if (stopped_) {
            return false;
        }
        const bool going = findings != nullptr ? fast<kChecked>(p, end)
                           : places != nullptr ? fast<kPlaced>(p, end)
                           : positions_        ? fast<kPositions>(p, end)
                                               : fast<kBare>(p, end);
        if (!going) {
            return false;
        }
    } catch (...) {
        reset();
        throw;
    }
    offset_ = base_ + size;
    return true;
}

bool RulesReader::finish(Elements& into, std::vector<Finding>* findings, std::vector<Place>* places) {
    into_ = &into;
    findings_ = findings;
    places_ = places;
    data_ = nullptr;
    base_ = offset_;
    bool ok = !stopped_;
    try {
        if (ok && !bomDone_) {
            bomDone_ = true;
            ok = rules_.whiteSpace != DnsArray::WhiteSpace::ascii || replayByteOrderMark();
        }
        if (ok && lex_ == Lex::slash) {
            lex_ = Lex::normal;
            ok = kept("/", 1, slash_);
        }
        if (ok) {
            if (open_) {
                if (!missing_) {
                    emit(Finding::missingSemicolon, after_, appended_);
                }
                flushHeld();
                endValue(Finding::noValue);
            }
            if (lex_ == Lex::blockComment || lex_ == Lex::blockStar) {
                emit(Finding::openComment, comment_, Finding::noValue);
            }
            if (depth_ != 0) {
                emit(Finding::unbalancedBrace, Pos{offset_, line_, offset_ - lineStart_ + 1},
                     Finding::noValue);
            }
            ok = !stopped_;  // the findings limit may stop it here too
        }
    } catch (...) {
        reset();
        throw;
    }
    reset();
    return ok;
}

// The first bytes of the stream, one at a time, while they may be a byte-order
// mark: dropped under the ASCII rule (held until known), reported under spaces.
const char* RulesReader::byteOrderMark(const char* p, const char* end) {
    const bool drop = rules_.whiteSpace == DnsArray::WhiteSpace::ascii;
    while (p < end && !bomDone_) {
        const bool match = *p == kByteOrderMark[bom_];
        if (drop) {
            if (!match) {
                bomDone_ = true;
                if (!replayByteOrderMark()) {
                    return end;
                }
                break;
            }
            ++p;
        } else {
            if (!run(p, p + 1)) {
                return end;
            }
            ++p;
            if (!match) {
                bomDone_ = true;
                break;
            }
        }
        if (++bom_ == 3) {
            bomDone_ = true;
            if (!drop) {
                emit(Finding::byteOrderMark, Pos{0, 1, 1}, openValue());
            }
        }
    }
    return p;
}

// Under the ASCII rule, the start of a byte-order mark that turned out to be
// none is value bytes after all.
bool RulesReader::replayByteOrderMark() {
    const std::size_t held = bom_;
    bom_ = 0;
    return held == 0 || kept(kByteOrderMark, held, Pos{0, 1, 1});
}

bool RulesReader::run(const char* p, const char* const end) {
    const unsigned char* const of = classes_;
    while (p < end) {
        if (stopped_) {  // the findings limit, reached by what the last byte settled
            return false;
        }
        switch (lex_) {
            case Lex::normal:
                break;
            case Lex::lineComment:
                p = skipComment(p, end);
                break;
            case Lex::blockComment:
            case Lex::blockStar:
                p = skipComment(p, end);
                continue;
            case Lex::slash:
                if (*p == '/' || *p == '*') {
                    lex_ = *p == '/' ? Lex::lineComment : Lex::blockComment;
                    comment_ = slash_;
                    dropped(true, false, slash_);
                    ++p;
                    continue;
                }
                lex_ = Lex::normal;
                if (!kept("/", 1, slash_)) {
                    return false;
                }
                break;  // the byte after the '/' is read as any byte
        }
        if (p == end) {
            break;
        }
        const unsigned char c = static_cast<unsigned char>(*p);
        switch (of[c]) {
            case kPlain: {
                const char* q = p + 1;
                while (q < end && of[static_cast<unsigned char>(*q)] == kPlain) {
                    ++q;
                }
                if (!kept(p, static_cast<std::size_t>(q - p), here(p))) {
                    return false;
                }
                p = q;
                break;
            }
            case kNotable:
                if (!kept(p, 1, here(p))) {
                    return false;
                }
                if (c == '\n') {
                    newline(p);
                }
                ++p;
                break;
            case kSpace:
                dropped(true, false, here(p));
                for (; p < end && of[static_cast<unsigned char>(*p)] == kSpace; ++p) {
                    if (*p == '\n') {
                        newline(p);
                    }
                }
                break;
            case kOpen:
                openBrace(here(p));
                ++p;
                break;
            case kClose:
                closeBrace(here(p));
                ++p;
                break;
            case kSemicolon:
                semicolon(here(p));
                ++p;
                break;
            case kHash:
                comment_ = here(p);
                dropped(true, false, comment_);
                lex_ = Lex::lineComment;
                ++p;
                break;
            default:  // kSlash
                slash_ = here(p);
                lex_ = Lex::slash;
                ++p;
                break;
        }
    }
    return !stopped_;
}

// Past the open comment's bytes in [p, end): to where the comment ends (its
// line's '\n', read as any byte, or just past "*/"), or to `end`.
const char* RulesReader::skipComment(const char* p, const char* end) {
    if (lex_ == Lex::lineComment) {
        const void* lineEnd = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lineEnd == nullptr) {
            return end;
        }
        lex_ = Lex::normal;
        return static_cast<const char*>(lineEnd);
    }
    for (; p < end; ++p) {
        if (*p == '/' && lex_ == Lex::blockStar) {
            lex_ = Lex::normal;
            return p + 1;
        }
        lex_ = *p == '*' ? Lex::blockStar : Lex::blockComment;
        if (*p == '\n') {
            newline(p);
        }
    }
    return end;
}

// The path without findings or places: a 64-byte block at a time up to its
// first special byte (a brace, or a comment's '#' or '/'), which goes to the
// byte engine, as does a block near a limit. What a block ends with open is
// carried exactly as the byte engine carries it.
template <RulesReader::Mode mode>
bool RulesReader::fast(const char* p, const char* const end) {
    const bool ascii = rules_.whiteSpace == DnsArray::WhiteSpace::ascii;
    if (rules_.comments) {
        return ascii ? fastUnder<true, true, mode>(p, end) : fastUnder<false, true, mode>(p, end);
    }
    return ascii ? fastUnder<true, false, mode>(p, end) : fastUnder<false, false, mode>(p, end);
}

template <bool ascii, bool comments, RulesReader::Mode mode>
bool RulesReader::fastUnder(const char* p, const char* const end) {
    while (end - p >= static_cast<std::ptrdiff_t>(kBlock)) {
        if (lex_ == Lex::slash) {
            materialize();
            if (!run(p, p + 1)) {
                return false;
            }
            ++p;
            continue;
        }
        if (lex_ != Lex::normal) {
            p = skipComment(p, end);
            continue;
        }
        const RuleClasses classes = classifyRules<ascii, comments, mode == kChecked, mode != kBare>(p);
        const std::uint64_t stops = classes.special | classes.notable;
        const std::size_t plain = stops == 0 ? kBlock : lowest(stops);
        // Within a block no limit can be passed when there is room for every
        // value it may start and for all its bytes in the open one.
        const std::size_t open = open_ ? kept_ : 0;
        if ((rules_.maxValues != 0 && appended_ + count(classes.semicolons) + 1 > rules_.maxValues) ||
            (rules_.maxValueBytes != 0 && open + kBlock > rules_.maxValueBytes)) {
            materialize();
            if (!run(p, p + kBlock)) {
                return false;
            }
            p += kBlock;
            continue;
        }
        if (plain != 0) {
            const std::size_t done = fastBlock<mode>(p, plain, classes);
            if (mode == kChecked && stopped_) {  // the findings limit, by held findings given
                return false;
            }
            if (done < plain) {  // a finding may stand there: the byte engine reads the rest of the block
                p += done;
                materialize();
                if (!run(p, p + (kBlock - done))) {
                    return false;
                }
                p += kBlock - done;
                continue;
            }
            p += plain;
        }
        if (plain < kBlock) {
            materialize();
            if (!run(p, p + 1)) {
                return false;
            }
            ++p;
        }
    }
    materialize();
    return run(p, end);
}

// The open value's run still in the text goes to its buffer: the byte engine
// and the next piece see only the buffer.
void RulesReader::materialize() {
    if (pending_ != nullptr) {
        value_.append(pending_, pendingLength_);
        pending_ = nullptr;
    }
}

// Bytes [0, count) of the block at p, each a kept byte, white space or ';'.
// No limit can be reached here (see fast). When `checked`, it stops before
// the first value that may hold a finding (words joined, an empty value, a
// value outside the braces, a comment-like start) and gives how far it read,
// so that the byte engine reads the rest: a clean block gives `count`.
template <RulesReader::Mode mode>
__attribute__((always_inline)) inline std::size_t RulesReader::fastBlock(const char* p, std::size_t count,
                                                                         const RuleClasses& classes) {
    constexpr bool checked = mode == kChecked;
    constexpr bool placed = mode == kChecked || mode == kPlaced;
    constexpr bool positions = mode != kBare;
    const std::uint64_t within = lowBits(count);
    const std::uint64_t semicolons = classes.semicolons & within;
    const std::uint64_t white = classes.white & within;
    const std::uint64_t kept = ~(classes.semicolons | classes.white) & within;
    const std::size_t blockAt = base_ + static_cast<std::size_t>(p - data_);
    if (checked && ((depth_ == 0 && kept != 0) || (open_ && kept_ == 1 && first_ == '/'))) {
        return 0;
    }
    std::size_t done = count;
    // Locals, not members, across the allocations: they stay in registers.
    Elements& into = *into_;
    std::size_t appended = appended_;
    std::size_t from = 0;  // the first byte after the last ';' handled
    for (std::uint64_t rest = semicolons; rest != 0; rest &= rest - 1) {
        const std::size_t semicolon = lowest(rest);
        const std::uint64_t bits = kept & lowBits(semicolon) & ~lowBits(from);
        if (!open_) {
            if (bits == 0) {
                if (checked && !excuse_) {
                    done = from;  // an empty value
                    break;
                }
                excuse_ = false;
                from = semicolon + 1;
                continue;
            }
            if (oneRun(bits)) {  // straight from the text
                into.emplace_back(p + lowest(bits), span(bits));
                ++appended;
                if (placed && places_ != nullptr) {
                    places_->push_back(
                        Place{blockAt + lowest(bits), blockAt + highest(bits) + 1, blockAt + semicolon});
                }
                excuse_ = false;
                from = semicolon + 1;
                continue;
            }
            if (checked) {
                done = from;  // words joined
                break;
            }
        } else {
            if (checked && bits != 0 && (gap_ || (bits & 1) == 0 || !oneRun(bits))) {
                done = from;  // the value carried in joins words
                break;
            }
            if (bits != 0) {
                after_.offset = blockAt + highest(bits) + 1;
            }
            const bool straight = continues(p, bits);  // the value carried in, still one run in the text
            gap_ = false;
            flushHeld();
            if (checked && stopped_) {  // the findings limit, before this value's ';'
                appended_ = appended;
                return count;
            }
            if (straight) {
                into.emplace_back(pending_, pendingLength_ + (bits == 0 ? 0 : span(bits)));
                pending_ = nullptr;
            } else {
                materialize();
                appendBits(p, bits);
                into.emplace_back(value_);
                value_.clear();
            }
            ++appended;
            if (placed && places_ != nullptr) {
                places_->push_back(Place{valueAt_.offset, after_.offset, blockAt + semicolon});
            }
            kept_ = 0;
            open_ = gap_ = false;
            excuse_ = false;
            from = semicolon + 1;
            continue;
        }
        materialize();
        appendBits(p, bits);
        into.emplace_back(value_);
        ++appended;
        if (placed && places_ != nullptr) {  // words joined, and no findings asked for
            places_->push_back(
                Place{blockAt + lowest(bits), blockAt + highest(bits) + 1, blockAt + semicolon});
        }
        value_.clear();
        kept_ = 0;
        open_ = gap_ = false;
        excuse_ = false;
        from = semicolon + 1;
    }
    appended_ = appended;

    // Lines: the line feeds read, and the position of a byte among them.
    const std::uint64_t newlines = classes.newlines & lowBits(done);
    const std::size_t lineBefore = line_;
    const std::size_t lineStartBefore = lineStart_;
    if (positions && newlines != 0) {
        line_ += dnsarray_internal::count(newlines);
        lineStart_ = blockAt + highest(newlines) + 1;
    }
    const auto at = [=](std::size_t i) {
        const std::uint64_t below = newlines & lowBits(i);
        if (below == 0) {
            return Pos{blockAt + i, lineBefore, blockAt + i - lineStartBefore + 1};
        }
        const std::size_t start = blockAt + highest(below) + 1;
        return Pos{blockAt + i, lineBefore + dnsarray_internal::count(below), blockAt + i - start + 1};
    };
    if (done < count) {
        return done;
    }

    const std::uint64_t above = ~lowBits(from);
    const std::uint64_t tail = kept & above;
    if (tail != 0) {
        if (checked && (open_ ? (gap_ || (tail & 1) == 0 || !oneRun(tail)) : !oneRun(tail))) {
            // Words joined in the value the block ends with: the byte engine
            // reads from the last ';' on (or the whole block), with the lines
            // before it.
            line_ = lineBefore;
            lineStart_ = lineStartBefore;
            const std::uint64_t before = classes.newlines & lowBits(from);
            if (before != 0) {
                line_ += dnsarray_internal::count(before);
                lineStart_ = blockAt + highest(before) + 1;
            }
            return from;
        }
        const std::size_t first = lowest(tail);
        excuse_ = false;
        if (!open_) {
            open_ = true;
            missing_ = false;
            flags_ = 0;
            first_ = 0;
            if (positions) {
                valueAt_ = at(first);
            }
            if (oneRun(tail)) {
                pending_ = p + first;
                pendingLength_ = 0;
            }
        }
        if (pending_ != nullptr && pending_ + pendingLength_ == p + first && oneRun(tail)) {
            pendingLength_ += span(tail);
            kept_ = pendingLength_;
        } else {
            materialize();
            appendBits(p, tail);
            kept_ = value_.size();
        }
        if (positions) {
            const std::size_t last = highest(tail);
            after_ = at(last + 1);
            const std::uint64_t whiteAfter = white & ~lowBits(last + 1);
            gap_ = whiteAfter != 0;
            if (gap_) {
                gapWhite_ = true;
                gapBrace_ = false;
                gapAt_ = at(lowest(whiteAfter));
            }
        } else {
            gap_ = false;  // not kept up; the run's contiguity is checked by address
        }
    } else if (positions && open_ && (white & above) != 0) {
        if (!gap_) {
            gap_ = true;
            gapBrace_ = false;
            gapAt_ = at(lowest(white & above));
        }
        gapWhite_ = true;
    }
    return count;
}

// Whether the open value is a run of the text that `bits` of the block at p,
// from its first byte, continue.
bool RulesReader::continues(const char* p, std::uint64_t bits) const {
    return pending_ != nullptr && !gap_ && pending_ + pendingLength_ == p &&
           (bits == 0 || ((bits & 1) != 0 && oneRun(bits)));
}

// Appends the bytes of `block` at the set bits, a run at a time.
void RulesReader::appendBits(const char* block, std::uint64_t bits) {
    while (bits != 0) {
        const std::size_t low = lowest(bits);
        const std::uint64_t shifted = ~(bits >> low);
        const std::size_t length = shifted == 0 ? kBlock - low : lowest(shifted);
        value_.append(block + low, length);
        bits &= ~lowBits(low + length);
    }
}

// `count` kept bytes at `at`, all on one line but for a last '\n'.
bool RulesReader::kept(const char* bytes, std::size_t count, Pos at) {
    if (!open_) {
        if (rules_.maxValues != 0 && appended_ == rules_.maxValues) {
            return stop(Finding::tooManyValues, at);
        }
        open_ = true;
        missing_ = gap_ = false;
        flags_ = 0;
        first_ = 0;
        kept_ = 0;
        valueAt_ = at;
    }
    excuse_ = false;
    if (kept_ == 1 && first_ == '/' && (bytes[0] == '/' || bytes[0] == '*')) {
        emit(Finding::commentLike, valueAt_, appended_);
    }
    if (gap_) {
        gap_ = false;
        if (gapWhite_) {
            emit(Finding::joinedWords, gapAt_, appended_);
        }
        if (gapBrace_) {
            emit(Finding::braceInValue, gapAt_, appended_);
        }
        flushHeld();
    }
    if (depth_ == 0 && (flags_ & Finding::outsideBraces) == 0) {
        flags_ |= Finding::outsideBraces;
        emit(Finding::outsideBraces, at, appended_);
    }
    std::size_t take = count;
    if (rules_.maxValueBytes != 0 && rules_.maxValueBytes - kept_ < count) {
        take = rules_.maxValueBytes - kept_;  // the limit is checked before a byte is kept
    }
    if (take != 0) {
        if (count == 1 && classes_[static_cast<unsigned char>(bytes[0])] == kNotable) {
            notable(bytes[0], at);
        }
        if (stopped_) {  // the findings limit
            return false;
        }
        value_.append(bytes, take);
        kept_ += take;
        after_ = bytes[take - 1] == '\n' ? Pos{at.offset + take, at.line + 1, 1}
                                         : Pos{at.offset + take, at.line, at.column + take};
    }
    if (take < count) {
        return stop(Finding::valueTooLong, Pos{at.offset + take, at.line, at.column + take});
    }
    return true;
}

void RulesReader::notable(char c, Pos at) {
    unsigned kind;
    if (c == '"' || c == '\'') {
        kind = Finding::quote;
    } else if (c == '\0') {
        kind = Finding::nulByte;
    } else if (c == '#' || c == '/') {
        if (kept_ == 0) {
            if (c == '#') {
                emit(Finding::commentLike, at, appended_);
            } else {
                first_ = '/';
            }
        }
        return;
    } else {
        kind = Finding::whiteSpaceInValue;
    }
    if ((flags_ & kind) == 0) {
        flags_ |= kind;
        emit(static_cast<Finding::Kind>(kind), at, appended_);
    }
}

void RulesReader::dropped(bool white, bool brace, Pos at) {
    if (!open_) {
        return;
    }
    if (!gap_) {
        gap_ = true;
        gapWhite_ = gapBrace_ = false;
        gapAt_ = at;
    }
    gapWhite_ = gapWhite_ || white;
    gapBrace_ = gapBrace_ || brace;
}

void RulesReader::openBrace(Pos at) {
    dropped(false, true, at);
    if (depth_ != 0) {
        hold(Finding::nestedBrace, at);
    }
    ++depth_;
}

void RulesReader::closeBrace(Pos at) {
    dropped(false, true, at);
    if (depth_ == 0) {
        hold(Finding::unbalancedBrace, at);
        return;
    }
    excuse_ = true;  // "};" ends a statement, a nested block's too
    if (--depth_ == 0) {
        if (open_ && !missing_) {
            // The list's last value: its ';' is missing before the '}'. Held
            // first, since it stands where the gap starts, before any brace in it.
            missing_ = true;
            if (findings_ != nullptr) {
                holdFirst(
                    Finding{Finding::missingSemicolon, after_.offset, after_.line, after_.column, appended_});
            }
        }
    }
}

void RulesReader::semicolon(Pos at) {
    if (open_) {
        gap_ = false;  // white space before a ';' joins nothing
        flushHeld();
        endValue(at.offset);
    } else if (!excuse_) {
        emit(Finding::emptyValue, at, Finding::noValue);
    }
    excuse_ = false;
}

void RulesReader::endValue(std::size_t semicolon) {
    if (stopped_) {  // the findings limit, reached by the findings this value settled
        return;
    }
    into_->emplace_back(value_);
    open_ = false;
    gap_ = false;
    if (places_ != nullptr) {
        places_->push_back(Place{valueAt_.offset, after_.offset, semicolon});
    }
    ++appended_;
    value_.clear();
    kept_ = 0;
}

// The limit's finding is the last, beyond maxFindings too.
bool RulesReader::stop(Finding::Kind kind, Pos at) {
    if (findings_ != nullptr && !stopped_) {
        findings_->push_back(Finding{kind, at.offset, at.line, at.column, Finding::noValue});
    }
    stopped_ = true;
    open_ = gap_ = false;
    heldCount_ = 0;
    heldMore_ = false;
    pending_ = nullptr;
    std::string().swap(value_);
    offset_ = at.offset;
    line_ = at.line;
    lineStart_ = at.offset + 1 - at.column;
    return false;
}

void RulesReader::emit(Finding::Kind kind, Pos at, std::size_t value) {
    give(Finding{kind, at.offset, at.line, at.column, value});
}

void RulesReader::give(const Finding& finding) {
    if (findings_ == nullptr || stopped_) {
        return;
    }
    if (maxFindings_ != 0 && given_ == maxFindings_) {
        stop(Finding::tooManyFindings, Pos{finding.offset, finding.line, finding.column});
        return;
    }
    ++given_;
    findings_->push_back(finding);
}

void RulesReader::hold(Finding::Kind kind, Pos at) {
    if (findings_ == nullptr) {
        return;
    }
    const Finding finding{kind, at.offset, at.line, at.column, openValue()};
    if (!gap_) {
        give(finding);
    } else if (heldCount_ < kHeldPerGap) {
        held_[heldCount_++] = finding;
    } else if (!heldMore_) {
        heldMore_ = true;
        moreBraces_ = Finding{Finding::moreBraces, at.offset, at.line, at.column, openValue()};
    }
}

// The gap's missingSemicolon stands where the gap starts, before its braces.
void RulesReader::holdFirst(const Finding& finding) {
    for (std::size_t i = heldCount_; i > 0; --i) {
        held_[i] = held_[i - 1];
    }
    held_[0] = finding;
    ++heldCount_;
}

void RulesReader::flushHeld() {
    if (heldCount_ == 0) {
        return;
    }
    for (std::size_t i = 0; i < heldCount_; ++i) {
        give(held_[i]);
    }
    if (heldMore_) {
        give(moreBraces_);
    }
    heldCount_ = 0;
    heldMore_ = false;
}

bool readRules(Elements& elements, const char* text, std::size_t length, const ReadRules& rules) {
    if (isPlainRules(rules)) {
        readInto(elements, text, length);
        return true;
    }
    RulesReader reader(rules, false);  // values alone
    const bool fed = reader.feed(elements, text, length, nullptr, nullptr);
    return reader.finish(elements, nullptr, nullptr) && fed;
}

bool readChecked(Elements& elements, const char* text, std::size_t length, const ReadRules& rules,
                 std::vector<Finding>& findings, std::size_t maxFindings) {
    RulesReader reader(rules, true, maxFindings);
    const bool fed = reader.feed(elements, text, length, &findings, nullptr);
    return reader.finish(elements, &findings, nullptr) && fed;
}

bool readStrict(Elements& elements, const char* text, std::size_t length, const ReadRules& rules,
                Finding* first, unsigned failOn) {
    // A limit fails the read whatever `failOn` says: a cut list is never handed over as the whole.
    const unsigned failing = failOn | Finding::tooManyValues | Finding::valueTooLong;
    // In pieces, so that the findings held at once are those of one piece
    // (`;;;;` has one a byte) and the read ends at the first failing one.
    constexpr std::size_t kPiece = 16 * 1024;
    Elements values;
    std::vector<Finding> findings;
    RulesReader reader(rules);
    for (std::size_t at = 0;; at += kPiece) {
        findings.clear();
        const bool last = at >= length;
        if (last) {
            reader.finish(values, &findings, nullptr);
        } else {
            reader.feed(values, text + at, std::min(kPiece, length - at), &findings, nullptr);
        }
        for (const Finding& finding : findings) {
            if ((finding.kind & failing) != 0) {
                if (first != nullptr) {
                    *first = finding;
                }
                return false;
            }
        }
        if (last) {
            break;
        }
    }
    elements.splice(elements.end(), values);
    return true;
}

}  // namespace dnsarray_internal

using dnsarray_internal::RulesReader;

const char* DnsArray::Finding::describe(Kind kind) {
    switch (kind) {
        case joinedWords:
            return "two words joined: white space dropped between them";
        case braceInValue:
            return "a brace inside a value: dropped, and the bytes around it joined";
        case nestedBrace:
            return "a '{' inside braces: nested blocks are read as one list";
        case unbalancedBrace:
            return "unbalanced brace: a '}' with none open, or a '{' never closed";
        case outsideBraces:
            return "text outside the braces, read as a value";
        case emptyValue:
            return "an empty value: a ';' with nothing kept before it";
        case missingSemicolon:
            return "no ';' after the last value";
        case whiteSpaceInValue:
            return "white space kept in a value: a tab, line end or the like";
        case byteOrderMark:
            return "a byte-order mark kept at the start of the first value";
        case commentLike:
            return "a value that starts like a comment, read as a value";
        case quote:
            return "a quote kept in a value: quotes are value bytes";
        case nulByte:
            return "a NUL byte kept in a value";
        case openComment:
            return "a comment never closed: the rest of the text is dropped";
        case tooManyValues:
            return "too many values: the read stopped here";
        case valueTooLong:
            return "a value too long: the read stopped here";
        case tooManyFindings:
            return "too many findings: the read stopped here";
        case moreBraces:
            return "more braces in this gap, from here on not given one by one";
        case openQuote:
            return "a quote never closed: the rest of the text is one word";
        case nestedList:
            return "a block with no words before it: left as it stands, no value";
        case tooDeep:
            return "blocks nested too deep: the read stopped here";
    }
    return "unknown finding";
}

bool DnsArray::read(const char* text, std::size_t length, const ReadRules& rules) {
    return dnsarray_internal::readRules(elements_, text, length, rules);
}

std::vector<DnsArray::Finding> DnsArray::readChecked(const char* text, std::size_t length,
                                                     const ReadRules& rules) {
    std::vector<Finding> findings;
    dnsarray_internal::readChecked(elements_, text, length, rules, findings);
    return findings;
}

std::vector<DnsArray::Finding> DnsArray::readChecked(const char* text, std::size_t length,
                                                     const CheckRules& rules) {
    std::vector<Finding> findings;
    dnsarray_internal::readChecked(elements_, text, length, rules, findings, rules.maxFindings);
    return findings;
}

bool DnsArray::readStrict(const char* text, std::size_t length, const ReadRules& rules, Finding* first,
                          unsigned failOn) {
    return dnsarray_internal::readStrict(elements_, text, length, rules, first, failOn);
}

struct DnsArray::Reader::State {
    explicit State(const ReadRules& rules, std::size_t maxFindings) : reader(rules, true, maxFindings) {}
    RulesReader reader;
};

DnsArray::Reader::Reader(const ReadRules& rules) : state_(new State(rules, 0)) {}

DnsArray::Reader::Reader(const CheckRules& rules) : state_(new State(rules, rules.maxFindings)) {}

DnsArray::Reader::~Reader() { delete state_; }

bool DnsArray::Reader::feed(DnsArray& into, const char* data, std::size_t size,
                            std::vector<Finding>* findings, std::vector<Place>* places) {
    return state_->reader.feed(into.elements_, data, size, findings, places);
}

bool DnsArray::Reader::finish(DnsArray& into, std::vector<Finding>* findings, std::vector<Place>* places) {
    return state_->reader.finish(into.elements_, findings, places);
}

std::size_t DnsArray::Reader::offset() const { return state_->reader.offset(); }

std::size_t DnsArray::Reader::line() const { return state_->reader.line(); }

std::size_t DnsArray::Reader::column() const { return state_->reader.column(); }
