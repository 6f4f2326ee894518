// SPDX-License-Identifier: MIT
// The C interface to the statement reader: the same engine as DnsArray's
// members, its results copied into blocks the caller releases.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>
#include <vector>

#include "Located.h"
#include "StatementParser.h"
#include "Statements.h"
#include "internal.h"

using dnsarray_internal::Finding;
using dnsarray_internal::ListLookup;
using dnsarray_internal::Place;
using dnsarray_internal::StatementList;
using dnsarray_internal::StatementRules;

// Runs the statement engine over a text for C callers and turns its C++ results into plain structs
// in malloc'd blocks. The entry points check their arguments, measure the text, run the engine
// inside a try and translate the outcome into 0 or a negative errno value. Results built in
// several blocks are handed over after the allocations they depend on, so a failure midway has to
// free what was already built. A path or message is a block of its own inside a result, which is
// why such results have their own free functions. The asserts let finding kinds cross over as
// plain numbers.
static_assert(DNSARRAY_FINDING_OPEN_QUOTE == Finding::openQuote, "kinds agree");
static_assert(DNSARRAY_FINDING_NESTED_LIST == Finding::nestedList, "kinds agree");
static_assert(DNSARRAY_FINDING_TOO_DEEP == Finding::tooDeep, "kinds agree");
static_assert(DNSARRAY_FINDING_RUN_ON_STATEMENT == Finding::runOnStatement, "kinds agree");
static_assert(DNSARRAY_FINDING_JOINED_ADDRESSES == Finding::joinedAddresses, "kinds agree");

namespace {

// A null pointer keeps the engine's own defaults. A given struct replaces all four limits, its
// zeros included, so a caller cannot leave one field to the default by omission unless the default
// is the same.
StatementRules toRules(const dnsarray_statement_rules* in) {
    StatementRules rules;
    if (in != nullptr) {
        rules.maxValues = in->max_values;
        rules.maxValueBytes = in->max_value_bytes;
        rules.maxDepth = in->max_depth;
        rules.maxFindings = in->max_findings;
    }
    return rules;
}

// A malloc'd copy of `items` converted by `convert`, NULL for none; false when
// memory ran out.
template <class From, class To, class Convert>
bool exportBlock(const std::vector<From>& items, To** out, Convert convert) {
    To* block = nullptr;
    if (!items.empty()) {
        block = static_cast<To*>(std::malloc(items.size() * sizeof(To)));
        if (block == nullptr) {
            return false;
        }
        // Items are assigned into raw malloc memory, so To must be a plain C struct. A failure
        // inside convert would go unnoticed here, so structs that own a copied path or message are
        // built in loops of their own that check each one.
        for (std::size_t i = 0; i < items.size(); ++i) {
            block[i] = convert(items[i]);
        }
    }
    *out = block;
    return true;
}

dnsarray_finding toC(const Finding& f) {
    return dnsarray_finding{f.kind, f.offset, f.line, f.column, f.value};
}

dnsarray_place toC(const Place& p) { return dnsarray_place{p.begin, p.end, p.semicolon}; }

// The list with its path copied; path NULL when memory ran out.
dnsarray_statement_list toC(const StatementList& l) {
    // The size travels beside the path because the path may hold zero bytes. The caller owns the
    // copy, and has to check it for null before relying on the struct.
    return dnsarray_statement_list{
        dnsarray_internal::copyOf(l.path), l.path.size(), l.offset, l.line, l.column, l.open, l.close};
}

// Each outcome has its own code, so a C caller can tell a missing list from an ambiguous or
// malformed path without reading the message. The last return is reached only by a value outside
// the cases.
int errorOf(ListLookup::Outcome outcome) {
    switch (outcome) {
        case ListLookup::found:
            return 0;
        case ListLookup::noList:
            return -ENOENT;
        case ListLookup::severalLists:
            return -ENOTUNIQ;
        case ListLookup::notAList:
            return -ENOTDIR;
        case ListLookup::badPath:
            return -EBADMSG;
        case ListLookup::stopped:
            return -E2BIG;
    }
    return -EINVAL;
}

}  // namespace

