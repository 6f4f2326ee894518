// SPDX-License-Identifier: MIT
// Arbitrary bytes through the reader, checked against its invariants and
// against the literal model; then, with rules decoded from the first bytes,
// through every reading under rules, whole and in pieces.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "reference.h"
#include "require.h"

namespace {

using Finding = DnsArray::Finding;

// Reads one text in many ways and requires them to agree. The entry point checks the plain reader
// against the reference model, the written form and the C-string readers, then hands the same
// bytes to readUnderRules. There a single read is first held to the model and then becomes the
// measure for the checked, limited, piecewise, C and strict readings, each made into an array of
// its own. The exact overloads turn findings and places into tuples, so that whole lists compare
// field by field with ==.
std::vector<std::tuple<unsigned, std::size_t, std::size_t, std::size_t, std::size_t>> exact(
    const std::vector<Finding>& findings) {
    std::vector<std::tuple<unsigned, std::size_t, std::size_t, std::size_t, std::size_t>> out;
    for (const Finding& f : findings) {
        out.emplace_back(f.kind, f.offset, f.line, f.column, f.value);
    }
    return out;
}

std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> exact(
    const std::vector<DnsArray::Place>& places) {
    std::vector<std::tuple<std::size_t, std::size_t, std::size_t>> out;
    for (const DnsArray::Place& p : places) {
        out.emplace_back(p.begin, p.end, p.semicolon);
    }
    return out;
}

// The C reader, fed in pieces with their lengths and as NUL-terminated pieces,
// reads as readChecked: the latter form the text up to its first NUL.
void readThroughC(const std::string& text, const DnsArray::ReadRules& rules, std::uint32_t state) {
    // Filled by position: the flags, then the limit on values, then the limit on bytes in a value.
    const dnsarray_rules r = {
        (rules.whiteSpace == DnsArray::WhiteSpace::ascii ? DNSARRAY_ALL_WHITE_SPACE : 0U) |
            (rules.comments ? DNSARRAY_COMMENTS : 0U),
        rules.maxValues, rules.maxValueBytes};
    const std::string upToNul = text.c_str();
    // The first turn passes each piece with its length. The second passes the marker instead and
    // leaves the library to measure the piece.
    for (const bool measured : {false, true}) {
        const std::string& fed = measured ? upToNul : text;
        DnsArray expected;
        const std::vector<Finding> findings = expected.readChecked(fed, rules);
        dnsarray* a = dnsarray_new();
        dnsarray_reader* reader = dnsarray_reader_new(&r);
        require(a != nullptr && reader != nullptr, "the C reader could not be made");
        std::vector<Finding> got;
        // Feeds one piece or, when last is set, finishes; the piece and length are then ignored.
        // Findings gather in got across the calls, so their order is the order of the text.
        const auto step = [&](const char* piece, std::size_t length, bool last) {
            dnsarray_finding* block = nullptr;
            std::size_t count = 0;
            const int rc = last ? dnsarray_reader_finish(reader, a, &block, &count)
                                : dnsarray_reader_feed(reader, a, piece, length, &block, &count);
            // -E2BIG is accepted because the rules may hold limits that stop a read. Whether it
            // stopped in the right place shows in the values and findings compared below.
            require(rc == 0 || rc == -E2BIG, "the C reader failed");
            for (std::size_t k = 0; k < count; ++k) {
                got.push_back({static_cast<Finding::Kind>(block[k].kind), block[k].offset, block[k].line,
                               block[k].column, block[k].value});
            }
            // Each call's block belongs to the caller. It starts as null, which free accepts.
            std::free(block);
        };
        for (std::size_t at = 0; at < fed.size();) {
            // Unsigned arithmetic wraps, so the sequence is the same on every platform. The size
            // is taken from the upper bits, as the low bits of such a generator repeat quickly.
            state = state * 1103515245U + 12345U;
            // Gives 0 to 16 bytes, capped by what is left. An empty piece does not advance the
            // position, but the state has moved on, so the loop still gets forward.
            const std::size_t size = std::min<std::size_t>((state >> 16) % 17, fed.size() - at);
            // The copy gives the piece a terminating NUL of its own, which the measured form
            // needs; a pointer into the text would run on to its end.
            const std::string piece = fed.substr(at, size);
            step(piece.c_str(), measured ? DNSARRAY_NUL_TERMINATED : size, false);
            at += size;
        }
        step(nullptr, 0, true);
        std::vector<std::string> values;
        dnsarray_cursor cursor;
        const char* value = nullptr;
        std::size_t length = 0;
        for (dnsarray_cursor_init(&cursor, a); dnsarray_cursor_next(&cursor, &value, &length);) {
            // Built from pointer and length, so a value with a NUL inside is compared whole.
            values.emplace_back(value, length);
        }
        require(values == reference::values(expected), "the C reader reads other values");
        require(exact(got) == exact(findings), "the C reader finds other findings");
        dnsarray_reader_free(reader);
        dnsarray_free(a);
    }
}

// Byte 0 chooses the white space, the comments and whether bytes 1 and 2 are
// limits; the rest is the text. Piece sizes come from a generator seeded by
// the input, so that a crash replays.
void readUnderRules(const std::uint8_t* data, std::size_t size) {
    // The first three bytes hold the rules, so a shorter input has none to offer.
    if (size < 3) {
        return;
    }
    DnsArray::ReadRules rules;
    rules.whiteSpace = (data[0] & 1) != 0 ? DnsArray::WhiteSpace::ascii : DnsArray::WhiteSpace::spaces;
    rules.comments = (data[0] & 2) != 0;
    // A limit that comes out as 0 is the same setting as a clear bit. With data[0] = 5 and data[1]
    // = 10 the rules are ASCII white space, no comments, at most 10 % 8 = 2 values and no limit on
    // bytes.
    rules.maxValues = (data[0] & 4) != 0 ? data[1] % 8 : 0;
    rules.maxValueBytes = (data[0] & 8) != 0 ? data[2] % 8 : 0;
    const std::string text(reinterpret_cast<const char*>(data) + 3, size - 3);
    const reference::RulesRead expected = reference::readRules(text, rules);

    DnsArray read;
    // stoppedBy is 0 when no limit ended the read; otherwise it is the kind that the last finding
    // must have.
    require(read.read(text, rules) == (expected.stoppedBy == 0), "read's result disagrees with the model");
    require(reference::values(read) == expected.values, "read disagrees with the model");

    DnsArray checked;
    const std::vector<Finding> findings = checked.readChecked(text, rules);
    require(checked == read, "readChecked reads other values than read");
    require(expected.stoppedBy == 0 || (!findings.empty() && findings.back().kind == expected.stoppedBy),
            "a limit that stopped the read is not the last finding");
    for (std::size_t i = 0; i < findings.size(); ++i) {
        const Finding& f = findings[i];
        // An offset may equal the text's size, for a finding at its very end. Lines and columns
        // count from 1.
        require(f.offset <= text.size() && f.line >= 1 && f.column >= 1, "a finding stands outside the text");
        require(i == 0 || findings[i - 1].offset <= f.offset, "findings are not in text order");
        // The index may equal the number of values, one past the last that was stored.
        require(f.value == Finding::noValue || f.value <= checked.size(), "a finding names no value read");
    }

    if ((data[0] & 16) != 0) {  // a findings limit: the findings up to it, then the one that stops the read
        const std::size_t limit = 1 + data[1] % 16;
        DnsArray limited;
        const std::vector<Finding> cut = limited.readChecked(text, DnsArray::CheckRules(rules, limit));
        // The finding that reports a stop by the rules does not count towards the limit. With a
        // limit of 2, two findings and such a stop are within it, but three ordinary findings are
        // not.
        const bool within = findings.size() <= limit ||
                            (findings.size() == limit + 1 && findings.back().kind == expected.stoppedBy);
        std::vector<Finding> wanted = findings;
        if (!within) {
            // The first finding over the limit keeps its offset, line and column and only changes
            // kind and value. With a limit of 1 and three findings, the first stays, the second
            // becomes tooManyFindings and the third is gone.
            wanted.resize(limit + 1);
            wanted.back().kind = Finding::tooManyFindings;
            wanted.back().value = Finding::noValue;
        }
        require(exact(cut) == exact(wanted), "a findings limit cuts the findings elsewhere");
        // The sizes are compared first, so that std::equal cannot run past the end of read.
        require(limited.size() <= read.size() && std::equal(limited.begin(), limited.end(), read.begin()),
                "a findings limit reads other values than a prefix");
        require(!within || limited == read, "a findings limit not reached changes the values");
    }

    std::uint32_t state = static_cast<std::uint32_t>(size) * 2654435761U + data[0];
    DnsArray pieced;
    std::vector<Finding> piecedFindings;
    std::vector<DnsArray::Place> places;
    DnsArray::Reader reader(rules);
    for (std::size_t at = 0; at < text.size();) {
        state = state * 1103515245U + 12345U;
        const std::size_t piece = std::min<std::size_t>((state >> 16) % 17, text.size() - at);
        // Cuts can fall anywhere, inside a value or a comment, so the reader has to carry its
        // state across calls and count offsets from the start of the whole text.
        reader.feed(pieced, text.data() + at, piece, &piecedFindings, &places);
        at += piece;
    }
    // Must follow the last feed: a final value with no ';' after it is complete only when the
    // reader learns that the text has ended.
    reader.finish(pieced, &piecedFindings, &places);
    require(pieced == read, "the reader in pieces reads other values");
    require(exact(piecedFindings) == exact(findings), "the reader in pieces finds other findings");
    require(places.size() == pieced.size(), "a value without its place");
    DnsArray placed;
    std::vector<DnsArray::Place> placesAlone;
    DnsArray::Reader placer(rules);
    // Passing null for the findings shows that places do not depend on findings being collected.
    placer.feed(placed, text.data(), text.size(), nullptr, &placesAlone);
    placer.finish(placed, nullptr, &placesAlone);
    require(placed == read, "the reader asked for places alone reads other values");
    require(exact(placesAlone) == exact(places), "places asked for alone differ from places with findings");
    std::size_t i = 0;
    for (const std::string& value : pieced) {
        const DnsArray::Place& place = places[i++];
        // Bounds are tested before the text is indexed. Only the end bytes are compared, since
        // dropped bytes may stand between them. In " ab ;" the value "ab" has begin 1, end 3 and
        // semicolon 4.
        require(place.begin < place.end && place.end <= text.size() && text[place.begin] == value.front() &&
                    text[place.end - 1] == value.back(),
                "a place does not hold its value's first and last bytes");
        // noValue here marks a value that no ';' closed. Dropped bytes may separate the value from
        // its ';', so the offset can lie beyond end.
        require(place.semicolon == Finding::noValue ||
                    (place.semicolon >= place.end && text[place.semicolon] == ';'),
                "a place's ';' is not one");
    }

    // The state goes on from where the loop above left it, so the C reader gets a different set of
    // cuts.
    readThroughC(text, rules, state);

    DnsArray strict;
    Finding first{};
    const bool whole = strict.readStrict(text, rules, &first);
    require(whole == findings.empty(), "strict reading disagrees with the findings");
    // A strict read that fails must leave the array empty, not holding the values before the first
    // finding.
    require(whole ? strict == read : strict.empty(), "strict reading is not all or nothing");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);

