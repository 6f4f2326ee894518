// SPDX-License-Identifier: MIT
// The view reader: the readers' own engines, filling a batch of views instead
// of the element list. Under the text form's rule with nothing but values
// asked, the plain reader's pass (Reader.cpp) runs a batch of about kBatch
// values at a time; under any other rules, or for places or findings, the
// rules engine (Rules.cpp) is fed the text in pieces of kPiece bytes, each
// piece a batch, exactly as DnsArray::Reader is fed.
//
// The batch sizes: a call into the engine costs some 100 instructions, a
// fortieth of a value's under 256 values; 256 views (4 KiB) and a 16 KiB
// piece stay in the first-level cache with the text they point into.
#include "Views.h"

#include <DnsArray.h>

#include <algorithm>
#include <memory>
#include <vector>

#include "RulesReader.h"
#include "internal.h"

namespace {

constexpr std::size_t kBatch = 256;
constexpr std::size_t kPiece = 16 * 1024;

}  // namespace

struct DnsArray::Views::State {
    State(const char* text, std::size_t length, const ReadRules& rules, unsigned asks,
          std::size_t maxFindings)
        : text(text == nullptr ? "" : text),
          length(text == nullptr ? 0 : length),
          asks(asks),
          reader(rules, asks != valuesAlone, maxFindings) {
        if (asks == valuesAlone && dnsarray_internal::isPlainRules(rules)) {
            plain.reset(new dnsarray_internal::PlainViews(this->text, length));
            batch.views.reserve(kBatch + kBlockValues);
        } else {
            reader.viewInto(&batch);
        }
        // A batch's packed values are never more bytes than the text it read:
        // room for what a batch of long values reads, at once, where growing
        // from nothing took nine doublings (26 instructions a value on 64 KiB).
        batch.scratch.reserve(std::min(this->length, plain != nullptr ? kBatch * 128 : kPiece));
    }

    // The most values one block of the plain pass may end past the batch's
    // size: every other byte a ';'.
    static constexpr std::size_t kBlockValues = dnsarray_internal::kBlock / 2 + 2;

    // Fills the batch with the next values, or findings; false at the end.
    bool fill() {
        batch.clear();
        places.clear();
        findings.clear();
        if (plain != nullptr) {
            bool more = true;
            while (more && batch.views.empty()) {
                more = plain->fill(batch, kBatch);
            }
            ended = !more;
        } else {
            std::vector<Finding>* const found = (asks & withFindings) != 0 ? &findings : nullptr;
            std::vector<Place>* const placed = (asks & withPlaces) != 0 ? &places : nullptr;
            while (!ended && batch.views.empty() && findings.empty()) {
                if (at < length) {
                    const std::size_t piece = std::min(kPiece, length - at);
                    const bool going = reader.feed(unused, text + at, piece, found, placed);
                    at += piece;
                    if (!going) {
                        complete = false;
                        ended = true;
                    }
                } else {
                    complete = reader.finish(unused, found, placed);
                    ended = true;
                }
            }
        }
        batch.settle();
        return !batch.views.empty() || !findings.empty();
    }

    const char* text;
    std::size_t length;
    unsigned asks;
    std::size_t at = 0;  // the next piece, under rules
    bool ended = false;
    bool complete = true;
    std::unique_ptr<dnsarray_internal::PlainViews> plain;
    dnsarray_internal::RulesReader reader;
    dnsarray_internal::ViewBatch batch;
    std::vector<Place> places;
    std::vector<Finding> findings;
    dnsarray_internal::Elements unused;  // what the engine would append to: nothing, with views
};

DnsArray::Views::Views(const char* text, std::size_t length, const ReadRules& rules, unsigned asks)
    : state_(new State(text, length, rules, asks, 0)),
      values_(nullptr),
      places_(nullptr),
      findings_(nullptr),
      size_(0),
      findingCount_(0) {}

DnsArray::Views::Views(const char* text, std::size_t length, const CheckRules& rules, unsigned asks)
    : state_(new State(text, length, rules, asks, rules.maxFindings)),
      values_(nullptr),
      places_(nullptr),
      findings_(nullptr),
      size_(0),
      findingCount_(0) {}

DnsArray::Views::~Views() { delete state_; }

bool DnsArray::Views::next() {
    size_ = findingCount_ = 0;
    values_ = nullptr;
    places_ = nullptr;
    findings_ = nullptr;
    State& state = *state_;
    if (state.ended) {
        return false;
    }
    bool got;
    try {
        got = state.fill();
    } catch (...) {
        state.ended = true;
        state.complete = false;
        state.batch.clear();
        throw;
    }
    values_ = state.batch.views.data();
    size_ = state.batch.views.size();
    if ((state.asks & withPlaces) != 0) {
        places_ = state.places.data();
    }
    findings_ = state.findings.data();
    findingCount_ = state.findings.size();
    return got;
}

bool DnsArray::Views::complete() const { return state_->complete; }

std::size_t DnsArray::Views::count(const char* text, std::size_t length, const ReadRules& rules) {
    if (text == nullptr) {
        return 0;
    }
    if (dnsarray_internal::isPlainRules(rules)) {
        return dnsarray_internal::countPlain(text, length);
    }
    Views views(text, length, rules);
    std::size_t count = 0;
    while (views.next()) {
        count += views.size();
    }
    return count;
}
