// SPDX-License-Identifier: MIT
// What opens a comment, for every reader, the writer, paths and the command;
// Classify.h holds it to byteClass at compile time.
#ifndef DNSARRAY_SRC_COMMENTS_H
#define DNSARRAY_SRC_COMMENTS_H

namespace dnsarray_internal {

// Where comments count: '#' and "//" to the line end, "/*" to the next "*/".
// A '/' opens one only with the byte after it: `next` is that byte, or '\0'
// at the text's end (a NUL opens nothing).
enum class CommentStart : unsigned char { kNone, kLine, kBlock };

constexpr CommentStart commentStart(char c, char next) {
    return c == '#'      ? CommentStart::kLine
           : c != '/'    ? CommentStart::kNone
           : next == '/' ? CommentStart::kLine
           : next == '*' ? CommentStart::kBlock
                         : CommentStart::kNone;
}

// The comment that text[at] opens, text ending at `end`.
constexpr CommentStart commentAt(const char* at, const char* end) {
    return commentStart(*at, at + 1 < end ? at[1] : '\0');
}

}  // namespace dnsarray_internal

#endif  // DNSARRAY_SRC_COMMENTS_H
