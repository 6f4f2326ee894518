// SPDX-License-Identifier: MIT
#include "Plan.h"

#include <algorithm>

namespace tool {

DnsArray::Edits editsOf(const Options& options) {
    DnsArray::Edits edits;
    // Walking the edits backwards, `removed` holds the later removes, and in
    // the end all of them.
    ValueSet removed(0, ValueCompare{options.ignoreCase}, ValueCompare{options.ignoreCase});
    for (auto edit = options.edits.rbegin(); edit != options.edits.rend(); ++edit) {
        if (!edit->add) {
            if (removed.insert(edit->value).second) {
                edits.remove.push_back(edit->value);
            }
        } else if (removed.count(edit->value) == 0) {
            edits.add.push_back(edit->value);
        }
    }
    std::reverse(edits.add.begin(), edits.add.end());
    std::reverse(edits.remove.begin(), edits.remove.end());
    edits.unique = options.unique;
    edits.ignoreCase = options.ignoreCase;
    edits.addIfAbsent = options.ifAbsent;
    return edits;
}

}  // namespace tool
