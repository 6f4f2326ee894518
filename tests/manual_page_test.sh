#!/bin/sh
# SPDX-License-Identifier: MIT
# A manual page formats with no warning, and no line of it, examples included,
# runs past 80 columns on an 80-column terminal.
# usage: manual_page_test.sh MAN PAGE
set -u
man=$1
page=$2
# A control byte (a "\f" that a script wrote as a form feed, say) is no troff
# input: in some locales troff warns of it, in others it passes unseen.
control=$(LC_ALL=C grep -n "$(printf '[\001-\010\013-\037]')" "$page")
[ -z "$control" ] || { printf '%s: control bytes on these lines:\n%s\n' "$page" "$control" >&2; exit 1; }
warnings=$(MANWIDTH=80 "$man" --warnings -l "$page" 2>&1 >/dev/null)
[ -z "$warnings" ] || { printf '%s\n' "$warnings"; exit 1; }
# Counted in characters: the page's quotes and dashes are not ASCII.
formatted=$(LC_ALL=C.UTF-8 MANWIDTH=80 "$man" -l "$page" 2>/dev/null) || { echo "$page does not format" >&2; exit 1; }
long=$(printf '%s\n' "$formatted" | LC_ALL=C.UTF-8 grep -n '.\{81,\}')
[ -z "$long" ] || { printf '%s: lines past 80 columns:\n%s\n' "$page" "$long" >&2; exit 1; }
# An option name or a path is never hyphenated at a line end (\% in the
# source), so that it reads, and copies, whole: tried at several widths.
for width in 40 45 50 55 60 65 70 75 80; do
    broken=$(LC_ALL=C.UTF-8 MANWIDTH=$width "$man" -l "$page" 2>/dev/null |
        LC_ALL=C.UTF-8 grep -nE '(^|[[:space:](])(--|/)[^[:space:]]*‐$')
    [ -z "$broken" ] || { printf '%s at %s columns: hyphenated at a line end:\n%s\n' "$page" "$width" "$broken" >&2; exit 1; }
done
