#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a fresh prefix and builds a consumer against it, once
# through the CMake package and once through pkg-config.
set -euo pipefail
build=$1
source=$2
cxx=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cmake --install "$build" --prefix "$work/prefix" >/dev/null
libdir=$(dirname "$(find "$work/prefix" -name 'libdnsarray.so.0' | head -n 1)")

# Relocatable: nothing installed names the prefix or the build tree.
if grep -rlF -e "$work/prefix" -e "$build" "$libdir/cmake"; then
    echo "installed CMake files hold absolute paths" >&2
    exit 1
fi

cmake -S "$source/tests/consumer" -B "$work/cmake" -DCMAKE_PREFIX_PATH="$work/prefix" \
    -DCMAKE_CXX_COMPILER="$cxx" >/dev/null
cmake --build "$work/cmake" >/dev/null
LD_LIBRARY_PATH="$libdir" "$work/cmake/consumer"

export PKG_CONFIG_PATH="$libdir/pkgconfig"
# shellcheck disable=SC2046 # the flags are meant to split
"$cxx" -std=c++11 -o "$work/pkgconfig-consumer" "$source/tests/consumer/consumer.cpp" \
    $(pkg-config --cflags --libs dnsarray)
LD_LIBRARY_PATH="$libdir" "$work/pkgconfig-consumer"
