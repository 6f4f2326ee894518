// SPDX-License-Identifier: MIT
// What a dry run prints: the change to a file as a unified diff.
#ifndef DNSARRAY_TOOLS_DIFF_H
#define DNSARRAY_TOOLS_DIFF_H

#include <string>
#include <string_view>

namespace tool {

// The unified diff that turns `before` into `after`, line by line, with three
// lines of context, as `diff -u` prints it: "--- FROM" and "+++ TO" (no
// times), then its hunks; empty when the texts are equal. A last line without
// a line feed is marked "\ No newline at end of file". The diff is a shortest
// one while up to about 2,000 lines change; past that it may show more lines
// than changed, and still turns `before` into `after`.
// Throws std::bad_alloc.
std::string unifiedDiff(std::string_view before, std::string_view after, const std::string& from,
                        const std::string& to);

}  // namespace tool

#endif
