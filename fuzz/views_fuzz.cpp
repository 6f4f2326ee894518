// SPDX-License-Identifier: MIT
// Arbitrary bytes through the view reader, held to the list readers: the same
// values, places, findings and end, by batches, range, visitor and count; the
// whole input under the text form's rule, then under rules decoded as the
// reader target decodes them, so that both replay the reader's corpus.
#include <DnsArray.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "require.h"
#include "views_check.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(reinterpret_cast<const char*>(data), size);
    require(views_check::disagreement(text, DnsArray::ReadRules()).empty(),
            "the view reader disagrees under the text form's rule");
    if (size < 3) {
        return 0;
    }
    // Byte 0 chooses the white space, the comments and whether bytes 1 and 2
    // are limits; byte 1 also bounds the findings.
    DnsArray::ReadRules rules;
    rules.whiteSpace = (data[0] & 1) != 0 ? DnsArray::WhiteSpace::ascii : DnsArray::WhiteSpace::spaces;
    rules.comments = (data[0] & 2) != 0;
    rules.maxValues = (data[0] & 4) != 0 ? data[1] % 8 : 0;
    rules.maxValueBytes = (data[0] & 8) != 0 ? data[2] % 8 : 0;
    const std::size_t maxFindings = (data[0] & 16) != 0 ? data[1] % 5 : 0;
    require(views_check::disagreement(text.substr(3), rules, maxFindings).empty(),
            "the view reader disagrees under rules");
    return 0;
}
