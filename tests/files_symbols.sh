#!/bin/sh
# SPDX-License-Identifier: MIT
# The file library's exports against debian/libdnsarray-files0.symbols: a symbol added
# or lost without the file fails here, before the package build would.
set -eu
lib=$1
symbols=$2
# A version node is listed as NODE@NODE, as dpkg-gensymbols writes it.
exported=$(nm -D --defined-only "$lib" | awk '$2 == "A" {print $3 "@" $3; next} {sub(/@@/, "@", $3); print $3}' |
    LC_ALL=C sort)
listed=$(sed -n 's/^ \([^ ]*\) .*/\1/p' "$symbols" | LC_ALL=C sort)
if [ "$exported" != "$listed" ]; then
    echo "exported by $lib:" >&2
    echo "$exported" >&2
    echo "listed in $symbols:" >&2
    echo "$listed" >&2
    exit 1
fi
