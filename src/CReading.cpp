// SPDX-License-Identifier: MIT
// The C interface to reading under rules: the same engine as DnsArray's
// members, its findings copied into blocks the caller frees.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

#include "RulesReader.h"

using dnsarray_internal::Finding;
using dnsarray_internal::ReadRules;

static_assert(DNSARRAY_FINDING_JOINED_WORDS == Finding::joinedWords, "kinds agree");
static_assert(DNSARRAY_FINDING_BRACE_IN_VALUE == Finding::braceInValue, "kinds agree");
static_assert(DNSARRAY_FINDING_NESTED_BRACE == Finding::nestedBrace, "kinds agree");
static_assert(DNSARRAY_FINDING_UNBALANCED_BRACE == Finding::unbalancedBrace, "kinds agree");
static_assert(DNSARRAY_FINDING_OUTSIDE_BRACES == Finding::outsideBraces, "kinds agree");
static_assert(DNSARRAY_FINDING_EMPTY_VALUE == Finding::emptyValue, "kinds agree");
static_assert(DNSARRAY_FINDING_MISSING_SEMICOLON == Finding::missingSemicolon, "kinds agree");
static_assert(DNSARRAY_FINDING_WHITE_SPACE_IN_VALUE == Finding::whiteSpaceInValue, "kinds agree");
static_assert(DNSARRAY_FINDING_BYTE_ORDER_MARK == Finding::byteOrderMark, "kinds agree");
static_assert(DNSARRAY_FINDING_COMMENT_LIKE == Finding::commentLike, "kinds agree");
static_assert(DNSARRAY_FINDING_QUOTE == Finding::quote, "kinds agree");
static_assert(DNSARRAY_FINDING_NUL_BYTE == Finding::nulByte, "kinds agree");
static_assert(DNSARRAY_FINDING_OPEN_COMMENT == Finding::openComment, "kinds agree");
static_assert(DNSARRAY_FINDING_TOO_MANY_VALUES == Finding::tooManyValues, "kinds agree");
static_assert(DNSARRAY_FINDING_VALUE_TOO_LONG == Finding::valueTooLong, "kinds agree");
static_assert(DNSARRAY_FINDING_TOO_MANY_FINDINGS == Finding::tooManyFindings, "kinds agree");
static_assert(DNSARRAY_FINDING_MORE_BRACES == Finding::moreBraces, "kinds agree");
static_assert(DNSARRAY_FINDING_ALL == Finding::allKinds, "kinds agree");
static_assert(DNSARRAY_NO_VALUE == Finding::noValue, "no value agrees");

struct dnsarray_reader {
    explicit dnsarray_reader(const ReadRules& rules, std::size_t maxFindings = 0) noexcept
        : reader(rules, true, maxFindings) {}
    dnsarray_internal::RulesReader reader;
};

namespace {

constexpr unsigned kKnownFlags = DNSARRAY_ALL_WHITE_SPACE | DNSARRAY_COMMENTS;

// False for flags this library does not know: a newer caller's rule is not
// silently read as another.
bool toRules(const dnsarray_rules* in, ReadRules& out) {
    if (in == nullptr) {
        return true;
    }
    if ((in->flags & ~kKnownFlags) != 0) {
        return false;
    }
    out.whiteSpace = (in->flags & DNSARRAY_ALL_WHITE_SPACE) != 0 ? DnsArray::WhiteSpace::ascii
                                                                 : DnsArray::WhiteSpace::spaces;
    out.comments = (in->flags & DNSARRAY_COMMENTS) != 0;
    out.maxValues = in->max_values;
    out.maxValueBytes = in->max_value_bytes;
    return true;
}

using dnsarray_internal::measureText;

dnsarray_finding toC(const Finding& f) {
    return dnsarray_finding{f.kind, f.offset, f.line, f.column, f.value};
}

// The two structs are one layout, so that a read's findings leave in one copy.
static_assert(sizeof(Finding) == sizeof(dnsarray_finding) && alignof(Finding) == alignof(dnsarray_finding),
              "findings agree");
static_assert(offsetof(Finding, kind) == offsetof(dnsarray_finding, kind) &&
                  offsetof(Finding, offset) == offsetof(dnsarray_finding, offset) &&
                  offsetof(Finding, line) == offsetof(dnsarray_finding, line) &&
                  offsetof(Finding, column) == offsetof(dnsarray_finding, column) &&
                  offsetof(Finding, value) == offsetof(dnsarray_finding, value),
              "findings agree");
static_assert(sizeof(Finding::kind) == sizeof(dnsarray_finding::kind), "findings agree");
static_assert(std::is_trivially_copyable<Finding>::value, "findings copy as bytes");

// A malloc'd copy of `findings` (NULL for none) in *out; false when memory ran out.
bool exportFindings(const std::vector<Finding>& findings, dnsarray_finding** out, size_t* count) {
    dnsarray_finding* block = nullptr;
    if (!findings.empty()) {
        block = static_cast<dnsarray_finding*>(std::malloc(findings.size() * sizeof(dnsarray_finding)));
        if (block == nullptr) {
            return false;
        }
        std::memcpy(static_cast<void*>(block), findings.data(), findings.size() * sizeof(dnsarray_finding));
    }
    *out = block;
    *count = findings.size();
    return true;
}

}  // namespace

