// SPDX-License-Identifier: MIT
// The edit plan: which values of a list an edit keeps and which it appends,
// with the equality, case folding and hash that decide it. The library's edit
// and the command's filter both include this, so that the rule is written
// once; it is inline, since the command sees only the library's exports.
#ifndef DNSARRAY_SRC_EDITPLAN_H
#define DNSARRAY_SRC_EDITPLAN_H

#include <DnsArray.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace dnsarray_internal {

// ASCII capitals to small letters, every other byte as it is.
inline char foldCase(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// Equality and hashing by bytes, or by bytes with ASCII letters folded.
struct ValueCompare {
    bool ignoreCase;

    // Eight bytes a step (a byte a step cost a multiply's latency per byte),
    // every byte of the value in one word or another; noexcept, so that the
    // sets keep no hash beside each value.
    std::size_t operator()(std::string_view s) const noexcept {
        std::uint64_t h = 0x9e3779b97f4a7c15ULL ^ s.size();
        std::size_t i = 0;
        for (; i + 8 <= s.size(); i += 8) {
            h = mix(h, word(s.data() + i, 8));
        }
        if (i < s.size()) {
            h = mix(h, word(s.data() + i, s.size() - i));
        }
        h ^= h >> 32;
        h *= 0xd6e8feb86659fd93ULL;
        return static_cast<std::size_t>(h ^ (h >> 32));
    }
    bool operator()(std::string_view a, std::string_view b) const noexcept {
        if (!ignoreCase) {
            return a == b;
        }
        return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                                  [](char x, char y) { return foldCase(x) == foldCase(y); });
    }

private:
    static std::uint64_t mix(std::uint64_t h, std::uint64_t w) {
        h = (h ^ w) * 0xbf58476d1ce4e5b9ULL;
        return h ^ (h >> 29);
    }
    // One to eight bytes as a word (below eight, by loads that overlap: with
    // the length hashed too, no two values of a length give one word), ASCII
    // capitals folded to small letters all at once when case is ignored.
    std::uint64_t word(const char* p, std::size_t n) const noexcept {
        std::uint64_t w;
        if (n == 8) {
            std::memcpy(&w, p, 8);
        } else if (n >= 4) {
            std::uint32_t low;
            std::uint32_t high;
            std::memcpy(&low, p, 4);
            std::memcpy(&high, p + n - 4, 4);
            w = low | std::uint64_t{high} << 32;
        } else {
            const auto byte = [p](std::size_t i) { return std::uint64_t{static_cast<unsigned char>(p[i])}; };
            w = byte(0) | byte(n / 2) << 8 | byte(n - 1) << 16;
        }
        if (ignoreCase) {
            constexpr std::uint64_t ones = 0x0101010101010101ULL;
            const std::uint64_t low7 = w & 0x7f * ones;
            const std::uint64_t atLeastA = low7 + (0x80 - 'A') * ones;
            const std::uint64_t pastZ = low7 + (0x80 - 'Z' - 1) * ones;
            const std::uint64_t capitals = atLeastA & ~pastZ & ~w & 0x80 * ones;
            w |= capitals >> 2;  // 0x80 >> 2 is the case bit
        }
        return w;
    }
};

using ValueSet = std::unordered_set<std::string_view, ValueCompare, ValueCompare>;

// The distinct values seen so far: a copy of each, packed into large blocks,
// and a flat table of slots (a hash's low half, the length, the copy) probed
// in turn: a lookup reads one slot and, when hash and length match, the copy.
class Seen {
public:
    explicit Seen(bool ignoreCase) : compare_{ignoreCase} {}

    // True the first time `value` (or an equal one) comes.
    bool first(std::string_view value) {
        const auto hash = static_cast<std::uint32_t>(compare_(value));
        if (slots_.empty()) {
            slots_.resize(1024);
        }
        std::size_t mask = slots_.size() - 1;
        std::size_t i = hash & mask;
        for (; slots_[i].copy != nullptr; i = (i + 1) & mask) {
            const Slot& slot = slots_[i];
            if (slot.hash == hash && (slot.size == value.size() || slot.size == kLong) &&
                compare_(held(slot), value)) {
                return false;
            }
        }
        if (4 * (held_ + 1) > 3 * slots_.size()) {
            grow();
            mask = slots_.size() - 1;
            for (i = hash & mask; slots_[i].copy != nullptr; i = (i + 1) & mask) {
            }
        }
        slots_[i] = keep(hash, value);
        ++held_;
        return true;
    }

