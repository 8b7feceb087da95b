#!/usr/bin/env bash
# The functions section of docs/language.md is vrtc's registry as
# `vrtc --list-functions` prints it, one line per family, so the manual
# cannot drift from what the compiler knows. Fails when the section
# differs; with --update, rewrites it.
# Usage: manual_functions.sh VRTC MANUAL [--update]
set -euo pipefail
vrtc=$1 manual=$2 update=${3:-}
begin='<!-- functions: generated from vrtc --list-functions by compiler/tests/manual_functions.sh -->'
end='<!-- end of functions -->'
# "size 1-2 -> 2 shape" becomes `size` under its family; several outputs
# are marked "(N outputs)".
section=$("$vrtc" --list-functions | awk '
  { name = "`" $1 "`"; if ($4 > 1) name = name " (" $4 " outputs)"
    if (!($5 in seen)) { seen[$5] = 1; order[++n] = $5 }
    list[$5] = list[$5] (list[$5] == "" ? "" : ", ") name }
  END { for (k = 1; k <= n; ++k) printf "- **%s**: %s\n", order[k], list[order[k]] }')
current=$(awk -v b="$begin" -v e="$end" '$0 == e { inside = 0 } inside { print } $0 == b { inside = 1 }' "$manual")
if [[ $update == --update ]]; then
  awk -v b="$begin" -v e="$end" -v s="$section" '$0 == e { inside = 0; print s } !inside { print } $0 == b { inside = 1 }' \
    "$manual" >"$manual.new" && mv "$manual.new" "$manual"
  exit 0
fi
if [[ $section != "$current" ]]; then
  echo "docs/language.md's functions differ from vrtc --list-functions; run: $0 VRTC MANUAL --update" >&2
  diff <(printf '%s\n' "$current") <(printf '%s\n' "$section") >&2 || true
  exit 1
fi