bool dnsarray_internal::cReadRules(const dnsarray_rules* in, ReadRules& out) { return toRules(in, out); }

const char* dnsarray_finding_describe(unsigned kind) {
    return Finding::describe(static_cast<Finding::Kind>(kind));
}

int dnsarray_read_rules(dnsarray* a, const char* text, size_t length, const dnsarray_rules* rules) {
    ReadRules r;
    if (a == nullptr || !measureText(text, length) || !toRules(rules, r)) {
        return -EINVAL;
    }
    try {
        return dnsarray_internal::readRules(a->elements, text, length, r) ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

namespace {

// The caller's block of findings, grown by realloc as pieces of the text give
// them. A vector grown by doubling, then copied out, wrote each finding three
// times into large blocks that the allocator gave back to the system between
// reads and paged in afresh: the faults and copies were most of a read with a
// finding a value. Here the block is the one large allocation; it grows in
// place or by remapping its pages, and each finding is written to it once.
class FindingsBlock {
public:
    FindingsBlock() = default;
    FindingsBlock(const FindingsBlock&) = delete;
    FindingsBlock& operator=(const FindingsBlock&) = delete;
    ~FindingsBlock() { std::free(block_); }

    bool append(const std::vector<Finding>& more) {
        if (more.size() > capacity_ - size_) {
            const std::size_t wanted = std::max(size_ + more.size(), 2 * capacity_);
            if (wanted > PTRDIFF_MAX / sizeof(dnsarray_finding)) {
                return false;
            }
            void* const grown = std::realloc(block_, wanted * sizeof(dnsarray_finding));
            if (grown == nullptr) {
                return false;
            }
            block_ = static_cast<dnsarray_finding*>(grown);
            capacity_ = wanted;
        }
        if (!more.empty()) {
            std::memcpy(static_cast<void*>(block_ + size_), more.data(),
                        more.size() * sizeof(dnsarray_finding));
            size_ += more.size();
        }
        return true;
    }

    // Hands the block to the caller: NULL for none, as exportFindings gives.
    void give(dnsarray_finding** out, size_t* count) {
        if (size_ == 0) {
            std::free(block_);
            block_ = nullptr;
        }
        *out = block_;
        *count = size_;
        block_ = nullptr;
    }

private:
    dnsarray_finding* block_ = nullptr;
    std::size_t size_ = 0;
    std::size_t capacity_ = 0;
};

// Pieces small enough that a piece's findings (one a byte at most) fit a
// vector that is allocated once, stays in the cache and is never given back;
// the reader gives the same findings whatever the pieces. 64 KiB pieces, whose
// vector outgrew the allocator's threshold, cost a read of 10,000 findings
// half again as much in one process's heap layout.
constexpr std::size_t kCheckedPiece = 4 * 1024;

int readChecked(dnsarray* a, const char* text, size_t length, const dnsarray_rules* rules,
                std::size_t maxFindings, dnsarray_finding** findings, size_t* count) {
    ReadRules r;
    if (a == nullptr || findings == nullptr || count == nullptr || !measureText(text, length) ||
        !toRules(rules, r)) {
        return -EINVAL;
    }
    try {
        dnsarray_internal::RulesReader reader(r, true, maxFindings);
        FindingsBlock block;
        std::vector<Finding> piece;
        bool whole = true;
        for (std::size_t at = 0; whole && at < length; at += kCheckedPiece) {
            piece.clear();
            whole =
                reader.feed(a->elements, text + at, std::min(kCheckedPiece, length - at), &piece, nullptr);
            if (!block.append(piece)) {
                return -ENOMEM;
            }
        }
        piece.clear();
        whole = reader.finish(a->elements, &piece, nullptr) && whole;
        if (!block.append(piece)) {
            return -ENOMEM;
        }
        block.give(findings, count);
        return whole ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

}  // namespace

int dnsarray_read_checked(dnsarray* a, const char* text, size_t length, const dnsarray_rules* rules,
                          dnsarray_finding** findings, size_t* count) {
    return readChecked(a, text, length, rules, 0, findings, count);
}

int dnsarray_read_checked_limited(dnsarray* a, const char* text, size_t length,
                                  const dnsarray_check_rules* rules, dnsarray_finding** findings,
                                  size_t* count) {
    return readChecked(a, text, length, rules == nullptr ? nullptr : &rules->rules,
                       rules == nullptr ? 0 : rules->max_findings, findings, count);
}

int dnsarray_read_strict(dnsarray* a, const char* text, size_t length, const dnsarray_rules* rules,
                         unsigned fail_on, dnsarray_finding* first) {
    ReadRules r;
    if (a == nullptr || !measureText(text, length) || !toRules(rules, r)) {
        return -EINVAL;
    }
    try {
        Finding why{};
        if (!dnsarray_internal::readStrict(a->elements, text, length, r, &why, fail_on)) {
            if (first != nullptr) {
                *first = toC(why);
            }
            return -EBADMSG;
        }
        return 0;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

int dnsarray_first_unwritable(const char* value, size_t length, const dnsarray_rules* rules, size_t* at) {
    ReadRules r;
    const bool none = dnsarray_internal::absent(value, length);
    if (at == nullptr || !measureText(value, length) || !toRules(rules, r)) {
        return -EINVAL;
    }
    if (none) {
        return 0;
    }
    const std::size_t first = DnsArray::firstUnwritable(value, length, r);
    if (first == std::string::npos) {
        return 0;
    }
    *at = first;
    return 1;
}

dnsarray_reader* dnsarray_reader_new(const dnsarray_rules* rules) {
    ReadRules r;
    if (!toRules(rules, r)) {
        return nullptr;
    }
    return new (std::nothrow) dnsarray_reader(r);
}

dnsarray_reader* dnsarray_reader_new_limited(const dnsarray_check_rules* rules) {
    ReadRules r;
    if (!toRules(rules == nullptr ? nullptr : &rules->rules, r)) {
        return nullptr;
    }
    return new (std::nothrow) dnsarray_reader(r, rules == nullptr ? 0 : rules->max_findings);
}

void dnsarray_reader_free(dnsarray_reader* reader) { delete reader; }

namespace {

int readerStep(dnsarray_reader* reader, dnsarray* a, const char* data, size_t size, bool last,
               dnsarray_finding** findings, size_t* count) {
    if (reader == nullptr || a == nullptr || (!last && !measureText(data, size)) ||
        ((findings == nullptr) != (count == nullptr))) {
        return -EINVAL;
    }
    try {
        std::vector<Finding> found;
        std::vector<Finding>* wanted = findings != nullptr ? &found : nullptr;
        const bool going = last ? reader->reader.finish(a->elements, wanted, nullptr)
                                : reader->reader.feed(a->elements, data, size, wanted, nullptr);
        if (findings != nullptr && !exportFindings(found, findings, count)) {
            return -ENOMEM;
        }
        return going ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

}  // namespace

int dnsarray_reader_feed(dnsarray_reader* reader, dnsarray* a, const char* data, size_t size,
                         dnsarray_finding** findings, size_t* count) {
    return readerStep(reader, a, data, size, false, findings, count);
}

int dnsarray_reader_finish(dnsarray_reader* reader, dnsarray* a, dnsarray_finding** findings, size_t* count) {
    return readerStep(reader, a, nullptr, 0, true, findings, count);
}
