// SPDX-License-Identifier: MIT
// The driver of bench/instruction_gate.py: reads or writes one of the
// benchmark's texts inside a function of its own, which the gate has callgrind
// count alone, and prints how many values that was.
//
// usage: instruction_counts OPERATION SHAPE SIZE
//   read       the constructor from text
//   write      the written form
//   floor      the same list built from values split beforehand, for comparison
//   rules      `read` under the configuration rules (the block path under rules)
//   places     a Reader asked for places alone, in 64 KiB pieces, every white
//              space dropped: the command's reader
//   checked    `readChecked` under the configuration rules
//   walk       the C++ iterator over the list, a length and a byte a value
//   walk_many  dnsarray_cursor_next_many over the same list, 64 at a time
//   walk_views dnsarray_cursor_next_views over the same list, 32 at a time
//   count      DnsArray::Views::count: the view reader counting, building nothing
//   views      the view reader's range, each value written out to a buffer
//   views_rules the same under the configuration rules
//   pack       dnsarray_values_pack into a 64 KiB buffer: what the Python batch calls
//   text       prints the text itself (for counting the command on it)
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <list>
#include <string>
#include <vector>

#include "texts.h"

// Counted: the constructor from text, building every element.
extern "C" __attribute__((noinline)) void dnsarray_counted_read(const char* text, DnsArray* out) {
    *out = DnsArray(text);
}

// Counted: the written form of the whole array.
extern "C" __attribute__((noinline)) void dnsarray_counted_write(const DnsArray* array, std::string* out) {
    *out = array->toString();
}

// Counted: the allocation floor of the benchmark, building the same list.
extern "C" __attribute__((noinline)) void dnsarray_counted_floor(const std::vector<std::string>* values,
                                                                 std::list<std::string>* out) {
    for (const std::string& value : *values) {
        out->emplace_back(value.data(), value.size());
    }
}

// Counted: reading under the configuration rules.
extern "C" __attribute__((noinline)) void dnsarray_counted_rules(const std::string* text, DnsArray* out) {
    out->read(*text, DnsArray::ReadRules::configuration());
}

// Counted: the command's reader, places alone.
extern "C" __attribute__((noinline)) void dnsarray_counted_places(const std::string* text, DnsArray* out,
                                                                  std::vector<DnsArray::Place>* places) {
    DnsArray::ReadRules rules;
    rules.whiteSpace = DnsArray::WhiteSpace::ascii;
    DnsArray::Reader reader(rules);
    constexpr std::size_t kPiece = 64 * 1024;
    for (std::size_t at = 0; at < text->size(); at += kPiece) {
        const std::size_t size = text->size() - at < kPiece ? text->size() - at : kPiece;
        reader.feed(*out, text->data() + at, size, nullptr, places);
    }
    reader.finish(*out, nullptr, places);
}

// Counted: a findings call.
extern "C" __attribute__((noinline)) void dnsarray_counted_checked(const std::string* text, DnsArray* out,
                                                                   std::vector<DnsArray::Finding>* findings) {
    *findings = out->readChecked(*text, DnsArray::ReadRules::configuration());
}

// Counted: the C++ iterator's walk.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_walk(const DnsArray* array) {
    std::size_t sum = 0;
    for (const std::string& value : *array) {
        sum += value.size() + static_cast<unsigned char>(value[0]);
    }
    return sum;
}

// Counted: the bulk export's walk, as a binding makes it.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_walk_many(const dnsarray* a) {
    std::size_t sum = 0;
    dnsarray_cursor cursor;
    dnsarray_cursor_init(&cursor, a);
    const char* values[64];
    std::size_t lengths[64];
    for (std::size_t got; (got = dnsarray_cursor_next_many(&cursor, values, lengths, 64)) != 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            sum += lengths[i] + static_cast<unsigned char>(values[i][0]);
        }
    }
    return sum;
}

// Counted: the walk in views, as a binding makes it.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_walk_views(const dnsarray* a) {
    std::size_t sum = 0;
    dnsarray_cursor cursor;
    dnsarray_cursor_init(&cursor, a);
    dnsarray_view views[32];
    for (std::size_t got; (got = dnsarray_cursor_next_views(&cursor, views, 32)) != 0;) {
        for (std::size_t i = 0; i < got; ++i) {
            sum += views[i].size + static_cast<unsigned char>(views[i].data[0]);
        }
    }
    return sum;
}

// Counted: the view reader counting.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_count(const std::string* text) {
    return DnsArray::Views::count(text->data(), text->size());
}

