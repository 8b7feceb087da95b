#!/usr/bin/env bash
# a \ b at n = 1000 (or $1): the stand-in host's solve against numpy's
# (Debian's python3-numpy, run by /usr/bin/python3, on the system's BLAS),
# both in this one run, on 1 thread and on every CPU the process may use;
# prints each ratio host / numpy (below 1: the host is faster).
# Usage: solve_vs_numpy.sh [N] [BUILD]   (default 1000, build/linux-64)
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
n=${1:-1000}
build=${2:-$root/build/linux-64}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cc -O2 -I"$root/include" -I"$root/qornu" "$here/host_solve.c" -o "$work/host_solve" \
   -L"$build/qornu" -lqornu -Wl,-rpath,"$build/qornu"
cpus=$(nproc)
for threads in 1 "$cpus"; do
  host=$("$work/host_solve" "$n" 20)
  numpy=$(OPENBLAS_NUM_THREADS=$threads OMP_NUM_THREADS=$threads /usr/bin/python3 "$here/solve_vs_numpy.py" "$n" 20)
  awk -v n="$n" -v t="$threads" -v h="$host" -v p="$numpy" \
    'BEGIN { printf "n = %d, %2d threads: host %.2f ms, numpy %.2f ms, host / numpy %.2f\n", n, t, 1000 * h, 1000 * p, h / p }'
done
