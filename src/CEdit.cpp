// SPDX-License-Identifier: MIT
// The C interface to the layout-keeping edit: the same engine as DnsArray's
// members, its text and message copied into blocks the caller frees.
#include <DnsArray.h>
#include <dnsarray/c.h>

#include <cerrno>
#include <cstdlib>
#include <new>
#include <string_view>
#include <vector>

#include "Edit.h"
#include "internal.h"

namespace {

using dnsarray_internal::EditResult;
using dnsarray_internal::Edits;

// `DNSARRAY_EDIT_CREATE` is left out on purpose: the path calls clear it before `toEdits` checks
// the flags, so `dnsarray_edit_list` given `DNSARRAY_EDIT_UNIQUE | DNSARRAY_EDIT_CREATE` answers
// -EINVAL.
constexpr unsigned kKnownFlags =
    DNSARRAY_EDIT_UNIQUE | DNSARRAY_EDIT_ADD_IF_ABSENT | DNSARRAY_EDIT_IGNORE_CASE;

// False for a null value or unknown flags. Throws std::bad_alloc.
bool toEdits(const dnsarray_edits* in, Edits& out) {
    // A null array is accepted only with a count of 0. Testing this first lets the loops below
    // index the arrays without asking again.
    if ((in->flags & ~kKnownFlags) != 0 || (in->add == nullptr && in->add_count != 0) ||
        (in->remove == nullptr && in->remove_count != 0)) {
        return false;
    }
    for (std::size_t i = 0; i < in->add_count; ++i) {
        if (in->add[i] == nullptr) {
            return false;
        }
        // No length comes with a value, so it ends at its NUL. When a later entry is null, `out`
        // stays partly filled; `edit` then drops it unused.
        out.add.emplace_back(in->add[i]);
    }
    for (std::size_t i = 0; i < in->remove_count; ++i) {
        if (in->remove[i] == nullptr) {
            return false;
        }
        out.remove.emplace_back(in->remove[i]);
    }
    out.unique = (in->flags & DNSARRAY_EDIT_UNIQUE) != 0;
    out.addIfAbsent = (in->flags & DNSARRAY_EDIT_ADD_IF_ABSENT) != 0;
    out.ignoreCase = (in->flags & DNSARRAY_EDIT_IGNORE_CASE) != 0;
    return true;
}

// Only `edited` gives 0, and the report calls rely on that: they fill their reports on 0 alone.
// The switch has no default, so the last return answers for a value outside the enumerators, with
// the same code as `notReadBack`.
int statusOf(EditResult::Outcome outcome) {
    switch (outcome) {
        case EditResult::edited:
            return 0;
        case EditResult::misread:
            return -EILSEQ;
        case EditResult::noRoom:
            return -ENOSPC;
        case EditResult::notReadBack:
            return -EPROTO;
        case EditResult::noList:
            return -ENOENT;
        case EditResult::severalLists:
            return -ENOTUNIQ;
        case EditResult::notAList:
            return -ENOTDIR;
        case EditResult::badPath:
            return -EBADMSG;
        case EditResult::stopped:
            return -E2BIG;
    }
    return -EPROTO;
}

// Hands `r` over to `out`: all or nothing.
int handOver(const EditResult& r, dnsarray_edit_result* out) {
    // One block is made per call, the new text on success or the message otherwise, and before
    // `out` is touched. If that allocation fails, the caller gets -ENOMEM and the result as `edit`
    // cleared it, with no text, message or finding.
    char* const block = r.outcome == EditResult::edited ? dnsarray_internal::copyOf(r.text)
                                                        : dnsarray_internal::cMessage(r.message);
    if (block == nullptr) {
        return -ENOMEM;
    }
    if (r.outcome == EditResult::edited) {
        out->text = block;
        out->length = r.text.size();
    } else {
        out->message = block;
    }
    const DnsArray::Finding& f = r.finding;
    // The finding is copied for every outcome, success included, so the status and not the finding
    // tells whether the edit was made.
    out->finding = dnsarray_finding{f.kind, f.offset, f.line, f.column, f.value};
    return statusOf(r.outcome);
}

// The frame shared by all the edit calls. It clears the result before anything else can fail, so
// the caller can release it after any status. The old contents are overwritten, not freed: release
// a used result before passing it again. `run` is called at most once, with checked edits, before
// this returns, so its lambda may capture locals by reference. std::bad_alloc becomes -ENOMEM here
// instead of reaching a C caller.
template <typename Edit>
int edit(const dnsarray_edits* edits, dnsarray_edit_result* result, const Edit& run) {
    if (result == nullptr) {
        return -EINVAL;
    }
    *result = dnsarray_edit_result{};
    if (edits == nullptr) {
        return -EINVAL;
    }
    try {
        Edits e;
        if (!toEdits(edits, e)) {
            return -EINVAL;
        }
        return handOver(run(e), result);
    } catch (const std::bad_alloc&) {
        return -ENOMEM;
    }
}

}  // namespace

