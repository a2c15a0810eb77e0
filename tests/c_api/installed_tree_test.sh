#!/usr/bin/env bash
# Installs the build into a fresh prefix, builds the C caller there through pkg-config alone and runs it.
# usage: installed_tree_test.sh BUILD_DIR CALLER.c [EXTRA_CFLAGS]
set -euo pipefail
build=$1
caller=$2
extra=${3:-}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
cmake --install "$build" --prefix "$tmp/prefix" > "$tmp/install.log"
pc=$(find "$tmp/prefix" -name norvex.pc)
[ -n "$pc" ] || { echo "no norvex.pc installed"; exit 1; }
export PKG_CONFIG_PATH=$(dirname "$pc")
libdir=$(pkg-config --variable=libdir norvex)
lib=$(readlink -f "$libdir/libNorvex.so")
soname=$(objdump -p "$lib" | awk '$1 == "SONAME" {print $2}')
[ -e "$libdir/$soname" ] || { echo "soname $soname not installed beside the library"; exit 1; }
# shellcheck disable=SC2046,SC2086
cc -std=c99 -pedantic-errors -Wall -Wextra $extra "$caller" $(pkg-config --cflags --libs norvex) -o "$tmp/caller"
LD_LIBRARY_PATH="$libdir" "$tmp/caller"
