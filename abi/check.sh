#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Compares a built libdnsarray.so.0 with the committed baseline of interface
# version 0: its exported symbols and its ABI as abidiff sees it.
# `check.sh LIB --update VERSION` rewrites the baseline after a pure addition,
# and the Debian symbols file with it, recording new symbols at release
# VERSION (see README).
set -euo pipefail
lib=$1
here=$(cd "$(dirname "$0")" && pwd)
symbols=$here/../debian/libdnsarray0.symbols  # the Debian symbols file, used by the package build

# abidiff passes silently when it has no types to compare. The section list is
# read whole first: `grep -q` leaves at its first match, and readelf, still
# writing, then dies of SIGPIPE, which pipefail turns into a failure whenever
# the machine is busy enough to interleave them.
sections=$(readelf -S "$lib")
if ! grep -q '\.debug_info' <<<"$sections"; then
    echo "abi: $lib has no .debug_info; build it with -g" >&2
    exit 1
fi

exports() { nm -D --defined-only "$lib" | awk '{print $3}' | LC_ALL=C sort; }

# The Debian symbols file in a form that holds on every architecture: C++
# symbols by their demangled names, and those that name size_t or ptrdiff_t
# (unsigned long and long here, unsigned int and int on 32-bit targets) once
# per word size. Each symbol keeps the version of its first appearance in the
# old file; new ones get VERSION.
portable_symbols() {
    local version=$1 line name since narrow
    declare -A first
    if [ -f "$symbols" ]; then
        while IFS= read -r line; do
            [[ $line == " "* && $line != " (arch-bits=32|"* ]] || continue
            since=${line##* }
            name=${line% *}
            name=${name# }
            name=${name#\(*\)}
            name=${name#\"}
            name=${name%\"}
            name=${name%@Base}
            [[ $name == _Z* ]] && name=$(c++filt "$name")
            first[$name]=$since
        done <"$symbols"
    fi
    printf 'libdnsarray.so.0 libdnsarray0 #MINVER#\n* Build-Depends-Package: libdnsarray-dev\n'
    exports | while IFS= read -r name; do
        [[ $name == _Z* ]] && name=$(c++filt "$name")
        since=${first[$name]:-$version}
        if [[ $name != *"("* ]]; then
            echo " $name@Base $since"
            continue
        fi
        # long long is itself on both word sizes.
        narrow=$(perl -pe 's/(?<!long )\b(unsigned )?long\b(?! long| double)/$1 ? "unsigned int" : "int"/ge' <<<"$name")
        if [ "$narrow" = "$name" ]; then
            echo " (c++)\"$name@Base\" $since"
        else
            echo " (arch-bits=64|c++)\"$name@Base\" $since"
            echo " (arch-bits=32|c++)\"$narrow@Base\" $since"
        fi
    done | LC_ALL=C sort -u
}

if [ "${2:-}" = --update ]; then
    exports >"$here/exports.txt"
    abidw --no-corpus-path --no-comp-dir-path --no-show-locs --drop-undefined-syms \
        --out-file "$here/libdnsarray.so.0.abi" "$lib"
    version=${3:?usage: check.sh LIB --update VERSION}
    portable_symbols "$version" >"$symbols.new"
    mv "$symbols.new" "$symbols"
    echo "abi: baseline rewritten from $lib"
    exit 0
fi

status=0
if stray=$(nm -D --defined-only --demangle "$lib" | cut -d' ' -f3- | grep -v -e '^DnsArray::' -e '^dnsarray_[a-z_]*$'); then
    printf 'abi: exported beyond DnsArray and the dnsarray_ functions:\n%s\n' "$stray" >&2
    status=1
fi
if ! diff -u "$here/exports.txt" <(exports); then
    echo "abi: the exported symbols differ from abi/exports.txt" >&2
    status=1
fi
# Any change bit fails: a changed data member sets "ABI change" without
# "incompatible change". Pure additions are allowed.
# Opaque types (abi/suppressions.ini) are left out: their layout is the library's own.
if ! abidiff --no-added-syms --fail-no-debug-info --suppressions "$here/suppressions.ini" \
    "$here/libdnsarray.so.0.abi" "$lib"; then
    echo "abi: abidiff reports a change against abi/libdnsarray.so.0.abi" >&2
    status=1
fi
exit $status
