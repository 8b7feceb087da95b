#!/usr/bin/env bash
# Every name that C or the libraries of a compiled library use is a valid
# name of the language like any other: as a function of the build (called
# by another function, and by the host through its entry, exported under
# that name) and as a variable. The names: the functions and macros that
# the generated code's headers declare (as each C compiler given sees them,
# with vrtc's -std=c99), the symbols the support library calls, C's
# keywords, and the names the generated C gives its own records and
# functions. A name that C or a library takes must neither break the C
# nor replace that function inside the compiled library.
#
# Usage: c_names.sh BUILD INCLUDE_DIR... -- CC...
#   BUILD is installed into a scratch folder first, whose vrtc, runner and
#   libvrtcrt are used; a CC that is not installed is skipped (at least
#   one must be).
set -uo pipefail
build=$1
shift
includes=()
while (($#)) && [[ $1 != -- ]]; do includes+=("-I$1"); shift; done
shift
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cmake --install "$build" --prefix "$work/prefix" >/dev/null || exit 1
vrtc=$work/prefix/bin/vrtc runner=$work/prefix/bin/qornu-run
support=$(find "$work/prefix" -name libvrtcrt.a | head -1)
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
((checked)) || { echo "c_names.sh: none of the C compilers '$*' is installed" >&2; exit 1; }
nm -u "$support" | awk '{print $NF}' >>"$work/names"
printf '%s\n' auto char const default double enum extern float goto inline int long register restrict \
  short signed sizeof static struct typedef union unsigned void volatile main \
  F LU GOL gamma erf log2 printf exp abs free exit malloc vrtCopy \
  v_x p_x fn_x fn0_x ep_x p0_0 t1 z1 h1 x1 k1 n1 s1 c1 f_k f_n f_q1 f_s1 f_d rec frame nout nin out in \
  a r k until1 Matrix COMPLEX NEVER_SET >>"$work/names"

# Only names the language can spell, without its keywords; a name of
# libvrt's or libvrtcrt's prefixes is tried once per prefix rather than a
# few hundred times.
keywords=" function end if elseif else for while break continue return switch case otherwise global try catch
  parfor classdef spmd persistent unwind_protect do until "
grep -E '^[A-Za-z][A-Za-z0-9_]{0,62}$' "$work/names" | sort -u |
  awk -v kw="$keywords" 'BEGIN { n = split(kw, w, /[ \n]+/); for (k = 1; k <= n; ++k) skip[w[k]] = 1 }
    skip[$0] { next }
    { p = substr($0, 1, 4) == "vrtc" ? "vrtc" : substr($0, 1, 3)
      if (p == "vrt" || p == "vsh" || p == "vha" || p == "vrtc") { if (seen[p]++) next } print }' \
    >"$work/list"

# One file per name: the function NAME, whose variable NAME shadows it
# inside; and a script that calls every one of them.
mkdir "$work/src"
{
  echo "% Calls every function of the build."
  while read -r name; do
    printf 'function r = %s(x)\n  %s = x + 1;\n  r = %s * 2;\nend\n' "$name" "$name" "$name" >"$work/src/$name.qm"
    printf 'disp(%s(1))\n' "$name"
  done <"$work/list"
} >"$work/src/call_every_name.qm"
total=$(wc -l <"$work/list")
if ! (cd "$work/src" && "$vrtc" -o names.so call_every_name.qm $(sed 's/$/.qm/' "$work/list") 2>"$work/vrtc.err"); then
  echo "vrtc refused the names:"
  cat "$work/vrtc.err"
  exit 1
fi
failed=0
got=$("$runner" "$work/src/names.so" call_every_name 2>&1)
want=$(for ((k = 0; k < total; ++k)); do echo '   4'; done)
if [[ $got != "$want" ]]; then
  echo "the script's calls gave:"
  diff <(echo "$want") <(echo "$got") | head -20
  failed=$((failed + 1))
fi
# The host's entries; libvrtcrt's own prefix is no entry (it defines
# those symbols itself).
while read -r name; do
  [[ $name == vrtc* ]] && continue
  out=$("$runner" "$work/src/names.so" "$name" 2 2>&1)
  if [[ $out != $'ans =\n\n   6\n' && $out != $'ans =\n\n   6' ]]; then
    echo "the entry '$name' gave:"
    echo "$out"
    failed=$((failed + 1))
  fi
done <"$work/list"
echo "$total names tried as functions, variables and entries, $failed failed"
((failed == 0))