int dnsarray_edit_list(const char* text, size_t length, const dnsarray_rules* rules,
                       const dnsarray_edits* edits, dnsarray_edit_result* result) {
    DnsArray::ReadRules r;
    // These checks come before `edit` is entered, so this branch has to clear the result itself.
    if (!dnsarray_internal::measureText(text, length) || !dnsarray_internal::cReadRules(rules, r)) {
        if (result != nullptr) {
            *result = dnsarray_edit_result{};
        }
        return -EINVAL;
    }
    return edit(edits, result, [&](const Edits& e) {
        return dnsarray_internal::editBare(std::string_view(text, length), r, e);
    });
}

int dnsarray_edit_at(const char* text, size_t length, const char* path, size_t path_length,
                     const dnsarray_statement_rules* rules, const dnsarray_edits* edits,
                     dnsarray_edit_result* result) {
    // No path at all (the null-string rule) selects nothing, as dnsarray_read_list says.
    const bool noPath = dnsarray_internal::absent(path, path_length);
    if (!dnsarray_internal::measureText(text, length) || !dnsarray_internal::measureText(path, path_length)) {
        if (result != nullptr) {
            *result = dnsarray_edit_result{};
        }
        return -EINVAL;
    }
    const DnsArray::StatementRules r = dnsarray_internal::cStatementRules(rules);
    // The flag that only this call takes, taken off before the rest are checked.
    const bool create = edits != nullptr && (edits->flags & DNSARRAY_EDIT_CREATE) != 0;
    // The caller's edits are const, so the flag is cleared in a copy. The copy is shallow: the
    // value arrays are still the caller's.
    dnsarray_edits plain = dnsarray_edits{};
    if (edits != nullptr) {
        plain = *edits;
        plain.flags &= ~DNSARRAY_EDIT_CREATE;
    }
    // Null edits are passed on as null, not as the empty `plain`, so that `edit` refuses them with
    // -EINVAL instead of running an edit with no values.
    return edit(edits != nullptr ? &plain : nullptr, result, [&](const Edits& e) {
        EditResult edited = create
                                ? dnsarray_internal::editOrCreate(std::string_view(text, length),
                                                                  std::string_view(path, path_length), r, e)
                                : dnsarray_internal::editPath(std::string_view(text, length),
                                                              std::string_view(path, path_length), r, e);
        // Only `badPath` is reworded, turning -EBADMSG into -ENOENT; another outcome, such as
        // `misread`, keeps its own status and message. This must happen before `handOver` copies
        // the message.
        if (noPath && edited.outcome == EditResult::badPath) {
            edited.outcome = EditResult::noList;
            edited.message = "no path given: no list selected";
        }
        return edited;
    });
}