// The result goes out without a length, so a zero byte in the message would cut it short; each
// becomes a backslash and the digit 0 instead. That takes one byte more per zero byte: a message
// of 5 bytes with one zero byte needs 5 + 1 + 1 = 7, terminator included.
char* dnsarray_internal::cMessage(const std::string& message) {
    const std::size_t nuls = static_cast<std::size_t>(std::count(message.begin(), message.end(), '\0'));
    char* const copy = static_cast<char*>(std::malloc(message.size() + nuls + 1));
    if (copy != nullptr) {
        char* out = copy;
        for (const char c : message) {
            if (c == '\0') {
                *out++ = '\\';
                *out++ = '0';
            } else {
                *out++ = c;
            }
        }
        *out = '\0';
    }
    return copy;
}

DnsArray::StatementRules dnsarray_internal::cStatementRules(const dnsarray_statement_rules* in) {
    return toRules(in);
}

// Frees what the lookup owns and zeroes it, so releasing it twice does nothing the second time.
// Fields left null are fine, since free ignores null. The struct must have been filled by a read
// or zeroed, never left uninitialised.
void dnsarray_list_lookup_release(dnsarray_list_lookup* lookup) {
    if (lookup == nullptr) {
        return;
    }
    std::free(lookup->list.path);
    std::free(lookup->places);
    std::free(lookup->findings);
    std::free(lookup->message);
    *lookup = dnsarray_list_lookup{};
}

