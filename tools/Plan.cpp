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

std::string_view Seen::keep(std::string_view value) {
    if (value.size() > kBlock / 8) {  // a long one gets a block of its own
        std::unique_ptr<char[]> copy(new char[value.size()]);
        std::memcpy(copy.get(), value.data(), value.size());
        long_.push_back(std::move(copy));
        return {long_.back().get(), value.size()};
    }
    if (blocks_.empty() || used_ + value.size() > kBlock) {
        std::unique_ptr<char[]> block(new char[kBlock]);
        blocks_.push_back(std::move(block));
        used_ = 0;
    }
    char* const at = blocks_.back().get() + used_;
    std::memcpy(at, value.data(), value.size());
    used_ += value.size();
    return {at, value.size()};
}

}  // namespace tool
