// SPDX-License-Identifier: MIT
/// @file
/// The values of a text as views, without building the element list: the same
/// reading as the constructor from text and `DnsArray::read` (one engine reads
/// for all of them), handed out as (pointer, length) pairs into the text.
///
/// Lifetime, in one paragraph: a `View` points into the text given to the
/// reader, or, for a value with dropped bytes inside (`"a b"` reads `"ab"`),
/// into the reader's own scratch bytes. Either way it is valid until the next
/// call of `next` (or the step of the iterator past the batch it belongs to)
/// and at most while the reader and the text live, unchanged. Copy a value
/// (`View::str`) to keep it. The reader keeps a pointer to the text and copies
/// none of it.
///
/// Cost per value: no allocation (a batch's views and scratch bytes are
/// reused from one batch to the next), the reader's own pass and the visitor,
/// which the compiler inlines: the library is called once per batch of about
/// 256 values (a piece of 16 KiB of text under other rules), not once per
/// value. Under the text form's rule, counting takes 7-45 instructions a
/// value and handing every value out (each written to a buffer) 75-150, where
/// building the list takes 260-370 (bench/README.md); a value with dropped
/// bytes inside costs the copy of its kept bytes, so long values with spaces
/// inside take about 500.
// The class comes first, whole: DnsArray.h defines it, then includes this.
#include <DnsArray.h>

#ifndef DNSARRAY_VIEWS_H
#define DNSARRAY_VIEWS_H

#include <cstddef>
#include <iterator>
#include <string>
#include <type_traits>
#if __cplusplus >= 201703L
#include <string_view>
#endif

/// A value read from a text: `size` bytes at `data`, valid as the reader that
/// gave it says (see `DnsArray::Views`). Values are never empty.
struct DnsArray::View {
    const char* data;  ///< the value's first byte; the bytes are not NUL-terminated
    std::size_t size;  ///< its length in bytes

    /// A copy of the value, to keep past the view's lifetime.
    std::string str() const { return std::string(data, size); }

#if __cplusplus >= 201703L
    /// The view as a string_view, with the same lifetime.
    operator std::string_view() const noexcept { return std::string_view(data, size); }
#endif
};

/// Reads a text under a set of rules and hands out its values as views, a
/// batch at a time, without building the element list: the values, places
/// and findings are exactly those that `read`, `readChecked` and
/// `Reader::feed` give for the same text under the same rules.
///
/// Example:
/// @code
///   const char text[] = "{ a; b c; }";
///   DnsArray::Views views(text, sizeof text - 1);
///   std::string seen;
///   for (DnsArray::View v : views) {
///       seen.append(v.data, v.size).append("|");
///   }
///   seen;  // "a|bc|"
///   DnsArray::Views::count("{ a; b; ;; c; }", 15);  // 3
/// @endcode
///
/// Three ways to walk: the range (`for (DnsArray::View v : views)`), the
/// visitor (`each`), both inlined in the caller's loop, and the batches
/// themselves (`next`, then `values()[0, size())`, with `places()` and
/// `findings()` of the same batch). A reader walks its text once; `begin`
/// starts from the batch it stands at.
///
/// Places, asked with `withPlaces`, stand in `places()`, one per view, as
/// `Reader::feed` gives them. Findings, asked with `withFindings`, come with
/// the batch that settles them, as `Reader::feed` gives them with a piece:
/// in text order, a finding's `value` indexing the values from the text's
/// first (a finding may come only with the batch after its value's).
///
/// Throws std::bad_alloc from the constructor and from `next`; after `next`
/// has thrown, the reader gives no more values (the views given before stay
/// as valid as they were).
class DNSARRAY_API DnsArray::Views {
public:
    /// What a reader gives beside the values: their places, the findings.
    enum Asks : unsigned {
        valuesAlone = 0,
        withPlaces = 1u << 0,
        withFindings = 1u << 1,
    };