    // Nothing seen, as new; the first block of copies kept for the next list,
    // and a table grown large given back, so that a list after a large one
    // costs what it holds.
    void clear() {
        if (held_ == 0) {
            return;
        }
        if (slots_.size() > kSmall) {
            std::vector<Slot>(kSmall).swap(slots_);
        } else {
            std::fill(slots_.begin(), slots_.end(), Slot{});
        }
        held_ = 0;
        if (blocks_.size() > 1) {
            blocks_.resize(1);
        }
        used_ = 0;
        long_.clear();
    }

private:
    static constexpr std::size_t kSmall = 64;           // slots after a clear()
    static constexpr std::uint32_t kLong = 0xffffffff;  // a length that needs the copy's own
    struct Slot {
        std::uint32_t hash;
        std::uint32_t size;  // kLong: the copy starts with its length
        const char* copy;    // null: a free slot
    };
    static constexpr std::size_t kBlock = std::size_t{1} << 20;

    static std::string_view held(const Slot& slot) {
        if (slot.size != kLong) {
            return {slot.copy, slot.size};
        }
        std::size_t size;
        std::memcpy(&size, slot.copy, sizeof size);
        return {slot.copy + sizeof size, size};
    }

    void grow() {
        std::vector<Slot> bigger(2 * slots_.size());
        const std::size_t mask = bigger.size() - 1;
        for (const Slot& slot : slots_) {
            if (slot.copy != nullptr) {
                std::size_t i = slot.hash & mask;
                while (bigger[i].copy != nullptr) {
                    i = (i + 1) & mask;
                }
                bigger[i] = slot;
            }
        }
        slots_.swap(bigger);
    }

    Slot keep(std::uint32_t hash, std::string_view value) {
        const std::size_t size = value.size();
        if (size >= kLong) {
            long_.reserve(long_.size() + 1);
            long_.emplace_back(new char[sizeof size + size]);
            char* const at = long_.back().get();
            std::memcpy(at, &size, sizeof size);
            std::memcpy(at + sizeof size, value.data(), size);
            return Slot{hash, kLong, at};
        }
        char* at;
        if (size > kBlock / 8) {  // a long one gets a block of its own
            long_.reserve(long_.size() + 1);
            long_.emplace_back(new char[size]);
            at = long_.back().get();
        } else {
            if (blocks_.empty() || used_ + size > kBlock) {
                blocks_.reserve(blocks_.size() + 1);
                blocks_.emplace_back(new char[kBlock]);
                used_ = 0;
            }
            at = blocks_.back().get() + used_;
            used_ += size;
        }
        // A null copy marks a free slot: an empty value still gets an address.
        std::memcpy(at, value.data(), size);
        return Slot{hash, static_cast<std::uint32_t>(size), at};
    }

    ValueCompare compare_;
    std::vector<Slot> slots_;  // a power of two of them, at most three quarters full
    std::size_t held_ = 0;
    std::vector<std::unique_ptr<char[]>> blocks_;  // the last one is being filled
    std::size_t used_ = 0;
    std::vector<std::unique_ptr<char[]>> long_;
};

// How the values of a list compare with an edit's.
enum class Match : unsigned char {
    kBytes,  // byte for byte (a bare list's values)
    kWords,  // word for word, a quoted word that could stand bare as that word
             // (`"lab"` is `lab`), and a removal of one address matching the
             // element of that address with `port`, `key` or `tls` words after it
};

// Whether `c` may stand in a word written bare.
inline bool bareByte(char c) {
    const auto b = static_cast<unsigned char>(c);
    return b > 0x20 && b != 0x7f && c != '"' && c != ';' && c != '{' && c != '}' && c != '\\' && c != '#';
}

// The words of an element's value as they compare: each quoted word that
// could be written bare is written bare. `value` itself when it holds no
// quote; else the words are put in `scratch`.
inline std::string_view elementWords(std::string_view value, std::string& scratch) {
    if (value.find('"') == std::string_view::npos) {
        return value;
    }
    scratch.clear();
    std::size_t i = 0;
    while (i < value.size()) {
        if (value[i] != '"') {
            scratch += value[i++];
            continue;
        }
        std::size_t close = i + 1;
        while (close < value.size() && value[close] != '"') {
            close += value[close] == '\\' ? 2 : 1;
        }
        const std::string_view inner = value.substr(i + 1, std::min(close, value.size()) - i - 1);
        const bool bare = close < value.size() && !inner.empty() && inner[0] != '!' &&
                          std::all_of(inner.begin(), inner.end(), bareByte) &&
                          inner.find("//") == std::string_view::npos &&
                          inner.find("/*") == std::string_view::npos;
        if (bare) {
            scratch.append(inner.data(), inner.size());
        } else {
            scratch.append(value.data() + i, std::min(close + 1, value.size()) - i);
        }
        i = close + 1;
    }
    return scratch;
}

// The address that an element's words start with, when `port`, `key` or
// `tls` words follow it; else empty.
inline std::string_view addressOf(std::string_view words) {
    const std::size_t space = words.find(' ');
    if (space == std::string_view::npos) {
        return std::string_view();
    }
    const std::string_view next = words.substr(space + 1, words.find(' ', space + 1) - space - 1);
    const ValueCompare folded{true};
    return folded(next, "port") || folded(next, "key") || folded(next, "tls") ? words.substr(0, space)
                                                                              : std::string_view();
}

