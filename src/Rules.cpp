// SPDX-License-Identifier: MIT
// Reading under chosen rules: white space, comments, limits, findings and the
// places of values, whole or in pieces.
//
// One engine, RulesReader (RulesReader.h), reads a stream of pieces, on two
// paths that leave the same state behind them:
//
// - The byte engine (run, token, inLexer) reads a byte at a time, or a run of
//   plain value bytes at once, by the rules' table of byte classes
//   (Classify.h, the one definition of what each byte is). It alone handles
//   the lexer (comments, a '/' that may open one, a byte-order mark), braces,
//   the edges of the limits, and every finding.
// - The block path (fastUnder, fastBlock) classifies 64 bytes at once into
//   masks: ';', white space, line feeds, "special" bytes (braces, and with
//   comments '#' and '/'), and under findings "notable" ones (bytes a finding
//   may concern). A block up to its first special byte is read by masks: the
//   values its semicolons end (closeValues, closeValue, the one place a value
//   is closed), its line feeds (countLines), and the value it ends with open
//   (carryTail), which is carried as a run of the text, not copied, until a
//   dropped byte interrupts it. The special byte goes to the byte engine. The
//   Mode template argument says what the block path keeps up: values alone (a
//   whole read), positions too (a Reader, whose line() and later findings need
//   them), places, or findings; under findings a block stops before the first
//   value that may hold one (words joined, an empty value, a value outside the
//   braces, a comment-like start), which the byte engine then reads.
//
// What a piece's end may cut is state: the lexer, the open value's kept bytes
// (never the dropped ones), and the "gap" since its last kept byte, which
// becomes joinedWords or braceInValue only when another kept byte arrives.
// Brace findings inside a gap are held until then, so that findings come out
// in text order whatever the pieces: at most kHeldPerGap of them, then one
// moreBraces for the rest, so that a hostile run of braces costs fixed memory.
//
// The figures that justify each path (bench/, g++ 12 -O2, one run on the
// shared build machine; bench/README.md has the tables):
// - The block path: typical text under the configuration rules reads at
//   0.99-1.01x the text form's own reader, a findings call at 1.08-1.09x, a
//   clean configuration file at 0.65-0.76x; the byte engine alone gives the
//   same values at 1.2-1.5x the CPU.
// - Places alone on the block path (the command's reader): 10-20% less time
//   for the command on typical and dense text (dense 8 MiB: 154 to 123 ms).
// - A whole read keeps up values alone, not the positions a Reader needs.
// - Bits counted inline (Bits.h): the builtin is a library call on baseline
//   x86-64, 9% of the time. The rules as template arguments: a classifier
//   taking them at run time was not unrolled.
// - Findings in fixed memory: `{ a` + 30 M `{` + ` b; }` under --check takes
//   3 MB where holding every brace finding took 2.3 GB.
//
// CI holds the block path's instructions per value to
// bench/instruction_counts.txt.
#include <DnsArray.h>

#include <algorithm>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Bits.h"
#include "Classify.h"
#include "RulesReader.h"

