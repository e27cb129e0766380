#!/usr/bin/env bash
# Compares the symbols libvrl.so defines for dynamic linking with the functions its
# headers mark VRL_EXPORT. Usage: check_exports.sh LIBRARY CODEC_SOURCE_FOLDER
set -euo pipefail
lib=$1 src=$2
# The name before the parameter list of every marked declaration.
want=$(grep -h 'VRL_EXPORT' "$src"/*.h | grep -v '#define' |
       sed -E 's/^.*[^A-Za-z0-9_]([A-Za-z_][A-Za-z0-9_]*)\(.*$/\1/' | sort -u)
# Defined dynamic symbols, less what the sanitizer runtimes add to an instrumented build.
have=$(nm -D --defined-only "$lib" | awk '{print $NF}' | grep -Ev '^(__asan|__odr_asan|__ubsan|__sancov|_init$|_fini$)' |
       sort -u)
if [ -z "$want" ]; then echo "no VRL_EXPORT declarations found in $src" >&2; exit 1; fi
if [ "$want" != "$have" ]; then
  echo "libvrl.so exports differ from the marked entry points" >&2
  diff <(echo "$want") <(echo "$have") >&2 || true
  exit 1
fi
echo "libvrl.so exports only: $(echo $have)"
