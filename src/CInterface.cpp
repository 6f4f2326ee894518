// SPDX-License-Identifier: MIT
// The C interface to the array, its cursor and its exports: each function is
// a thin boundary around one DnsArray, catching std::bad_alloc there and
// comparing in place where a C++ member would first build a std::string.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <new>
#include <type_traits>

#include "internal.h"

using dnsarray_internal::Elements;
using dnsarray_internal::measureText;

namespace {

// Puts C calls onto the one list of strings inside a dnsarray, turning null arguments and
// exhausted memory into return values instead of exceptions. A text argument goes through
// measureText, which settles its pointer and length; an absent value is filtered out before that,
// since measuring makes it look like an empty one. The cursor functions walk the same list through
// two stored iterators, and the pointers they hand out lead into its elements, so those last only
// while the elements stay in the list unchanged. A cursor must be initialised or placed by a seek
// before it is stepped.
bool equals(const std::string& element, const char* value, std::size_t length) {
    return element.size() == length && (length == 0 || std::memcmp(element.data(), value, length) == 0);
}

}  // namespace

// Settles both arguments in place: after true, the caller can read length bytes at a text that is
// not null. A null text passes with length 0 or the marker and becomes an empty string, while null
// with length 3 is refused. "ab" with the marker gets length 2. The marker is tested before the
// upper bound so that it is not judged as a length itself.
bool dnsarray_internal::measureText(const char*& text, std::size_t& length) {
    if (text == nullptr) {
        if (length != 0 && length != DNSARRAY_NUL_TERMINATED) {
            return false;
        }
        text = "";
        length = 0;
    } else if (length == DNSARRAY_NUL_TERMINATED) {
        length = std::strlen(text);
    } else if (length > static_cast<std::size_t>(PTRDIFF_MAX)) {
        return false;  // past any object: a read of it would walk off the caller's memory
    }
    return true;
}

// The block comes from malloc so that C code can release it with free; null means memory ran out.
// Zero bytes inside s are copied too, so a caller that cares about them must pass the size along.
char* dnsarray_internal::copyOf(const std::string& s) {
    char* const block = static_cast<char*>(std::malloc(s.size() + 1));
    if (block != nullptr) {
        std::memcpy(block, s.data(), s.size());
        block[s.size()] = '\0';
    }
    return block;
}

dnsarray* dnsarray_new(void) { return new (std::nothrow) dnsarray; }

void dnsarray_free(dnsarray* a) { delete a; }

