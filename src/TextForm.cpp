#include <DnsArray.h>

#include <algorithm>
#include <cstring>

namespace {

// The reader drops these bytes wherever they stand, inside a value too.
bool isDropped(char c) { return c == ' ' || c == '{' || c == '}'; }

// Appends the one value that [first, last), a run without ';', holds once its
// dropped bytes are gone; a run made only of dropped bytes holds none.
void appendValue(std::list<std::string>& elements, const char* first, const char* last) {
    while (first != last && isDropped(*first)) {
        ++first;
    }
    while (last != first && isDropped(last[-1])) {
        --last;
    }
    if (first == last) {
        return;
    }
    std::size_t inner = 0;
    for (const char* p = first; p != last; ++p) {
        inner += isDropped(*p) ? 1U : 0U;
    }
    const auto span = static_cast<std::size_t>(last - first);
    if (inner == 0) {
        elements.emplace_back(first, span);
        return;
    }
    // Sized once, filled in place: no scratch copy of the value.
    std::string& value = elements.emplace_back(span - inner, '\0');
    char* out = &value[0];
    for (const char* p = first; p != last; ++p) {
        if (!isDropped(*p)) {
            *out++ = *p;
        }
    }
}

// One pass over the text: dropping bytes and then splitting at ';' gives the
// same values as splitting first, since no dropped byte is a ';'.
void readInto(std::list<std::string>& elements, const char* text, std::size_t length) {
    const char* const stop = text + length;
    const char* first = text;
    for (;;) {
        const auto* semicolon =
            static_cast<const char*>(std::memchr(first, ';', static_cast<std::size_t>(stop - first)));
        if (semicolon == nullptr) {
            appendValue(elements, first, stop);
            return;
        }
        appendValue(elements, first, semicolon);
        first = semicolon + 1;
    }
}

}  // namespace

DnsArray::DnsArray(const char* text) {
    if (text != nullptr) {
        readInto(elements_, text, std::strlen(text));
    }
}

bool DnsArray::populate(const char* text) {
    if (!elements_.empty()) {
        return false;
    }
    if (text != nullptr) {
        readInto(elements_, text, std::strlen(text));
    }
    return true;
}

void DnsArray::splitArrayStr(std::string text) { readInto(elements_, text.data(), text.size()); }

void DnsArray::removeChars(std::string& text, const char* pattern) {
    const std::size_t width = pattern == nullptr ? 0 : std::strlen(pattern);
    if (width == 0) {
        return;
    }
    std::size_t from = text.find(pattern, 0, width);
    if (from == std::string::npos) {
        return;
    }
    // Compact in place: each kept run moves left once, so the edit is linear.
    std::size_t to = from;
    for (;;) {
        from += width;
        const std::size_t next = text.find(pattern, from, width);
        const std::size_t runEnd = next == std::string::npos ? text.size() : next;
        std::copy(text.begin() + from, text.begin() + runEnd, text.begin() + to);
        to += runEnd - from;
        if (next == std::string::npos) {
            break;
        }
        from = next;
    }
    text.resize(to);
}

std::string DnsArray::toString() {
    std::size_t length = 3;  // "{ " and "}"
    for (const std::string& element : elements_) {
        length += std::strlen(element.c_str()) + 2;
    }
    std::string text;
    text.reserve(length);
    text += "{ ";
    for (const std::string& element : elements_) {
        text += element.c_str();
        text += "; ";
    }
    text += '}';
    return text;
}
