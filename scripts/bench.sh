#!/usr/bin/env bash
# Builds the benchmarks (Release) and runs them on one core, then prints
# the comparison table in markdown (also written to table.md in the build
# folder, build/bench or $BENCH_BUILD_DIR).
# Every figure is a ratio to a reference measured in the same run.
# Usage: bench.sh [--quick] [google-benchmark flags...]   e.g. --benchmark_filter=product
# (--quick runs the compiled scalar loop to 10^5 instead of 10^6).
# BENCH_REPETITIONS (default 5) sets the repetitions of each benchmark.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=${BENCH_BUILD_DIR:-build/bench}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRT_BUILD_BENCH=ON >/dev/null
cmake --build "$dir" --target vrt_bench -j "$(nproc)"
# One thread everywhere: the library starts none, and BLAS must not either.
export OPENBLAS_NUM_THREADS=1 OMP_NUM_THREADS=1
# --threads runs the threaded series instead, on every CPU the process may
# use, each benchmark setting its own thread count.
pin=()
table="$dir/table.md"
if [ "${1:-}" = --threads ]; then
  table="$dir/threads-table.md"
elif command -v taskset >/dev/null; then
  pin=(taskset -c "$(taskset -pc $$ | sed 's/.*: *//; s/[,-].*//')")
fi
"${pin[@]}" "$dir/bench/vrt_bench" \
  --benchmark_repetitions="${BENCH_REPETITIONS:-5}" \
  --benchmark_enable_random_interleaving=true \
  --benchmark_report_aggregates_only=true \
  --benchmark_min_time=0.2 \
  --table="$table" "$@" >"$dir/bench.log"
cat "$table"
