// SPDX-License-Identifier: MIT
// The command line's edits as the library's edit plan takes them, and that
// plan over the values the filter reads: the filter and -i keep and add by
// one rule.
#ifndef DNSARRAY_TOOLS_PLAN_H
#define DNSARRAY_TOOLS_PLAN_H

#include <DnsArray.h>

#include <string_view>
#include <vector>

#include "../src/EditPlan.h"
#include "Options.h"

namespace tool {

using dnsarray_internal::ValueCompare;
using dnsarray_internal::ValueSet;

// The edits in the order given, as the library takes them: an input value
// goes when any --remove names it; an --add value stays unless a later
// --remove names it.
DnsArray::Edits editsOf(const Options& options);

class Plan {
public:
    explicit Plan(const Options& options) : edits_(editsOf(options)), plan_(edits_) {}
    Plan(const Plan&) = delete;
    Plan& operator=(const Plan&) = delete;

    // Whether the next input value stays.
    bool keeps(std::string_view value) { return plan_.keeps(value); }
    // Whether every input value stays, whatever it is.
    bool keepsAll() const { return edits_.remove.empty() && !edits_.unique; }
    // Whether keeps() would say yes to every value and note none of them.
    bool passesAll() const { return keepsAll() && !(edits_.addIfAbsent && !edits_.add.empty()); }
    // Once every input value was fed: the values to append, in order.
    std::vector<std::string_view> appended() { return plan_.appended(); }
    const DnsArray::Edits& edits() const { return edits_; }

private:
    const DnsArray::Edits edits_;
    dnsarray_internal::EditPlan plan_;
};

}  // namespace tool

#endif