namespace dnsarray_internal {

namespace {

constexpr char kByteOrderMark[] = "\xEF\xBB\xBF";

#if defined(DNSARRAY_HAVE_SHUFFLE)
// The byte shuffle of a whole block of the piece, for the block path's
// values with dropped bytes inside.
__attribute__((target("ssse3"))) std::size_t packBlock(const char* block, std::uint64_t bits, char* out) {
    return packShuffle(block, kBlock, bits, out);
}
#endif

// Asked of the CPU once; each reader keeps the answer, where a function's
// static would be looked at on every value packed.
bool shuffles() {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    static const bool can = canShuffle();
    return can;
#else
    return false;
#endif
}

// The kept bytes `bits` of a whole block of the piece, packed into `out`
// (kPackRoom bytes): by the byte shuffle where `shuffle` says the CPU has it,
// which for a value of words joined is a third of the instructions of the
// sixteen fixed steps of the portable packer.
inline std::size_t packWithin(bool shuffle, const char* block, std::uint64_t bits, char* out) {
#if defined(DNSARRAY_HAVE_SHUFFLE)
    if (shuffle) {
        return packBlock(block, bits, out);
    }
#else
    (void)shuffle;
#endif
    return packPortable(block, kBlock, bits, out);
}

}  // namespace

bool isPlainRules(const ReadRules& rules) {
    return rules.whiteSpace == DnsArray::WhiteSpace::spaces && !rules.comments && rules.maxValues == 0 &&
           rules.maxValueBytes == 0;
}

RulesReader::RulesReader(const ReadRules& rules, bool positions, std::size_t maxFindings) noexcept
    : rules_(rules),
      classes_(classTable(rules.whiteSpace == DnsArray::WhiteSpace::ascii, rules.comments).of),
      positions_(positions),
      maxFindings_(maxFindings),
      shuffle_(shuffles()) {
    reset();
}

void RulesReader::reset() noexcept {
    offset_ = 0;
    line_ = 1;
    lineStart_ = 0;
    lex_ = Lex::kNormal;
    slash_ = comment_ = valueAt_ = gapAt_ = after_ = Pos{0, 1, 1};
    bomMatched_ = 0;
    bomDone_ = false;
    depth_ = 0;
    justClosed_ = false;
    valueOpen_ = gap_ = gapWhite_ = gapBrace_ = missingGiven_ = false;
    kindsGiven_ = 0;
    firstByte_ = 0;
    openLength_ = 0;
    valuesAppended_ = 0;
    stopped_ = false;
    // A long value's buffer is not kept for the next text.
    openBytes_.release();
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
        if (ok && lex_ == Lex::kSlash) {
            lex_ = Lex::kNormal;
            ok = kept("/", 1, slash_);
        }
        if (ok) {
            if (valueOpen_) {
                if (!missingGiven_) {
                    emit(Finding::missingSemicolon, after_, valuesAppended_);
                }
                flushHeld();
                endValue(Finding::noValue);
            }
            if (lex_ == Lex::kBlockComment || lex_ == Lex::kBlockStar) {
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
        const bool match = *p == kByteOrderMark[bomMatched_];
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
        if (++bomMatched_ == 3) {
            bomDone_ = true;
            if (!drop) {
                emit(Finding::byteOrderMark, Pos{0, 1, 1}, openValueIndex());
            }
        }
    }
    return p;
}

// Under the ASCII rule, the start of a byte-order mark that turned out to be
// none is value bytes after all.
bool RulesReader::replayByteOrderMark() {
    const std::size_t held = bomMatched_;
    bomMatched_ = 0;
    return held == 0 || kept(kByteOrderMark, held, Pos{0, 1, 1});
}

bool RulesReader::run(const char* p, const char* const end) {
    while (p < end && !stopped_) {  // the findings limit may stop it at what a byte settles
        p = lex_ == Lex::kNormal ? token(p, end) : inLexer(p, end);
        if (p == nullptr) {
            return false;
        }
    }
    return !stopped_;
}

// Within a comment, or after a '/' that may open one: past what the lexer
// takes; nullptr when a limit stopped the read.
const char* RulesReader::inLexer(const char* p, const char* const end) {
    if (lex_ != Lex::kSlash) {
        return skipComment(p, end);  // a line comment's '\n' is then read as any byte
    }
    const CommentStart opened = commentStart('/', *p);
    if (opened != CommentStart::kNone) {
        lex_ = opened == CommentStart::kLine ? Lex::kLineComment : Lex::kBlockComment;
        comment_ = slash_;
        dropped(true, false, slash_);
        return p + 1;
    }
    lex_ = Lex::kNormal;
    return kept("/", 1, slash_) ? p : nullptr;  // the byte after the '/' is read as any byte
}

// One byte, or a run of plain ones or of white space, outside comments: past
// it; nullptr when a limit stopped the read.
__attribute__((always_inline)) inline const char* RulesReader::token(const char* p, const char* const end) {
    const ByteClass* const of = classes_;
    const unsigned char c = static_cast<unsigned char>(*p);
    switch (of[c]) {
        case kPlain: {
            const char* q = p + 1;
            while (q < end && of[static_cast<unsigned char>(*q)] == kPlain) {
                ++q;
            }
            return kept(p, static_cast<std::size_t>(q - p), here(p)) ? q : nullptr;
        }
        case kNotable:
            if (!kept(p, 1, here(p))) {
                return nullptr;
            }
            if (c == '\n') {
                newline(p);
            }
            return p + 1;
        case kSpace:
            dropped(true, false, here(p));
            for (; p < end && of[static_cast<unsigned char>(*p)] == kSpace; ++p) {
                if (*p == '\n') {
                    newline(p);
                }
            }
            return p;
        case kOpen:
            openBrace(here(p));
            return p + 1;
        case kClose:
            closeBrace(here(p));
            return p + 1;
        case kSemicolon:
            semicolon(here(p));
            return p + 1;
        case kHash:
            comment_ = here(p);
            dropped(true, false, comment_);
            lex_ = Lex::kLineComment;
            return p + 1;
        case kSlash:
            slash_ = here(p);
            lex_ = Lex::kSlash;
            return p + 1;
    }
    return p + 1;
}

// Past the open comment's bytes in [p, end): to where the comment ends (its
// line's '\n', read as any byte, or just past "*/"), or to `end`.
const char* RulesReader::skipComment(const char* p, const char* end) {
    if (lex_ == Lex::kLineComment) {
        const void* lineEnd = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
        if (lineEnd == nullptr) {
            return end;
        }
        lex_ = Lex::kNormal;
        return static_cast<const char*>(lineEnd);
    }
    for (; p < end; ++p) {
        if (*p == '/' && lex_ == Lex::kBlockStar) {
            lex_ = Lex::kNormal;
            return p + 1;
        }
        lex_ = *p == '*' ? Lex::kBlockStar : Lex::kBlockComment;
        if (*p == '\n') {
            newline(p);
        }
    }
    return end;
}

// The block path, for every mode: a 64-byte block at a time up to its first
// special byte (a brace, or a comment's '#' or '/', and under findings a
// notable byte), which goes to the byte engine, as does a block near a limit.
// What a block ends with open is carried exactly as the byte engine carries it.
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
        if (lex_ == Lex::kSlash) {
            materialize();
            if (!run(p, p + 1)) {
                return false;
            }
            ++p;
            continue;
        }
        if (lex_ != Lex::kNormal) {
            p = skipComment(p, end);
            continue;
        }
        RuleClasses classes = classifyRules<ascii, comments, mode == kChecked, mode != kBare>(p);
        // Without findings, braces are dropped by mask (bracesByMask), the
        // depth and what a '}' leaves kept up as the byte engine keeps them.
        BraceRun braces;
        std::uint64_t stops = classes.special | classes.notable;
        if (mode != kChecked && classes.special != 0) {
            classifyBraces(p, classes);
            braces = bracesByMask(classes);
            stops &= ~braces.bits;
        }
        const std::size_t plain = stops == 0 ? kBlock : lowest(stops);
        // Within a block no limit can be passed when there is room for every
        // value it may start and for all its bytes in the open one.
        const std::size_t open = valueOpen_ ? openLength_ : 0;
        if ((rules_.maxValues != 0 &&
             valuesAppended_ + popCount(classes.semicolons) + 1 > rules_.maxValues) ||
            (rules_.maxValueBytes != 0 && open + kBlock > rules_.maxValueBytes)) {
            materialize();
            if (!run(p, p + kBlock)) {
                return false;
            }
            p += kBlock;
            continue;
        }
        if (plain != 0) {
            const bool openBefore = valueOpen_;
            const std::size_t done = fastBlock<mode>(p, plain, classes, braces.bits);
            if (mode != kChecked && braces.bits != 0) {
                settleBraces(classes, braces, plain, openBefore);
            }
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

// The braces of the block before its first other special or notable
// byte, which the block path drops by mask when no findings are asked for,
// and what they do to the depth, as closeBrace and openBrace count it.
RulesReader::BraceRun RulesReader::bracesByMask(const RuleClasses& classes) const {
    const std::uint64_t others = (classes.special & ~classes.braces) | classes.notable;
    BraceRun run;
    run.bits = classes.braces & (others == 0 ? ~std::uint64_t{0} : lowBits(lowest(others)));
    run.depth = depth_;
    const std::uint64_t closes = classes.closes & run.bits;
    if (popCount(closes) < depth_) {  // none reaches the last open brace: counts do
        run.depth = depth_ + popCount(run.bits & ~closes) - popCount(closes);
        run.lastClose = closes == 0 ? kBlock : highest(closes);
        return run;
    }
    for (std::uint64_t rest = run.bits; rest != 0; rest &= rest - 1) {
        const std::size_t at = lowest(rest);
        if ((closes & (std::uint64_t{1} << at)) == 0) {
            ++run.depth;
        } else if (run.depth != 0) {  // a '}' with none open changes nothing
            run.lastClose = at;
            if (--run.depth == 0) {
                run.listClosed = at;
            }
        }
    }
    return run;
}

// After the block path read [0, plain) of a block whose braces `run` it
// dropped: the depth, a '}' with nothing kept since (one ';' then ends the
// statement), and the ';' missing from the value open when the last brace
// closed (the list's last value), as the byte engine leaves them.
void RulesReader::settleBraces(const RuleClasses& classes, const BraceRun& run, std::size_t plain,
                               bool openBefore) {
    depth_ = run.depth;
    const std::uint64_t within = lowBits(plain);
    const std::uint64_t semicolons = classes.semicolons & within;
    const std::uint64_t kept = ~(classes.semicolons | classes.white | run.bits) & within;
    if (run.lastClose != kBlock && ((kept | semicolons) & ~lowBits(run.lastClose + 1)) == 0) {
        justClosed_ = true;
    }
    if (run.listClosed != kBlock && valueOpen_ && (semicolons & ~lowBits(run.listClosed)) == 0) {
        const std::uint64_t before = semicolons & lowBits(run.listClosed);
        const std::size_t from = before == 0 ? 0 : highest(before) + 1;
        if ((kept & lowBits(run.listClosed) & ~lowBits(from)) != 0 || (before == 0 && openBefore)) {
            missingGiven_ = true;
        }
    }
}

// Bytes [0, count) of the block at p, each a kept byte, white space or ';'.
// No limit can be reached here (see fast). When `checked`, it stops before
// the first value that may hold a finding (words joined, an empty value, a
// value outside the braces, a comment-like start) and gives how far it read,
// so that the byte engine reads the rest: a clean block gives `count`.
template <RulesReader::Mode mode>
__attribute__((always_inline)) inline std::size_t RulesReader::fastBlock(const char* p, std::size_t count,
                                                                         const RuleClasses& classes,
                                                                         std::uint64_t braces) {
    constexpr bool checked = mode == kChecked;
    const std::uint64_t within = lowBits(count);
    braces &= within;
    const std::uint64_t kept = ~(classes.semicolons | classes.white | braces) & within;
    const std::size_t blockAt = base_ + static_cast<std::size_t>(p - data_);
    if (checked && ((depth_ == 0 && kept != 0) || (valueOpen_ && openLength_ == 1 && firstByte_ == '/'))) {
        return 0;
    }
    std::size_t from = 0;  // the first byte after the last ';' handled
    const std::size_t done = closeValues<mode>(p, blockAt, classes.semicolons & within, kept, count, from);
    if (checked && stopped_) {  // the findings limit, by held findings given
        return count;
    }
    const BlockLines lines = countLines<mode != kBare>(blockAt, classes.newlines & lowBits(done));
    if (done < count) {
        return done;
    }
    const std::uint64_t above = ~lowBits(from);
    return carryTail<mode>(p, lines, kept & above, classes.white & within & above, braces & above, from,
                           count, classes.newlines);
}

// The values that the block's semicolons end; gives how far it read (see
// fastBlock), with `from` just past the last ';' handled.
template <RulesReader::Mode mode>
__attribute__((always_inline)) inline std::size_t RulesReader::closeValues(const char* p, std::size_t blockAt,
                                                                           std::uint64_t semicolons,
                                                                           std::uint64_t kept,
                                                                           std::size_t count,
                                                                           std::size_t& from) {
    constexpr bool checked = mode == kChecked;
    // Locals, not members, across the allocations: they stay in registers.
    Elements& into = *into_;
    std::size_t appended = valuesAppended_;
    std::size_t done = count;
    for (std::uint64_t rest = semicolons; rest != 0; rest &= rest - 1) {
        const std::size_t semicolon = lowest(rest);
        const std::uint64_t bits = kept & lowBits(semicolon) & ~lowBits(from);
        if (!valueOpen_ && bits == 0) {
            if (checked && !justClosed_) {
                done = from;  // an empty value
                break;
            }
            justClosed_ = false;
            from = semicolon + 1;
            continue;
        }
        if (checked &&
            (valueOpen_ ? bits != 0 && (gap_ || (bits & 1) == 0 || !oneRun(bits)) : !oneRun(bits))) {
            done = from;  // words joined, in a value of this block or in the one carried in
            break;
        }
        if (!closeValue<mode>(into, p, blockAt, bits, semicolon)) {
            break;  // the findings limit
        }
        ++appended;
        from = semicolon + 1;
    }
    valuesAppended_ = appended;
    return done;
}

// Appends the value that the ';' at `semicolon` ends: the one carried in, or
// one of this block, whose kept bytes are `bits`. Gives false when the
// findings it settles reach the findings limit: then nothing is appended.
template <RulesReader::Mode mode>
__attribute__((always_inline)) inline bool RulesReader::closeValue(Elements& into, const char* p,
                                                                   std::size_t blockAt, std::uint64_t bits,
                                                                   std::size_t semicolon) {
    constexpr bool placed = mode == kChecked || mode == kPlaced;
    Place place{0, 0, blockAt + semicolon};
    if (valueOpen_) {
        if (bits != 0) {
            after_.offset = blockAt + highest(bits) + 1;
        }
        const bool straight = continues(p, bits);  // still one run in the text
        gap_ = false;
        flushHeld();
        if (mode == kChecked && stopped_) {
            return false;
        }
        place.begin = valueAt_.offset;
        place.end = after_.offset;
        if (straight) {
            put(into, pending_, pendingLength_ + (bits == 0 ? 0 : span(bits)), true);
            pending_ = nullptr;
        } else {
            materialize();
            appendBits(p, bits);
            put(into, openBytes_.data(), openBytes_.size(), false);
            openBytes_.clear();
        }
    } else {
        place.begin = blockAt + lowest(bits);
        place.end = blockAt + highest(bits) + 1;
        if (oneRun(bits)) {  // straight from the text
            put(into, p + lowest(bits), span(bits), true);
        } else {  // words joined, and no findings asked for: packed on the stack
            char packed[kPackRoom];
            put(into, packed, packWithin(shuffle_, p, bits, packed), false);
        }
    }
    if (placed && places_ != nullptr) {
        places_->push_back(place);
    }
    openLength_ = 0;
    valueOpen_ = gap_ = false;
    justClosed_ = false;
    return true;
}

// Counts the line feeds read and gives what positions in the block need.
template <bool positions>
__attribute__((always_inline)) inline RulesReader::BlockLines RulesReader::countLines(
    std::size_t blockAt, std::uint64_t newlines) {
    const BlockLines lines{blockAt, newlines, line_, lineStart_};
    if (positions && newlines != 0) {
        line_ += popCount(newlines);
        lineStart_ = blockAt + highest(newlines) + 1;
    }
    return lines;
}

RulesReader::Pos RulesReader::BlockLines::at(std::size_t i) const {
    const std::uint64_t below = newlines & lowBits(i);
    if (below == 0) {
        return Pos{blockAt + i, lineBefore, blockAt + i - lineStartBefore + 1};
    }
    const std::size_t start = blockAt + highest(below) + 1;
    return Pos{blockAt + i, lineBefore + popCount(below), blockAt + i - start + 1};
}

// The block ends with `tail`, the kept bytes after its last ';', and
// `whiteTail` and `braceTail`, the white space and braces there: the value
// they open or continue is carried to the next block. Gives `count`, or under
// findings, for words joined there, `from`, with the lines put back to before
// it: the byte engine reads from the last ';' on (or the whole block).
template <RulesReader::Mode mode>
__attribute__((always_inline)) inline std::size_t RulesReader::carryTail(
    const char* p, const BlockLines& lines, std::uint64_t tail, std::uint64_t whiteTail,
    std::uint64_t braceTail, std::size_t from, std::size_t count, std::uint64_t newlines) {
    constexpr bool checked = mode == kChecked;
    constexpr bool positions = mode != kBare;
    if (tail == 0) {
        const std::uint64_t droppedTail = whiteTail | braceTail;
        if (positions && valueOpen_ && droppedTail != 0) {
            if (!gap_) {
                gap_ = true;
                gapWhite_ = gapBrace_ = false;
                gapAt_ = lines.at(lowest(droppedTail));
            }
            gapWhite_ = gapWhite_ || whiteTail != 0;
            gapBrace_ = gapBrace_ || braceTail != 0;
        }
        return count;
    }
    if (checked && (valueOpen_ ? (gap_ || (tail & 1) == 0 || !oneRun(tail)) : !oneRun(tail))) {
        line_ = lines.lineBefore;
        lineStart_ = lines.lineStartBefore;
        const std::uint64_t before = newlines & lowBits(from);
        if (before != 0) {
            line_ += popCount(before);
            lineStart_ = lines.blockAt + highest(before) + 1;
        }
        return from;
    }
    const std::size_t first = lowest(tail);
    justClosed_ = false;
    if (!valueOpen_) {
        valueOpen_ = true;
        missingGiven_ = false;
        kindsGiven_ = 0;
        firstByte_ = 0;
        if (positions) {
            valueAt_ = lines.at(first);
        }
        if (oneRun(tail)) {
            pending_ = p + first;
            pendingLength_ = 0;
        }
    }
    if (pending_ != nullptr && pending_ + pendingLength_ == p + first && oneRun(tail)) {
        pendingLength_ += span(tail);
        openLength_ = pendingLength_;
    } else {
        materialize();
        appendBits(p, tail);
        openLength_ = openBytes_.size();
    }
    if (positions) {
        const std::size_t last = highest(tail);
        after_ = lines.at(last + 1);
        const std::uint64_t after = ~lowBits(last + 1);
        const std::uint64_t droppedAfter = (whiteTail | braceTail) & after;
        gap_ = droppedAfter != 0;
        if (gap_) {
            gapWhite_ = (whiteTail & after) != 0;
            gapBrace_ = (braceTail & after) != 0;
            gapAt_ = lines.at(lowest(droppedAfter));
        }
    } else {
        gap_ = false;  // not kept up; the run's contiguity is checked by address
    }
    return count;
}

// Whether the open value is a run of the text that `bits` of the block at p,
// from its first byte, continue.
bool RulesReader::continues(const char* p, std::uint64_t bits) const {
    return pending_ != nullptr && !gap_ && pending_ + pendingLength_ == p &&
           (bits == 0 || ((bits & 1) != 0 && oneRun(bits)));
}

// Appends the bytes of the block at the set bits (a whole block of the
// piece): a run straight; more packed straight into the open value's bytes by
// the byte shuffle where the CPU has it, else a run at a time (packing a byte
// at a time costs long values more than it saves short ones).
void RulesReader::appendBits(const char* block, std::uint64_t bits) {
    if (bits == 0) {
        return;
    }
    if (oneRun(bits)) {
        openBytes_.append(block + lowest(bits), span(bits));
    } else if (shuffle_) {
        openBytes_.added(packWithin(true, block, bits, openBytes_.room(kPackRoom)));
    } else {
        appendRuns(block, bits);
    }
}

// The open value's run still in the text goes to its buffer: the byte engine
// and the next piece see only the buffer.
void RulesReader::materializeRun() {
    openBytes_.append(pending_, pendingLength_);
    pending_ = nullptr;
}

void RulesReader::appendRuns(const char* block, std::uint64_t bits) {
    while (bits != 0) {
        const std::size_t low = lowest(bits);
        const std::uint64_t shifted = ~(bits >> low);
        const std::size_t length = shifted == 0 ? kBlock - low : lowest(shifted);
        openBytes_.append(block + low, length);
        bits &= ~lowBits(low + length);
    }
}

// `count` kept bytes at `at`, all on one line but for a last '\n'.
bool RulesReader::kept(const char* bytes, std::size_t count, Pos at) {
    if (!valueOpen_) {
        if (rules_.maxValues != 0 && valuesAppended_ == rules_.maxValues) {
            return stop(Finding::tooManyValues, at);
        }
        valueOpen_ = true;
        missingGiven_ = gap_ = false;
        kindsGiven_ = 0;
        firstByte_ = 0;
        openLength_ = 0;
        valueAt_ = at;
    }
    justClosed_ = false;
    if (openLength_ == 1 && firstByte_ == '/' && commentStart('/', bytes[0]) != CommentStart::kNone) {
        emit(Finding::commentLike, valueAt_, valuesAppended_);
    }
    if (gap_) {
        gap_ = false;
        if (gapWhite_) {
            emit(Finding::joinedWords, gapAt_, valuesAppended_);
        }
        if (gapBrace_) {
            emit(Finding::braceInValue, gapAt_, valuesAppended_);
        }
        flushHeld();
    }
    if (depth_ == 0 && (kindsGiven_ & Finding::outsideBraces) == 0) {
        kindsGiven_ |= Finding::outsideBraces;
        emit(Finding::outsideBraces, at, valuesAppended_);
    }
    std::size_t take = count;
    if (rules_.maxValueBytes != 0 && rules_.maxValueBytes - openLength_ < count) {
        take = rules_.maxValueBytes - openLength_;  // the limit is checked before a byte is kept
    }
    if (take != 0) {
        if (count == 1 && classes_[static_cast<unsigned char>(bytes[0])] == kNotable) {
            notable(bytes[0], at);
        }
        if (stopped_) {  // the findings limit
            return false;
        }
        openBytes_.append(bytes, take);
        openLength_ += take;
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
        if (openLength_ == 0) {
            if (c == '#') {
                emit(Finding::commentLike, at, valuesAppended_);
            } else {
                firstByte_ = '/';
            }
        }
        return;
    } else {
        kind = Finding::whiteSpaceInValue;
    }
    if ((kindsGiven_ & kind) == 0) {
        kindsGiven_ |= kind;
        emit(static_cast<Finding::Kind>(kind), at, valuesAppended_);
    }
}

void RulesReader::dropped(bool white, bool brace, Pos at) {
    if (!valueOpen_) {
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
    justClosed_ = true;  // "};" ends a statement, a nested block's too
    if (--depth_ == 0) {
        if (valueOpen_ && !missingGiven_) {
            // The list's last value: its ';' is missing before the '}'. Held
            // first, since it stands where the gap starts, before any brace in it.
            missingGiven_ = true;
            if (findings_ != nullptr) {
                holdFirst(Finding{Finding::missingSemicolon, after_.offset, after_.line, after_.column,
                                  valuesAppended_});
            }
        }
    }
}

void RulesReader::semicolon(Pos at) {
    if (valueOpen_) {
        gap_ = false;  // white space before a ';' joins nothing
        flushHeld();
        endValue(at.offset);
    } else if (!justClosed_) {
        emit(Finding::emptyValue, at, Finding::noValue);
    }
    justClosed_ = false;
}

void RulesReader::endValue(std::size_t semicolon) {
    if (stopped_) {  // the findings limit, reached by the findings this value settled
        return;
    }
    put(*into_, openBytes_.data(), openBytes_.size(), false);
    valueOpen_ = false;
    gap_ = false;
    if (places_ != nullptr) {
        places_->push_back(Place{valueAt_.offset, after_.offset, semicolon});
    }
    ++valuesAppended_;
    openBytes_.clear();
    openLength_ = 0;
}

// The limit's finding is the last, beyond maxFindings too.
bool RulesReader::stop(Finding::Kind kind, Pos at) {
    if (findings_ != nullptr && !stopped_) {
        findings_->push_back(Finding{kind, at.offset, at.line, at.column, Finding::noValue});
    }
    stopped_ = true;
    valueOpen_ = gap_ = false;
    heldCount_ = 0;
    heldMore_ = false;
    pending_ = nullptr;
    openBytes_.release();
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
    const Finding finding{kind, at.offset, at.line, at.column, openValueIndex()};
    if (!gap_) {
        give(finding);
    } else if (heldCount_ < kHeldPerGap) {
        held_[heldCount_++] = finding;
    } else if (!heldMore_) {
        heldMore_ = true;
        moreBraces_ = Finding{Finding::moreBraces, at.offset, at.line, at.column, openValueIndex()};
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
        case runOnStatement:
            return "words run across a line end into the next statement's block: a ';' likely missing";
        case joinedAddresses:
            return "two addresses in one element: a ';' likely missing between them";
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