    DnsArray array;
    array.splitArrayStr(text);
    const std::vector<std::string> got = reference::values(array);

    std::string joined;
    std::string readBack;
    for (const std::string& value : got) {
        require(!value.empty(), "a value is empty");
        require(value.find_first_of(" {};") == std::string::npos, "a value holds a separator");
        joined += value;
        // The written form shows a value only up to its first NUL, and one that starts with a NUL
        // shows nothing to read back. The values "a\0b" and "\0c" give "a;".
        const std::string upToNul = value.c_str();
        if (!upToNul.empty()) {
            readBack += upToNul + ";";
        }
    }
    std::string stripped;
    for (const char c : text) {
        if (!reference::isDropped(c) && c != ';') {
            stripped += c;
        }
    }
    // Shows that no byte was lost, added or moved, but not where the cuts fall; the comparison
    // with the model settles that.
    require(joined == stripped, "the values are not the text without its separators");
    require(got == reference::read(text), "the values differ from the literal reader's");

    // The written form reads back to each value up to its first NUL.
    DnsArray again(array.toString().c_str());
    require(reference::values(again) == reference::read(readBack), "the written form reads back differently");

    // The C-string readers see the text up to its first NUL.
    const std::vector<std::string> prefix = reference::read(text.c_str());
    DnsArray constructed(text.c_str());
    require(reference::values(constructed) == prefix, "the constructor disagrees");
    DnsArray populated;
    require(populated.populate(text.c_str()), "populate on an empty array gave false");
    require(reference::values(populated) == prefix, "populate disagrees");

    // removeChars, with a pattern of one to three bytes taken from the text.
    for (std::size_t width = 1; width <= 3 && width <= size; ++width) {
        const std::string pattern = std::string(text, 0, width).c_str();
        // A fresh copy for each width, because removeChars edits the string in place.
        std::string edited = text;
        array.removeChars(edited, pattern.c_str());
        require(edited == reference::removeAll(text, pattern), "removeChars disagrees");
    }

    // The same bytes serve again, now with the first three as rules and the rest as text.
    readUnderRules(data, size);
    return 0;
}