// Which values an edit keeps and which it appends, fed the list's values in
// order: an element equal to a removal goes, and with `unique` one equal to
// an element before it; then each addition comes, unless `unique` finds it
// kept already, or `addIfAbsent` finds it kept or added before. Under
// Match::kWords an addition is kept already when an element matches it as a
// removal would. Holds views of the strings of `edits`, which must outlive it.
class EditPlan {
public:
    explicit EditPlan(const DnsArray::Edits& edits, Match match = Match::kBytes)
        : edits_(edits),
          words_(match == Match::kWords),
          removed_(0, ValueCompare{edits.ignoreCase}, ValueCompare{edits.ignoreCase}),
          adds_(0, ValueCompare{edits.ignoreCase}, ValueCompare{edits.ignoreCase}),
          present_(0, ValueCompare{edits.ignoreCase}, ValueCompare{edits.ignoreCase}),
          seen_(edits.ignoreCase),
          matched_(edits.remove.size(), false) {
        // Every key made here, once: a plan restarted list after list makes
        // none, so that the views of them the sets hold stay.
        keys_.reserve(words_ ? edits.remove.size() + edits.add.size() : 0);
        for (std::size_t i = 0; i < edits.remove.size(); ++i) {
            removed_.emplace(key(edits.remove[i]), i);
        }
        if (edits.addIfAbsent && !edits.unique) {
            addKeys_.reserve(edits.add.size());
            for (const std::string& add : edits.add) {
                addKeys_.push_back(key(add));
                adds_.insert(addKeys_.back());
            }
        }
    }

    // Whether the next value of the list stays.
    bool keeps(std::string_view value) {
        if (removed_.empty() && !edits_.unique && adds_.empty()) {
            return true;  // nothing to remove, and nothing to note: no value's words needed
        }
        if (!removed_.empty() || words_) {
            value = words_ ? elementWords(value, scratch_) : value;
            if (!removed_.empty() && (hits(value) || (words_ && hits(addressOf(value))))) {
                ++removed;
                return false;
            }
        }
        if (edits_.unique) {
            return seen_.first(value);
        }
        if (!adds_.empty()) {
            note(value);
            if (words_) {
                note(addressOf(value));
            }
        }
        return true;
    }

    // Once every value was fed: the values to append, in order.
    std::vector<std::string_view> appended() {
        std::vector<std::string_view> out;
        appended(out);
        return out;
    }
    // The same, into `out`, whose storage is kept.
    void appended(std::vector<std::string_view>& out) {
        out.clear();
        for (std::size_t i = 0; i < edits_.add.size(); ++i) {
            const std::string& value = edits_.add[i];
            const std::string_view compared = words_ ? elementWords(value, scratch_) : value;
            if (edits_.unique ? !seen_.first(compared)
                              : edits_.addIfAbsent && !present_.insert(addKeys_[i]).second) {
                continue;
            }
            out.push_back(value);
        }
        added = out.size();
    }

    // Ready for the next list: the same edits, nothing of this list seen.
    void restart() {
        present_.clear();
        seen_.clear();
        std::fill(matched_.begin(), matched_.end(), false);
        removed = 0;
        added = 0;
    }

    // Whether removal `i` of the edits matched an element.
    bool matched(std::size_t i) const {
        const auto first =
            removed_.find(words_ ? elementWords(edits_.remove[i], scratch_) : edits_.remove[i]);
        return first != removed_.end() && matched_[first->second];
    }

    std::size_t removed = 0;  // elements removed so far
    std::size_t added = 0;    // values appended, once appended() gave them

private:
    using Keys = std::unordered_map<std::string_view, std::size_t, ValueCompare, ValueCompare>;

    // How `value` of the edits compares, held as long as the plan.
    std::string_view key(const std::string& value) {
        if (!words_) {
            return value;
        }
        std::string words;
        const std::string_view compared = elementWords(value, words);
        if (compared.data() == value.data()) {
            return value;
        }
        keys_.push_back(std::move(words));
        return keys_.back();
    }
    bool hits(std::string_view value) {
        if (value.empty() && words_) {
            return false;
        }
        const auto at = removed_.find(value);
        if (at == removed_.end()) {
            return false;
        }
        matched_[at->second] = true;
        return true;
    }
    void note(std::string_view value) {
        const auto add = adds_.find(value);
        if (add != adds_.end()) {
            present_.insert(*add);
        }
    }

    const DnsArray::Edits& edits_;
    const bool words_;
    Keys removed_;      // how each removal compares, and the first removal of it
    ValueSet adds_;     // for addIfAbsent: the values to add...
    ValueSet present_;  // ...and those of them kept or added
    Seen seen_;         // for unique: every value kept so far
    std::vector<bool> matched_;
    std::vector<std::string> keys_;          // reserved: views of them stay
    std::vector<std::string_view> addKeys_;  // for addIfAbsent: how each of `add` compares
    mutable std::string scratch_;
};

}  // namespace dnsarray_internal

#endif
