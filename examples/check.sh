#!/usr/bin/env bash
# Runs every example and compares what it prints (standard output, then
# standard error, then the exit status) with examples/expected/NAME.txt.
#   check.sh EXPECTED_DIR RUNNER LIBRARY ECHO_ARGS [EMULATOR ...]
#   check.sh --update ...   rewrites the expected files instead
set -uo pipefail
update=0
if [[ ${1:-} == --update ]]; then update=1; shift; fi
expected_dir=$1 runner=$2 library=$3 echo_args=$4
shift 4
emulator=("$@")
# A case may change folders: every program and library by its full path.
for v in runner library echo_args; do
  [[ ${!v} == /* ]] || printf -v "$v" '%s/%s' "$PWD" "${!v}"
done
export WINEDEBUG=-all
here=$(cd "$(dirname "$0")" && pwd)
source "$here/cases.sh"

failures=0
for entry in "${cases[@]}"; do
  name=${entry%%|*}
  command=${entry#*|}
  # The emulator (Wine) goes in front of each program, also inside a
  # subshell of the case.
  run_with='"${emulator[@]}" "$runner"' echo_with='"${emulator[@]}" "$echo_args"'
  command=${command//RUN/$run_with}
  command=${command//LIB/\"\$library\"}
  command=${command//ECHO/$echo_with}
  out=$(mktemp) err=$(mktemp)
  eval "$command" >"$out" 2>"$err"
  status=$?
  # The system's own reason for a failed load differs between platforms.
  actual=$( { cat "$out"; echo "--- stderr"; grep -v '^qornu-run: reason: ' "$err"; echo "--- exit $status"; } |
            tr -d '\r')
  # Paths differ between machines; the library appears by its file name.
  actual=${actual//"$library"/LIBRARY}
  rm -f "$out" "$err"
  if ((update)); then
    printf '%s\n' "$actual" >"$expected_dir/$name.txt"
  elif ! diff -u "$expected_dir/$name.txt" <(printf '%s\n' "$actual"); then
    echo "example $name: output differs"
    failures=$((failures + 1))
  fi
done
((failures == 0)) && echo "all ${#cases[@]} examples as expected"
exit $((failures != 0))