// Each value written out, one a line, as a consumer that needs no list does.
std::size_t writeOut(DnsArray::Views& views, std::vector<char>& out) {
    char* const start = out.data();
    char* to = start;
    std::size_t values = 0;
    for (DnsArray::View v : views) {
        std::memcpy(to, v.data, v.size);
        to += v.size;
        *to++ = '\n';
        ++values;
    }
    return to == start ? 0 : values;
}

// Counted: the view reader's range under the text form's rule, values written out.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_views(const std::string* text,
                                                                        std::vector<char>* out) {
    DnsArray::Views views(text->data(), text->size());
    return writeOut(views, *out);
}

// Counted: the same under the configuration rules.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_views_rules(const std::string* text,
                                                                              std::vector<char>* out) {
    DnsArray::Views views(text->data(), text->size(), DnsArray::ReadRules::configuration());
    return writeOut(views, *out);
}

// Counted: the C batch a binding calls, into a buffer it keeps.
extern "C" __attribute__((noinline)) std::size_t dnsarray_counted_pack(const std::string* text,
                                                                       std::vector<char>* out) {
    dnsarray_values* values = dnsarray_values_new(text->data(), text->size(), nullptr);
    std::size_t total = 0;
    for (int rc = 1; values != nullptr && rc == 1;) {
        std::size_t used = 0;
        std::size_t count = 0;
        rc = dnsarray_values_pack(values, out->data(), out->size(), &used, &count);
        total += count;
    }
    dnsarray_values_free(values);
    return total;
}

int main(int argc, char** argv) {
    const std::string operation = argc == 4 ? argv[1] : "";
    const char* const operations[] = {"read",        "write", "floor",     "rules",     "places",
                                      "checked",     "walk",  "walk_many", "count",     "views",
                                      "views_rules", "pack",  "text",      "walk_views"};
    bool known = false;
    for (const char* name : operations) {
        known = known || operation == name;
    }
    if (!known) {
        std::fprintf(stderr,
                     "usage: %s read|write|floor|rules|places|checked|walk|walk_many|walk_views|count|views|"
                     "views_rules|pack|text SHAPE SIZE\n",
                     argv[0]);
        return 2;
    }
    const std::string text = bench_texts::make(argv[2], std::strtoul(argv[3], nullptr, 10));
    if (operation == "text") {
        return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() ? 0 : 1;
    }
    DnsArray array;
    if (operation == "count" || operation == "views" || operation == "views_rules" || operation == "pack") {
        std::vector<char> out(operation == "pack" ? 64 * 1024 : 2 * text.size() + 1);
        const std::size_t values = operation == "count"         ? dnsarray_counted_count(&text)
                                   : operation == "views"       ? dnsarray_counted_views(&text, &out)
                                   : operation == "views_rules" ? dnsarray_counted_views_rules(&text, &out)
                                                                : dnsarray_counted_pack(&text, &out);
        std::printf("%zu\n", values);
        return values == 0 ? 1 : 0;
    }
    if (operation == "rules") {
        dnsarray_counted_rules(&text, &array);
    } else if (operation == "places") {
        std::vector<DnsArray::Place> places;
        dnsarray_counted_places(&text, &array, &places);
    } else if (operation == "checked") {
        std::vector<DnsArray::Finding> findings;
        dnsarray_counted_checked(&text, &array, &findings);
    } else if (operation == "walk") {
        array = DnsArray(text.c_str());
        if (dnsarray_counted_walk(&array) == 0) {
            return 1;
        }
    } else if (operation == "walk_many" || operation == "walk_views") {
        array = DnsArray(text.c_str());
        dnsarray* a = dnsarray_new();
        if (a == nullptr || dnsarray_read(a, text.c_str(), DNSARRAY_NUL_TERMINATED) != 0 ||
            (operation == "walk_many" ? dnsarray_counted_walk_many(a) : dnsarray_counted_walk_views(a)) ==
                0) {
            return 1;
        }
        dnsarray_free(a);
    } else if (operation == "read") {
        dnsarray_counted_read(text.c_str(), &array);
    } else if (operation == "floor") {
        array = DnsArray(text.c_str());
        const std::vector<std::string> values(array.begin(), array.end());
        std::list<std::string> list;
        dnsarray_counted_floor(&values, &list);
        if (list.size() != values.size()) {
            return 1;
        }
    } else {
        array = DnsArray(text.c_str());
        std::string written;
        dnsarray_counted_write(&array, &written);
        if (written.empty()) {
            return 1;
        }
    }
    std::printf("%zu\n", array.size());
    return 0;
}