    /// A reader of text[0, length) under `rules`, asked for what `asks` says.
    /// The text must stay as it is while the reader and its views live. A null
    /// `text` with length 0 is the empty text. Under `CheckRules`,
    /// `maxFindings` bounds the findings as `readChecked` bounds them.
    /// @{
    Views(const char* text, std::size_t length, const ReadRules& rules = ReadRules(),
          unsigned asks = valuesAlone);
    Views(const char* text, std::size_t length, const CheckRules& rules, unsigned asks = valuesAlone);
    /// @}
    ~Views();
    /// Not copyable: its views point into its own state.
    /// @{
    Views(const Views&) = delete;
    Views& operator=(const Views&) = delete;
    /// @}

    /// Reads the next batch: true when it holds values or findings, false
    /// once the text is read (then `size()` is 0). The views of the batch
    /// before are no longer valid.
    bool next();

    /// The batch that `next` read: `size()` views, and as many places when
    /// asked (else null), and `findingCount()` findings.
    /// @{
    std::size_t size() const { return size_; }
    const View* values() const { return values_; }
    const Place* places() const { return places_; }
    const Finding* findings() const { return findings_; }
    std::size_t findingCount() const { return findingCount_; }
    /// @}

    /// Whether the whole text was read: false when a limit stopped the read
    /// (the values before it were given), as `read` gives false. Meaningful
    /// once `next` has given false.
    bool complete() const;

    /// Calls `visit(view)` for each value of the batches still to be read (on a
    /// new reader: every value), in order, inlined in
    /// the loop over each batch. A visitor that returns a value stops the walk
    /// when it converts to false. Gives true when every value was visited and
    /// no limit stopped the read. Findings and places are not passed: walk the
    /// batches for those.
    template <class Visit>
    bool each(Visit visit) {
        while (next()) {
            const View* const values = values_;
            const std::size_t size = size_;
            for (std::size_t i = 0; i != size; ++i) {
                if (!visitOne(visit, values[i])) {
                    return false;
                }
            }
        }
        return complete();
    }

    /// The number of values of text[0, length) under `rules`, read by the
    /// same engine, building nothing and copying no byte. A limit of `rules`
    /// that stops the read stops the count there (a reader's `complete` tells
    /// whether one did).
    ///
    /// Throws std::bad_alloc (under rules other than the text form's).
    static std::size_t count(const char* text, std::size_t length, const ReadRules& rules = ReadRules());

    /// An input iterator over the values still to come; `place()` is the
    /// place of the value it stands at, when places were asked for.
    class iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = View;
        using difference_type = std::ptrdiff_t;
        using pointer = const View*;
        using reference = const View&;

        iterator() : views_(nullptr), at_(0) {}
        reference operator*() const { return views_->values_[at_]; }
        pointer operator->() const { return views_->values_ + at_; }
        const Place& place() const { return views_->places_[at_]; }
        iterator& operator++() {
            if (++at_ == views_->size_) {
                at_ = 0;
                if (!views_->nextValues()) {
                    views_ = nullptr;
                }
            }
            return *this;
        }
        bool operator==(const iterator& other) const { return views_ == other.views_ && at_ == other.at_; }
        bool operator!=(const iterator& other) const { return !(*this == other); }

    private:
        friend class Views;
        explicit iterator(Views* views) : views_(views), at_(0) {}
        Views* views_;
        std::size_t at_;
    };

    /// The range of the values still to come: the batch the reader stands at
    /// (the first, on a new reader), then every later one.
    /// @{
    iterator begin() { return size_ != 0 || nextValues() ? iterator(this) : iterator(); }
    iterator end() { return iterator(); }
    /// @}

private:
    // The next batch that holds values, past any that holds only findings.
    bool nextValues() {
        while (next()) {
            if (size_ != 0) {
                return true;
            }
        }
        return false;
    }
    template <class Visit>
    static bool visitOne(Visit& visit, const View& view) {
        return visitResult(visit, view, std::is_void<decltype(visit(view))>());
    }
    template <class Visit>
    static bool visitResult(Visit& visit, const View& view, std::true_type) {
        visit(view);
        return true;
    }
    template <class Visit>
    static bool visitResult(Visit& visit, const View& view, std::false_type) {
        return static_cast<bool>(visit(view));
    }

    struct State;
    State* state_;
    const View* values_;
    const Place* places_;
    const Finding* findings_;
    std::size_t size_;
    std::size_t findingCount_;
};

#endif
