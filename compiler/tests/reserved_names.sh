#!/usr/bin/env bash
# Every name the generated C cannot define must be refused as a function
# name: the functions and macros that the generated code's headers declare
# (as each C compiler given sees them, with vrtc's -std=c99) and the
# symbols the support library calls. A function of the program with such a
# name would not compile, or would replace the C library's function inside
# the compiled library.
#
# Usage: reserved_names.sh VRTC LIBVRTCRT INCLUDE_DIR... -- CC...
#   (a CC that is not installed is skipped; at least one must be)
set -uo pipefail
vrtc=$(cd "$(dirname "$1")" && pwd)/$(basename "$1") support=$2
shift 2
includes=()
while (($#)) && [[ $1 != -- ]]; do includes+=("-I$1"); shift; done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
printf '#include "vrtcrt.h"\n' >"$work/probe.c"

checked=0
for cc in "$@"; do
  command -v "${cc%% *}" >/dev/null || continue
  # -aux-info writes one prototype per declared function: "... NAME (ARGS);".
  # shellcheck disable=SC2086
  $cc -std=c99 -fsyntax-only -aux-info "$work/protos" "${includes[@]}" "$work/probe.c" || exit 1
  sed -E 's|/\*[^*]*\*/||; s/ *\(.*//; s/.*[ *]//' "$work/protos" >>"$work/names"
  # shellcheck disable=SC2086
  $cc -std=c99 -E -dM "${includes[@]}" "$work/probe.c" | sed -E 's/^#define ([A-Za-z0-9_]+).*/\1/' >>"$work/names"
  checked=$((checked + 1))
done
((checked)) || { echo "reserved_names.sh: none of the C compilers '$*' is installed" >&2; exit 1; }
nm -u "$support" | awk '{print $NF}' >>"$work/names"

# Only names the language can spell; a name vrtc reserves by its prefix is
# tried once per prefix rather than a few hundred times.
grep -E '^[A-Za-z][A-Za-z0-9_]{0,62}$' "$work/names" | sort -u |
  awk '{ p = substr($0, 1, 3); if (p == "vrt" || p == "vsh" || p == "vha") { if (seen[p]++) next } print }' \
    >"$work/list"
mkdir "$work/src"
failed=0 total=0
while read -r name; do
  total=$((total + 1))
  printf 'function %s()\nend\n' "$name" >"$work/src/$name.qm"
  if (cd "$work/src" && "$vrtc" -S -o "$name.c" "$name.qm" >/dev/null 2>"$name.err"); then
    echo "accepted a function named '$name'"
    failed=$((failed + 1))
  elif ! grep -q "choose another name" "$work/src/$name.err"; then
    echo "refused '$name' for another reason:"
    cat "$work/src/$name.err"
    failed=$((failed + 1))
  fi
done <"$work/list"
echo "$total names tried, $failed not refused as reserved"
((failed == 0))
