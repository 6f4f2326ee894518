// SPDX-License-Identifier: MIT
// Bytes decode into a sequence of operations, each checked against a plain
// std::vector model.
#include <DnsArray.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reference.h"
#include "require.h"

namespace {

// Drives a DnsArray and a vector of strings through the same calls and aborts at the first
// difference. Input hands out the fuzz bytes: each turn of the loop takes one byte as the
// operation number, then the operands its case asks for. A case applies its change to both
// containers, and many also check what the call returned. After the switch the whole contents are
// compared, so a case that changes one side must change the other. Array and model last for the
// whole input, so later operations work on the state that earlier ones left.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return size_ == 0; }
    std::uint8_t byte() {
        // Spent input reads as 0, so an operation cut off by the end of the data still gets
        // operands: an empty string, index 0.
        if (size_ == 0) {
            return 0;
        }
        --size_;
        return *data_++;
    }
    // A short string of any bytes, NUL included.
    std::string string() {
        // std::min takes its arguments by reference, so size_ is read after byte() has lowered it,
        // whichever argument is evaluated first. With the bytes 30, 'a', 'b' the length is min(30
        // % 24, 2) = 2 and the string is "ab".
        const std::size_t length = std::min<std::size_t>(byte() % 24, size_);
        std::string s(reinterpret_cast<const char*>(data_), length);
        data_ += length;
        size_ -= length;
        return s;
    }

private:
    // The next unread byte, borrowed from the caller and not owned. It moves in step with size_,
    // which counts the bytes left.
    const std::uint8_t* data_;
    std::size_t size_;
};

// The operations, each numbered by the byte that selects it (modulo their
// count). The corpus was made with these numbers: a new operation takes the
// next one, and none is renumbered.
enum Operation : unsigned {
    kAdd = 0,
    kRemove = 1,
    kIsPresent = 2,
    kSize = 3,
    kToArray = 4,
    kToString = 5,
    kCopyAndMove = 6,
    kSplitArrayStr = 7,
    kPopulate = 8,
    kErase = 9,
    kClear = 10,
    kEquality = 11,
    kNullTerminatedArray = 12,
    kRemoveChars = 13,
    kInsert = 14,
    kEraseRange = 15,
    kRemoveDuplicates = 16,
    kSwap = 17,
    kFrontAndBack = 18,
    kStringView = 19,
};
// Taken from the last enumerator, so a new operation must stand last in the enum for this count to
// include it.
constexpr unsigned kOperations = kStringView + 1;

void checkToArray(DnsArray& array, const std::vector<std::string>& model) {
    char** block = array.toArray();
    // The block's length comes from the model, which is sound because the check after each
    // operation keeps both sizes equal. Values are compared up to their first NUL, since a char*
    // shows no more: "a\0b" is expected as "a".
    for (std::size_t i = 0; i < model.size(); ++i) {
        require(std::string(block[i]) == model[i].c_str(), "toArray copied a wrong string");
        std::free(block[i]);
    }
    // The strings and the block are separate allocations, and the block goes last because it holds
    // the pointers to the strings.
    std::free(block);
}