int dnsarray_read_list(dnsarray* a, const char* text, size_t length, const char* path, size_t path_length,
                       const dnsarray_statement_rules* rules, dnsarray_list_lookup* lookup) {
    // No path at all (the null-string rule) selects nothing, as a path that matches nothing.
    const bool noPath = dnsarray_internal::absent(path, path_length);
    // Neither the array nor the lookup is written on -EINVAL or -ENOMEM. With other results,
    // failed lookups among them, the lookup is filled and the caller has to release it.
    if (a == nullptr || lookup == nullptr || !dnsarray_internal::measureText(text, length) ||
        !dnsarray_internal::measureText(path, path_length)) {
        return -EINVAL;
    }
    try {
        // Values are gathered here first, so that running out of memory later leaves the caller's
        // array as it was.
        dnsarray_internal::Elements values;
        ListLookup found =
            dnsarray_internal::readList(values, text, length, path, path_length, toRules(rules));
        // measureText has made the null path an empty one, which the engine can report as
        // malformed. The outcome is changed so that the caller gets -ENOENT, not -EBADMSG; an
        // empty path that was really given keeps the engine's answer.
        if (noPath && found.outcome == ListLookup::badPath) {
            found.outcome = ListLookup::noList;
            found.message = "no path given: no list selected";
        }
        // Starts zeroed so that the release below can run after a failure at whatever step,
        // freeing the blocks made so far.
        dnsarray_list_lookup out{};
        bool ok = exportBlock(found.places, &out.places, [](const Place& p) { return toC(p); }) &&
                  exportBlock(found.findings, &out.findings, [](const Finding& f) { return toC(f); });
        out.place_count = found.places.size();
        out.finding_count = found.findings.size();
        // A found list carries its path and no message; the other outcomes carry a message and no
        // list.
        if (ok && found.outcome == ListLookup::found) {
            out.list = toC(found.list);
            ok = out.list.path != nullptr;
        } else if (ok) {
            out.message = dnsarray_internal::cMessage(found.message);
            ok = out.message != nullptr;
        }
        if (!ok) {
            dnsarray_list_lookup_release(&out);
            return -ENOMEM;
        }
        // Splicing moves the nodes without allocating. It comes after the last step that can fail,
        // so from here on the call completes.
        a->elements.splice(a->elements.end(), values);
        *lookup = out;
        return errorOf(found.outcome);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

void dnsarray_statement_lists_free(dnsarray_statement_list* lists, size_t count) {
    if (lists == nullptr) {
        return;
    }
    // Each path is its own block and has to go before the array that points to it. The count must
    // be the one returned with the block, or, in cleanup, the number of entries completed.
    for (size_t i = 0; i < count; ++i) {
        std::free(lists[i].path);
    }
    std::free(lists);
}

void dnsarray_statement_lists_release(dnsarray_statement_list** lists, size_t* count) {
    if (lists == nullptr || count == nullptr) {
        return;
    }
    // Takes the caller's variables by address so that both can be cleared, which makes a second
    // release harmless.
    dnsarray_statement_lists_free(*lists, *count);
    *lists = nullptr;
    *count = 0;
}

int dnsarray_list_paths(const char* text, size_t length, const dnsarray_statement_rules* rules,
                        dnsarray_statement_list** lists, size_t* count, dnsarray_finding** findings,
                        size_t* finding_count) {
    // findings and finding_count come as a pair: both to receive the findings, or both null to do
    // without.
    if (lists == nullptr || count == nullptr || ((findings == nullptr) != (finding_count == nullptr)) ||
        !dnsarray_internal::measureText(text, length)) {
        return -EINVAL;
    }
    try {
        std::vector<Finding> found;
        bool whole = true;
        const std::vector<StatementList> all = dnsarray_internal::listPaths(
            text, length, findings != nullptr ? &found : nullptr, toRules(rules), &whole);
        dnsarray_statement_list* block = nullptr;
        if (!all.empty()) {
            block = static_cast<dnsarray_statement_list*>(
                std::calloc(all.size(), sizeof(dnsarray_statement_list)));
            if (block == nullptr) {
                return -ENOMEM;
            }
            for (std::size_t i = 0; i < all.size(); ++i) {
                block[i] = toC(all[i]);
                if (block[i].path == nullptr) {
                    // Entry i has no path, so just the i entries before it are released, along
                    // with the block.
                    dnsarray_statement_lists_free(block, i);
                    return -ENOMEM;
                }
            }
        }
        dnsarray_finding* foundBlock = nullptr;
        if (findings != nullptr &&
            !exportBlock(found, &foundBlock, [](const Finding& f) { return toC(f); })) {
            dnsarray_statement_lists_free(block, all.size());
            return -ENOMEM;
        }
        *lists = block;
        *count = all.size();
        if (findings != nullptr) {
            *findings = foundBlock;
            *finding_count = found.size();
        }
        // On -E2BIG the lists read before the stop have been handed over too, and the caller must
        // free them as after a success.
        return whole ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

void dnsarray_statement_blocks_free(dnsarray_statement_block* blocks, size_t count) {
    if (blocks == nullptr) {
        return;
    }
    // The path inside each block's list is the one allocation an entry owns.
    for (size_t i = 0; i < count; ++i) {
        std::free(blocks[i].list.path);
    }
    std::free(blocks);
}

int dnsarray_select_blocks(const char* text, size_t length, const char* pattern, size_t pattern_length,
                           int statements, const dnsarray_statement_rules* rules,
                           dnsarray_statement_block** blocks, size_t* count, char** message,
                           dnsarray_finding** findings, size_t* finding_count) {
    // Worked out before any measuring, as measureText would make a null pattern an empty one. An
    // absent pattern skips measuring and reaches the engine as null with length 0, so the two stay
    // distinct.
    const bool every = dnsarray_internal::absent(pattern, pattern_length);
    if (blocks == nullptr || count == nullptr || ((findings == nullptr) != (finding_count == nullptr)) ||
        !dnsarray_internal::measureText(text, length) ||
        (!every && !dnsarray_internal::measureText(pattern, pattern_length))) {
        return -EINVAL;
    }
    try {
        const dnsarray_internal::Selection found =
            dnsarray_internal::select(text, length, every ? nullptr : pattern, every ? 0 : pattern_length,
                                      statements != 0, false, toRules(rules));
        // An error from the engine outranks a read that stopped early. Blocks and findings are
        // still delivered with either code.
        const int rc = !found.error.empty() ? -EBADMSG : found.whole ? 0 : -E2BIG;
        std::string why = found.error;
        if (rc == -E2BIG) {
            // The last finding tells where the read stopped, so this relies on the engine
            // recording one whenever it stops early.
            const Finding& last = found.findings.back();
            why = "the read stopped at " + dnsarray_internal::findingAt(last);
        }
        char* said = nullptr;
        // The text is copied only when the caller asked for it and the call did not succeed.
        // Otherwise said stays null, and a successful call sets the caller's message to null.
        if (message != nullptr && rc != 0 && (said = dnsarray_internal::cMessage(why)) == nullptr) {
            return -ENOMEM;
        }
        dnsarray_statement_block* block = nullptr;
        if (!found.blocks.empty()) {
            block = static_cast<dnsarray_statement_block*>(
                std::calloc(found.blocks.size(), sizeof(dnsarray_statement_block)));
            if (block == nullptr) {
                std::free(said);
                return -ENOMEM;
            }
            for (std::size_t i = 0; i < found.blocks.size(); ++i) {
                const dnsarray_internal::Block& b = found.blocks[i];
                block[i] = dnsarray_statement_block{toC(b.list), b.statements ? 1 : 0, b.elements};
                if (block[i].list.path == nullptr) {
                    // From here on each failure has to undo one thing more: the message, then the
                    // completed blocks, then the findings, since none of them has reached the
                    // caller yet.
                    dnsarray_statement_blocks_free(block, i);
                    std::free(said);
                    return -ENOMEM;
                }
            }
        }
        dnsarray_finding* foundBlock = nullptr;
        if (findings != nullptr &&
            !exportBlock(found.findings, &foundBlock, [](const Finding& f) { return toC(f); })) {
            dnsarray_statement_blocks_free(block, found.blocks.size());
            std::free(said);
            return -ENOMEM;
        }
        *blocks = block;
        *count = found.blocks.size();
        if (message != nullptr) {
            *message = said;
        }
        if (findings != nullptr) {
            *findings = foundBlock;
            *finding_count = found.findings.size();
        }
        return rc;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

int dnsarray_visit_lists(const char* text, size_t length, const char* pattern, size_t pattern_length,
                         const dnsarray_statement_rules* rules,
                         int (*visit)(const dnsarray_list_view* list, void* user), void* user, char** message,
                         dnsarray_finding** findings, size_t* finding_count) {
    const bool every = dnsarray_internal::absent(pattern, pattern_length);
    // Checked before the outputs are cleared, because the clearing below tests just one of the
    // pair and writes through both. After it, a refused call leaves the outputs null or 0.
    if ((findings == nullptr) != (finding_count == nullptr)) {
        return -EINVAL;
    }
    if (message != nullptr) {
        *message = nullptr;
    }
    if (findings != nullptr) {
        *findings = nullptr;
        *finding_count = 0;
    }
    if (visit == nullptr || !dnsarray_internal::measureText(text, length) ||
        (!every && !dnsarray_internal::measureText(pattern, pattern_length))) {
        return -EINVAL;
    }
    try {
        // Reused from one list to the next: a visit allocates for the longest list, not for each.
        std::vector<dnsarray_view> views;
        std::vector<dnsarray_place> places;
        int stop = 0;
        const dnsarray_internal::Selection found = dnsarray_internal::visitLists(
            text, length, every ? nullptr : pattern, every ? 0 : pattern_length,
            [&](const dnsarray_internal::ListRead& read, dnsarray_internal::Block& block) {
                // Values are passed as views of the engine's own data, without copying. They and
                // both vectors hold for this one visit, as the next list overwrites them, so a
                // visitor must copy what it wants to keep.
                views.resize(read.size);
                places.resize(read.size);
                for (std::size_t i = 0; i < read.size; ++i) {
                    views[i] = dnsarray_view{read.values[i].data, read.values[i].size};
                    places[i] = toC(read.places[i]);
                }
                const StatementList& l = block.list;
                // The C struct has a writable path because elsewhere the caller owns it. Here it
                // is borrowed from the block, so the visitor must neither change nor free it.
                const dnsarray_list_view list{
                    dnsarray_statement_list{const_cast<char*>(l.path.c_str()), l.path.size(), l.offset,
                                            l.line, l.column, l.open, l.close},
                    block.elements, views.data(), places.data(), read.size};
                // The visitor's result is kept outside the lambda while the engine is told just
                // whether to go on. A visitor returning 7 at the second list ends the walk there,
                // and the call returns 7.
                stop = visit(&list, user);
                return stop == 0;
            },
            toRules(rules), true);
        // Done before the stop is examined, so a visitor that ends the walk still leaves its
        // caller the findings gathered up to then.
        if (findings != nullptr) {
            dnsarray_finding* foundBlock = nullptr;
            if (!exportBlock(found.findings, &foundBlock, [](const Finding& f) { return toC(f); })) {
                return -ENOMEM;
            }
            *findings = foundBlock;
            *finding_count = found.findings.size();
        }
        // The visitor's own result wins over an engine error or an early stop, and no message is
        // written for it.
        if (stop != 0) {
            return stop;
        }
        const int rc = !found.error.empty() ? -EBADMSG : found.whole ? 0 : -E2BIG;
        if (message != nullptr && rc != 0) {
            const std::string why =
                rc == -EBADMSG ? found.error
                               : "the read stopped at " + dnsarray_internal::findingAt(found.findings.back());
            if ((*message = dnsarray_internal::cMessage(why)) == nullptr) {
                // The findings were already handed over, so they are taken back and cleared,
                // leaving the caller nothing to free.
                if (findings != nullptr) {
                    std::free(*findings);
                    *findings = nullptr;
                    *finding_count = 0;
                }
                return -ENOMEM;
            }
        }
        return rc;
    } catch (const std::bad_alloc&) {
        // Memory can run out after some lists have been visited, so -ENOMEM does not mean that
        // visit was never called.
        return -ENOMEM;
    }
}

void dnsarray_statement_findings_free(dnsarray_statement_finding* findings, size_t count) {
    if (findings == nullptr) {
        return;
    }
    // Messages are separate blocks, freed before the array that holds their pointers.
    for (size_t i = 0; i < count; ++i) {
        std::free(findings[i].message);
    }
    std::free(findings);
}

int dnsarray_check_statements(const char* text, size_t length, const dnsarray_statement_rules* rules,
                              dnsarray_statement_finding** findings, size_t* count) {
    if (findings == nullptr || count == nullptr || !dnsarray_internal::measureText(text, length)) {
        return -EINVAL;
    }
    try {
        const dnsarray_internal::FileCheck check =
            dnsarray_internal::checkStatements(text, length, toRules(rules));
        dnsarray_statement_finding* block = nullptr;
        if (!check.findings.empty()) {
            block = static_cast<dnsarray_statement_finding*>(
                std::calloc(check.findings.size(), sizeof(dnsarray_statement_finding)));
            if (block == nullptr) {
                return -ENOMEM;
            }
            for (std::size_t i = 0; i < check.findings.size(); ++i) {
                // Findings and messages are parallel: message i explains finding i, so the engine
                // must supply at least as many messages as findings.
                block[i] = dnsarray_statement_finding{toC(check.findings[i]),
                                                      dnsarray_internal::cMessage(check.messages[i])};
                if (block[i].message == nullptr) {
                    // The message at i is missing, so the i earlier ones are freed with the block,
                    // and the outputs stay as the caller left them.
                    dnsarray_statement_findings_free(block, i);
                    return -ENOMEM;
                }
            }
        }
        *findings = block;
        *count = check.findings.size();
        // Findings do not make the call fail; they are its result. -E2BIG says just that a limit
        // ended the check early, with the findings up to there delivered.
        return check.whole ? 0 : -E2BIG;
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}
