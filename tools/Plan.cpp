// SPDX-License-Identifier: MIT
#include "Plan.h"

#include <algorithm>
#include <cstring>

namespace tool {

void Plan::take(const std::vector<Edit>& edits) {
    // In the order given: an input value goes when any --remove names it;
    // an --add value stays unless a later --remove names it. Walking the
    // edits backwards, `removed` holds the later removes, and in the end
    // all of them.
    for (auto edit = edits.rbegin(); edit != edits.rend(); ++edit) {
        if (!edit->add) {
            removed.insert(edit->value);
        } else if (removed.count(edit->value) == 0) {
            appended.push_back(edit->value);
        }
    }
    std::reverse(appended.begin(), appended.end());
}

bool Seen::first(std::string_view value) {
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

void Seen::grow() {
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

Seen::Slot Seen::keep(std::uint32_t hash, std::string_view value) {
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

}  // namespace tool