void checkNullTerminated(const DnsArray& array, const std::vector<std::string>& model) {
    char** block = array.toNullTerminatedArray();
    std::size_t i = 0;
    for (; block[i] != nullptr; ++i) {
        // The bound is tested first, so a block that is too long fails here instead of indexing
        // past the model. One that is too short is caught after the loop.
        require(i < model.size() && std::string(block[i]) == model[i].c_str(),
                "toNullTerminatedArray copied a wrong string");
    }
    require(i == model.size(), "toNullTerminatedArray has the wrong length");
    DnsArray::freeArray(block);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Input in(data, size);
    DnsArray array;
    std::vector<std::string> model;
    // Each turn uses up at least the operation byte, so the loop ends. Byte 25, for instance,
    // selects 25 % 20 = 5, kToString.
    while (!in.empty()) {
        switch (static_cast<Operation>(in.byte() % kOperations)) {
            case kAdd: {
                const std::string value = in.string();
                array.add(value);
                model.push_back(value);
                break;
            }
            case kRemove: {
                const std::string value = in.string();
                array.remove(value);
                // Drops every equal value, so remove is held to the same and not to the first
                // match alone.
                model.erase(std::remove(model.begin(), model.end(), value), model.end());
                break;
            }
            case kIsPresent: {
                const std::string value = in.string();
                const bool expected = std::find(model.begin(), model.end(), value) != model.end();
                require(array.isPresent(value) == expected, "isPresent disagrees");
                break;
            }
            case kSize:
                require(array.size() == model.size(), "size disagrees");
                break;
            case kToArray:
                checkToArray(array, model);
                break;
            case kToString:
                // The model writes each value up to its first NUL: {"ab", "c"} gives "{ ab; c; }".
                require(array.toString() == reference::write(model), "toString disagrees");
                break;
            case kCopyAndMove: {
                DnsArray copy(array);
                require(reference::values(copy) == model, "a copy differs");
                // The extra value goes into the copy alone and reaches the array through a copy
                // assignment and a move assignment, so the final comparison covers both.
                copy.add("extra");
                DnsArray assigned;
                assigned = copy;
                array = std::move(assigned);
                model.push_back("extra");
                // Reads the moved-from object on purpose: being empty after a move is a rule of
                // this class, not of the language.
                require(assigned.size() == 0, "a moved-from array is not empty");
                break;
            }
            case kSplitArrayStr: {
                const std::string text = in.string();
                // Appends to what the array already holds and sees the whole text, NULs included.
                // The text "a b;;{c" adds "ab" and "c".
                array.splitArrayStr(text);
                for (std::string& value : reference::read(text)) {
                    model.push_back(std::move(value));
                }
                break;
            }
            case kPopulate: {
                const std::string text = in.string();
                const bool wasEmpty = model.empty();
                // populate fills only an empty array. Otherwise it must return false and change
                // nothing, which the comparison after the switch confirms. Both sides get the text
                // up to its first NUL.
                require(array.populate(text.c_str()) == wasEmpty, "populate gave the wrong answer");
                if (wasEmpty) {
                    model = reference::read(text.c_str());
                }
                break;
            }
            case kErase:
                // An empty model would make the modulo below divide by zero.
                if (!model.empty()) {
                    const std::size_t at = in.byte() % model.size();
                    const auto next = array.erase(std::next(array.cbegin(), static_cast<long>(at)));
                    model.erase(model.begin() + static_cast<long>(at));
                    // The iterator must stand where the erased element was, which is end() if that
                    // was the last one.
                    require(std::distance(array.begin(), next) == static_cast<long>(at),
                            "erase returned the wrong iterator");
                }
                break;
            case kClear:
                array.clear();
                model.clear();
                break;
            case kEquality: {
                const DnsArray same = DnsArray::fromValues(model.begin(), model.end());
                require(same == array && !(same != array), "equal arrays compare unequal");
                std::vector<std::string> other = model;
                const std::string value = in.string();
                // With no values the test stops before reading a byte, and back() is never called
                // on an empty vector.
                if (other.empty() || in.byte() % 2 == 0) {
                    other.push_back(value);
                } else {
                    other.back() = value;
                }
                // Worked out rather than assumed false, because the replacement may equal the
                // value it replaces.
                const bool equal = other == model;
                const DnsArray changed = DnsArray::fromValues(other.begin(), other.end());
                require((changed == array) == equal && (changed != array) == !equal, "== disagrees");
                break;
            }
            case kNullTerminatedArray:
                checkNullTerminated(array, model);
                break;
            case kRemoveChars: {
                std::string text = in.string();
                // removeChars takes its pattern as a C string, so the model's pattern is cut at
                // the first NUL too, while the text stays whole. Matches do not overlap: "aa"
                // removed from "aaa" leaves "a".
                const std::string pattern = in.string().c_str();
                const std::string expected = reference::removeAll(text, pattern);
                array.removeChars(text, pattern.c_str());
                require(text == expected, "removeChars disagrees");
                break;
            }
            case kInsert: {
                const std::string value = in.string();
                // The + 1 lets the position equal the size, an insertion at the end: three values
                // allow 0 to 3.
                const std::size_t at = in.byte() % (model.size() + 1);
                switch (in.byte() % 3) {
                    case 0: {
                        const auto it = array.insert(std::next(array.cbegin(), static_cast<long>(at)), value);
                        require(*it == value, "insert returned the wrong iterator");
                        model.insert(model.begin() + static_cast<long>(at), value);
                        break;
                    }
                    case 1:
                        array.push_back(value);
                        model.push_back(value);
                        break;
                    default:
                        // Builds the value from pointer and length, which keeps any NULs, and must
                        // return a reference to the new element.
                        require(array.emplace_back(value.data(), value.size()) == value,
                                "emplace_back's reference");
                        model.push_back(value);
                }
                break;
            }
            case kEraseRange: {
                const std::size_t first = in.byte() % (model.size() + 1);
                // Keeps first <= last <= size. With five values and first = 3 the byte is taken
                // modulo 3, so last is 3 to 5. An empty range is allowed and must erase nothing.
                const std::size_t last = first + in.byte() % (model.size() - first + 1);
                const auto next = array.erase(std::next(array.cbegin(), static_cast<long>(first)),
                                              std::next(array.cbegin(), static_cast<long>(last)));
                model.erase(model.begin() + static_cast<long>(first),
                            model.begin() + static_cast<long>(last));
                require(std::distance(array.begin(), next) == static_cast<long>(first),
                        "erase of a range returned the wrong iterator");
                break;
            }
            case kRemoveDuplicates: {
                // Keeps the first of each set of equal values, in order. For {a, b, a} that is {a,
                // b}, and the expected count of removals is 3 - 2 = 1.
                std::vector<std::string> kept;
                for (const std::string& value : model) {
                    if (std::find(kept.begin(), kept.end(), value) == kept.end()) {
                        kept.push_back(value);
                    }
                }
                require(array.removeDuplicates() == model.size() - kept.size(), "removeDuplicates' count");
                model = std::move(kept);
                break;
            }
            case kSwap: {
                DnsArray other = DnsArray::fromValues({in.string()});
                const std::vector<std::string> otherModel = reference::values(other);
                swap(array, other);
                require(reference::values(array) == otherModel && reference::values(other) == model, "swap");
                // The member swap undoes the free one, so the model stays as it was and the
                // comparison below checks the return trip.
                array.swap(other);
                break;
            }
            case kFrontAndBack:
                if (!model.empty()) {
                    // The const reference makes back() run on a const array, while front() runs on
                    // the mutable one.
                    const DnsArray& constant = array;
                    require(array.front() == model.front() && constant.back() == model.back(),
                            "front or back");
                }
                break;
            case kStringView: {
                const std::string value = in.string();
                const std::string_view view(value);
                require(array.isPresent(view) == array.isPresent(value),
                        "the string_view isPresent disagrees");
                // Half of the byte values also remove through the view; the others leave the array
                // alone after the lookup.
                if (in.byte() % 2 == 0) {
                    array.remove(view);
                    model.erase(std::remove(model.begin(), model.end(), value), model.end());
                }
                break;
            }
        }
        // Runs after read-only operations too, so a query that alters the array is caught at once
        // and not some operations later.
        require(reference::values(array) == model, "the elements differ from the model");
    }
    return 0;
}