int dnsarray_read(dnsarray* a, const char* text, size_t length) {
    if (a == nullptr || !measureText(text, length)) {
        return -EINVAL;
    }
    try {
        dnsarray_internal::readInto(a->elements, text, length);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

int dnsarray_add(dnsarray* a, const char* value, size_t length) {
    // Tested before measureText, which turns a null value into an empty string that would then be
    // added. An absent value counts as success with nothing added.
    if (a != nullptr && dnsarray_internal::absent(value, length)) {
        return 0;
    }
    if (a == nullptr || !measureText(value, length)) {
        return -EINVAL;
    }
    try {
        // emplace_back on a list either adds the element or leaves the list as it was, so -ENOMEM
        // here means no change.
        a->elements.emplace_back(value, length);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

size_t dnsarray_remove(dnsarray* a, const char* value, size_t length) {
    if (a == nullptr || dnsarray_internal::absent(value, length) || !measureText(value, length)) {
        return 0;
    }
    Elements& elements = a->elements;
    // The count is the difference of the two sizes, because remove_if returns nothing before
    // C++20.
    const std::size_t before = elements.size();
    elements.remove_if([&](const std::string& element) { return equals(element, value, length); });
    return before - elements.size();
}

bool dnsarray_contains(const dnsarray* a, const char* value, size_t length) {
    if (a == nullptr || dnsarray_internal::absent(value, length) || !measureText(value, length)) {
        return false;
    }
    const Elements& elements = a->elements;
    return std::any_of(elements.begin(), elements.end(),
                       [&](const std::string& element) { return equals(element, value, length); });
}

size_t dnsarray_size(const dnsarray* a) { return a == nullptr ? 0 : a->elements.size(); }

int dnsarray_to_text(const dnsarray* a, char** text, size_t* length) {
    if (a == nullptr || text == nullptr) {
        return -EINVAL;
    }
    const Elements& elements = a->elements;
    // Written straight into the caller's block: no std::string in between.
    auto* out = static_cast<char*>(std::malloc(dnsarray_internal::writtenCapacity(elements) + 1));
    if (out == nullptr) {
        return -ENOMEM;
    }
    // The length comes from what writeInto really wrote, not from the capacity, which need only be
    // large enough. The one extra byte holds the terminator and is not counted.
    const std::size_t written = dnsarray_internal::writeInto(elements, out);
    out[written] = '\0';
    *text = out;
    if (length != nullptr) {
        *length = written;
    }
    return 0;
}

int dnsarray_to_strv(const dnsarray* a, char*** strv) {
    if (a == nullptr || strv == nullptr) {
        return -EINVAL;
    }
    try {
        *strv = dnsarray_internal::exportArray(a->elements, true);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

void dnsarray_strv_free(char** strv) { DnsArray::freeArray(strv); }

int dnsarray_foreach(const dnsarray* a, int (*visit)(const char* value, size_t length, void* user),
                     void* user) {
    if (a == nullptr || visit == nullptr) {
        return -EINVAL;
    }
    for (const std::string& element : a->elements) {
        // A result other than 0 ends the walk and is passed on as it is. The loop steps on from
        // this element after the call, so visit must leave it in the list.
        if (const int stop = visit(element.data(), element.size(), user)) {
            return stop;
        }
    }
    return 0;
}

void dnsarray_clear(dnsarray* a) {
    if (a != nullptr) {
        a->elements.clear();
    }
}

int dnsarray_copy(const dnsarray* a, dnsarray** copy) {
    if (a == nullptr || copy == nullptr) {
        return -EINVAL;
    }
    try {
        *copy = new dnsarray{a->elements};
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

bool dnsarray_equal(const dnsarray* a, const dnsarray* b) {
    if (a == nullptr || b == nullptr) {
        // A null array equals another null one or an empty one. Between two real arrays, order and
        // repeats count.
        const dnsarray* other = a == nullptr ? b : a;
        return other == nullptr || other->elements.empty();
    }
    return a->elements == b->elements;
}

int dnsarray_remove_duplicates(dnsarray* a, size_t* removed) {
    if (a == nullptr) {
        return -EINVAL;
    }
    try {
        const std::size_t count = dnsarray_internal::removeDuplicates(a->elements);
        if (removed != nullptr) {
            *removed = count;
        }
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

// The cursor keeps list iterators in its two pointers: a std::list iterator is
// one node pointer, trivially copied, so a C caller can hold it by value.
using Position = Elements::const_iterator;
// A library whose iterators carry extra checking data would fail this at build time, before store
// could write past the slot.
static_assert(sizeof(Position) == sizeof(const void*), "a list iterator fits a cursor slot");
static_assert(std::is_trivially_copyable<Position>::value, "a list iterator copies as bytes");

namespace {

// Copying the bytes, rather than casting the slot to an iterator, keeps within the aliasing rules.
void store(const void** slot, Position position) { std::memcpy(slot, &position, sizeof position); }

Position load(const void* const* slot) {
    Position position;
    std::memcpy(static_cast<void*>(&position), slot, sizeof position);
    return position;
}

}  // namespace

void dnsarray_cursor_init(dnsarray_cursor* cursor, const dnsarray* a) {
    if (cursor == nullptr) {
        return;
    }
    if (a == nullptr) {
        // Equal positions walk nothing.
        store(&cursor->at_, Position());
        store(&cursor->end_, Position());
        return;
    }
    store(&cursor->at_, a->elements.cbegin());
    // A list's end survives insertions, so elements appended while the cursor is still short of
    // the end are walked too. The element at the cursor must not be erased before the next step.
    store(&cursor->end_, a->elements.cend());
}

bool dnsarray_cursor_next(dnsarray_cursor* cursor, const char** value, size_t* length) {
    if (cursor == nullptr || value == nullptr || length == nullptr) {
        return false;
    }
    Position at = load(&cursor->at_);
    if (at == load(&cursor->end_)) {
        return false;
    }
    *value = at->data();
    *length = at->size();
    store(&cursor->at_, ++at);
    return true;
}

size_t dnsarray_cursor_next_many(dnsarray_cursor* cursor, const char** values, size_t* lengths,
                                 size_t capacity) {
    if (cursor == nullptr || values == nullptr || lengths == nullptr) {
        return 0;
    }
    Position at = load(&cursor->at_);
    const Position end = load(&cursor->end_);
    size_t stored = 0;
    // Stops at the capacity or the end, whichever comes first, and the next call resumes there:
    // five elements with capacity 2 give 2, 2, 1 and then 0.
    for (; stored < capacity && at != end; ++stored, ++at) {
        values[stored] = at->data();
        lengths[stored] = at->size();
    }
    store(&cursor->at_, at);
    return stored;
}

size_t dnsarray_cursor_next_views(dnsarray_cursor* cursor, dnsarray_view* views, size_t capacity) {
    if (cursor == nullptr || views == nullptr) {
        return 0;
    }
    Position at = load(&cursor->at_);
    const Position end = load(&cursor->end_);
    size_t stored = 0;
    for (; stored < capacity && at != end; ++stored, ++at) {
        views[stored] = dnsarray_view{at->data(), at->size()};
    }
    store(&cursor->at_, at);
    return stored;
}

size_t dnsarray_cursor_copy_many(dnsarray_cursor* cursor, char* buffer, size_t size, size_t* lengths,
                                 size_t capacity, size_t* used) {
    std::size_t written = 0;
    std::size_t copied = 0;
    if (cursor != nullptr && buffer != nullptr && lengths != nullptr) {
        Position at = load(&cursor->at_);
        const Position end = load(&cursor->end_);
        // The strict comparison keeps a byte for the terminator, and written never exceeds size,
        // so the subtraction cannot wrap. With size 8, "abc" and "def" take 4 bytes each and a
        // following "g" waits, since 1 < 0 fails. An element too long for the whole buffer gives 0
        // and leaves the cursor on it, so 0 alone does not mean the end.
        for (; copied < capacity && at != end && at->size() < size - written; ++copied, ++at) {
            std::memcpy(buffer + written, at->data(), at->size());
            written += at->size();
            buffer[written++] = '\0';
            lengths[copied] = at->size();
        }
        store(&cursor->at_, at);
    }
    if (used != nullptr) {
        *used = written;
    }
    return copied;
}

namespace {

// The position before element `index` (at most the size), reached from the
// nearer end of the list.
template <typename List>
auto positionOf(List& elements, std::size_t index) -> decltype(elements.begin()) {
    const std::size_t size = elements.size();
    // In a list of 10, index 7 is reached by 3 steps back from the end instead of 7 forward. An
    // index equal to the size gives the end itself.
    if (index <= size / 2) {
        return std::next(elements.begin(), static_cast<std::ptrdiff_t>(index));
    }
    return std::prev(elements.end(), static_cast<std::ptrdiff_t>(size - index));
}

}  // namespace

bool dnsarray_cursor_seek(dnsarray_cursor* cursor, const dnsarray* a, size_t index) {
    if (cursor == nullptr) {
        return false;
    }
    // Sets the end position, and for a null array an empty walk; the start is then overwritten
    // below.
    dnsarray_cursor_init(cursor, a);
    if (a == nullptr) {
        return false;
    }
    const Elements& elements = a->elements;
    const std::size_t size = elements.size();
    store(&cursor->at_, positionOf(elements, std::min(index, size)));
    return index < size;
}

int dnsarray_insert(dnsarray* a, size_t index, const char* value, size_t length) {
    if (a != nullptr && dnsarray_internal::absent(value, length)) {
        return 0;
    }
    if (a == nullptr || !measureText(value, length)) {
        return -EINVAL;
    }
    Elements& elements = a->elements;
    try {
        // An index past the end appends: with 3 elements, index 9 becomes 3, the end position.
        elements.emplace(positionOf(elements, std::min(index, elements.size())), value, length);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
    return 0;
}

size_t dnsarray_erase(dnsarray* a, size_t index, size_t count) {
    if (a == nullptr || index >= a->elements.size()) {
        return 0;
    }
    Elements& elements = a->elements;
    // The index is below the size here, so the subtraction cannot wrap. Of 5 elements, index 3
    // with a huge count erases 2.
    const std::size_t erased = std::min(count, elements.size() - index);
    const auto first = positionOf(elements, index);
    elements.erase(first, std::next(first, static_cast<std::ptrdiff_t>(erased)));
    return erased;
}

const char* dnsarray_version(void) { return DNSARRAY_VERSION; }
