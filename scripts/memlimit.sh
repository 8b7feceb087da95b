#!/usr/bin/env bash
# The stand-in host under address-space limits: the runner shows a
# 3000x3000 zero matrix and solves a 3000x3000 system
# (qornu/tests/limits/big_operands.qm) under ulimit -v of 200 MB, 300 MB,
# 600 MB and 1 GB. Each run must end, within its time limit, either with the
# right output and exit status 0 or with "Out of memory" alone on standard
# error (followed by the traceback's "  in FUNCTION at FILE:LINE" lines)
# and exit status 1: a hang, a signal, an uncaught exception or any other
# text fails the check.
#
# Usage: memlimit.sh [BUILD]   (default build/linux-64; not a sanitizer
# build, which reserves far more address space than any of the limits)
set -uo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${1:-$root/build/linux-64}
n=3000
limits_mb=(200 300 600 1024)
seconds=120

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
if ! log=$(cmake --install "$build" --prefix "$work/prefix" 2>&1); then
  printf '%s\nmemlimit: installing %s failed\n' "$log" "$build"
  exit 1
fi
if ! "$work/prefix/bin/vrtc" -o "$work/big_operands.so" "$root/qornu/tests/limits/big_operands.qm"; then
  echo "memlimit: vrtc failed"
  exit 1
fi

# The display of an n x n zero matrix: groups of 20 columns of "   0".
awk -v n="$n" 'BEGIN {
  per = 20
  printf "ans =\n\n"
  for (first = 1; first <= n; first += per) {
    last = first + per - 1
    if (last > n) last = n
    if (per < n) {
      if (last == first) printf " Column %d\n\n", first
      else printf " Columns %d through %d\n\n", first, last
    }
    row = ""
    for (j = first; j <= last; j++) row = row "   0"
    for (i = 1; i <= n; i++) print row
    if (last < n) printf "\n"
  }
  printf "\n"
}' >"$work/zero_display.expected"
printf 'ans =\n\n   1\n\n' >"$work/solve_system.expected"
printf 'Out of memory\n' >"$work/out_of_memory"

failures=0
for mb in "${limits_mb[@]}"; do
  for function in zero_display solve_system; do
    (ulimit -v $((mb * 1024)) && exec timeout -k 5 "$seconds" "$work/prefix/bin/qornu-run" \
       "$work/big_operands.so" "$function" "$n") </dev/null >"$work/out" 2>"$work/err"
    status=$?
    if ((status == 0)) && cmp -s "$work/out" "$work/$function.expected" && [[ ! -s $work/err ]]; then
      verdict=ok result="the result"
    elif ((status == 1)) && grep -v '^  in ' "$work/err" | cmp -s - "$work/out_of_memory"; then
      verdict=ok result="Out of memory"
    else
      verdict=FAILED
      if ((status == 124)); then
        result="no end within $seconds s"
      elif ((status > 128)); then
        result="signal $((status - 128))"
      else
        result="exit $status"
      fi
      result+=", stderr: $(head -c 300 "$work/err" | tr '\n' ' ')"
      failures=$((failures + 1))
    fi
    printf '%-6s %5d MB  %-13s %s\n' "$verdict" "$mb" "$function" "$result"
  done
done
((failures == 0)) && echo "memlimit: all $((${#limits_mb[@]} * 2)) runs as expected"
exit $((failures != 0))
