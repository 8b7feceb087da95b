#!/usr/bin/env bash
# Builds the libFuzzer target (fuzz/vrt_fuzz.cpp) with Clang, under
# AddressSanitizer and UndefinedBehaviorSanitizer, and runs it for a
# bounded time from the committed seed corpus fuzz/corpus/. Fails on any
# crash, sanitizer report, leak, timeout or broken promise of the library;
# the input that caused it is left in build/fuzz/artifacts/ and replays
# with: build/fuzz/fuzz/vrt_fuzz ARTIFACT (VRT_FUZZ_TRACE=1 lists the calls).
# Usage: fuzz.sh [SECONDS]   (default 120)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
dir=build/fuzz

# Debian 12's Clang and its runtime libraries (libFuzzer among them).
bash scripts/setup.sh clang-14 libclang-rt-14-dev
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVRT_FUZZ=ON \
  -DVRT_BUILD_TESTS=OFF -DVRT_BUILD_EXAMPLES=OFF -DVRT_BUILD_BENCH=OFF >/dev/null
cmake --build "$dir" --target vrt_fuzz -j "$(nproc)"

# New inputs go to a scratch directory; the committed corpus stays as it is.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/artifacts"
# The host's solvers run in the calling thread only.
export OPENBLAS_NUM_THREADS=1
echo "== fuzzing for $seconds s from $(find fuzz/corpus -type f | wc -l) seed inputs"
# Standard output (the printing operations) is closed; from standard error
# the host's warnings, the lines of each new input and the recommended
# dictionary are left out.
set +e
"$dir/fuzz/vrt_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$work" fuzz/corpus 2>&1 >/dev/null |
  grep -a -v -E '^Warning: the matrix|^#[0-9]+[[:space:]]+(NEW|REDUCE) |^[[:space:]]+NEW_FUNC|^"|^###### '
status=${PIPESTATUS[0]}
set -e
exit "$status"