// Frees what `handOver` allocated, not the struct itself. Whichever pointer is null is harmless to
// free, and nulling both makes a second release do nothing.
void dnsarray_edit_result_release(dnsarray_edit_result* result) {
    if (result == nullptr) {
        return;
    }
    std::free(result->text);
    std::free(result->message);
    result->text = nullptr;
    result->message = nullptr;
    result->length = 0;
}

namespace {

// The unmatched values are reduced to their number, so a report owns no memory and needs no
// release.
dnsarray_edit_report countsOf(const DnsArray::EditReport& r) {
    return dnsarray_edit_report{r.lists, r.removed, r.added, r.unmatched.size()};
}

}  // namespace

int dnsarray_edit_list_report(const char* text, size_t length, const dnsarray_rules* rules,
                              const dnsarray_edits* edits, dnsarray_edit_result* result,
                              dnsarray_edit_report* report) {
    if (report != nullptr) {
        *report = dnsarray_edit_report{};
    }
    DnsArray::ReadRules r;
    if (!dnsarray_internal::measureText(text, length) || !dnsarray_internal::cReadRules(rules, r)) {
        if (result != nullptr) {
            *result = dnsarray_edit_result{};
        }
        return -EINVAL;
    }
    DnsArray::EditReport made;
    const int rc = edit(edits, result, [&](const Edits& e) {
        return dnsarray_internal::editBare(std::string_view(text, length), r, e, nullptr, &made);
    });
    // Counts are copied only on 0. If the engine filled `made` but copying the text then failed,
    // the report stays zero.
    if (rc == 0 && report != nullptr) {
        *report = countsOf(made);
    }
    return rc;
}

int dnsarray_edit_paths(const char* text, size_t length, const char* const* paths, size_t path_count,
                        const dnsarray_statement_rules* rules, const dnsarray_edits* edits,
                        dnsarray_edit_result* result, dnsarray_edit_report* reports) {
    // `reports`, when given, must have room for `path_count` entries. They are zeroed before any
    // check, so every failure leaves them zero.
    if (reports != nullptr) {
        for (size_t i = 0; i < path_count; ++i) {
            reports[i] = dnsarray_edit_report{};
        }
    }
    const auto invalid = [&] {
        if (result != nullptr) {
            *result = dnsarray_edit_result{};
        }
        return -EINVAL;
    };
    if (!dnsarray_internal::measureText(text, length) || (paths == nullptr && path_count != 0)) {
        return invalid();
    }
    // A string_view cannot be built from a null pointer, so each path is checked before the views
    // are made below.
    for (size_t i = 0; i < path_count; ++i) {
        if (paths[i] == nullptr) {
            return invalid();
        }
    }
    const DnsArray::StatementRules r = dnsarray_internal::cStatementRules(rules);
    const bool create = edits != nullptr && (edits->flags & DNSARRAY_EDIT_CREATE) != 0;
    dnsarray_edits plain = dnsarray_edits{};
    if (edits != nullptr) {
        plain = *edits;
        plain.flags &= ~DNSARRAY_EDIT_CREATE;
    }
    std::vector<DnsArray::EditReport> made;
    const int rc = edit(edits != nullptr ? &plain : nullptr, result, [&](const Edits& e) {
        // Built inside the lambda so that a failed allocation is caught by `edit`. Each path's
        // length is taken up to its NUL.
        const std::vector<std::string_view> views(paths, paths + path_count);
        return create ? dnsarray_internal::editOrCreatePaths(std::string_view(text, length), views, r, e,
                                                             nullptr, reports != nullptr ? &made : nullptr)
                      : dnsarray_internal::editPaths(std::string_view(text, length), views, r, e, nullptr,
                                                     reports != nullptr ? &made : nullptr);
    });
    if (rc == 0 && reports != nullptr) {
        // Bounded by both sizes: nothing is written past the caller's array, and an entry without
        // a report in `made` stays zero.
        for (size_t i = 0; i < made.size() && i < path_count; ++i) {
            reports[i] = countsOf(made[i]);
        }
    }
    return rc;
}
