#!/usr/bin/env bash
# Builds the libFuzzer targets with Clang, under AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs each for a bounded time:
#   - vrt_fuzz (fuzz/vrt_fuzz.cpp), the library, from the committed seed
#     corpus fuzz/corpus/. Fails on any crash, sanitizer report, leak,
#     timeout or broken promise of the library; the input that caused it is
#     left in build/fuzz/artifacts/ and replays with:
#     build/fuzz/fuzz/vrt_fuzz ARTIFACT (VRT_FUZZ_TRACE=1 lists the calls).
#   - vrtc_fuzz (fuzz/vrtc_fuzz.cpp), the compiler's front end, from the
#     compiler's own corpus (compiler/tests/programs and errors). Fails on
#     anything but a diagnostic or C for an input; the input is left in
#     build/fuzz/artifacts/vrtc-* and replays with build/fuzz/fuzz/vrtc_fuzz
#     ARTIFACT. Then the C of the inputs of the final corpus that compile
#     (at most 300 of them) goes to the C compiler, which must accept it
#     without a warning; an input whose C it refuses is left there as
#     vrtc-c-NAME.
# Usage: fuzz.sh [SECONDS [VRTC_SECONDS]]   (default 120 and 60)
# FUZZ_BUILD_DIR names another build folder than build/fuzz.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
vrtc_seconds=${2:-60}
dir=${FUZZ_BUILD_DIR:-build/fuzz}

# Debian 12's Clang, its runtime libraries (libFuzzer among them) and its
# OpenMP library, which the library's threaded split needs under Clang.
bash scripts/setup.sh clang-14 libclang-rt-14-dev libomp-14-dev
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 -DVRT_FUZZ=ON \
  -DVRT_BUILD_TESTS=OFF -DVRT_BUILD_EXAMPLES=OFF -DVRT_BUILD_BENCH=OFF >/dev/null
jobs=$(($(nproc) < 8 ? $(nproc) : 8))
cmake --build "$dir" --target vrt_fuzz vrtc_fuzz vrtc_fuzz_c -j "$jobs"

# New inputs go to a scratch directory; the committed corpora stay as they are.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$dir/artifacts" "$work/vrt" "$work/vrtc"
# The host's solvers run in the calling thread only.
export OPENBLAS_NUM_THREADS=1
# From standard error the host's warnings, the lines of each new input and
# the recommended dictionary are left out.
quiet() { grep -a -v -E '^Warning: the matrix|^#[0-9]+[[:space:]]+(NEW|REDUCE) |^[[:space:]]+NEW_FUNC|^"|^###### '; }
failed=0

echo "== fuzzing the library for $seconds s from $(find fuzz/corpus -type f | wc -l) seed inputs"
# Standard output (the printing operations) is closed.
set +e
"$dir/fuzz/vrt_fuzz" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -close_fd_mask=1 -print_final_stats=1 -artifact_prefix="$dir/artifacts/" "$work/vrt" fuzz/corpus 2>&1 >/dev/null |
  quiet
status=${PIPESTATUS[0]}
set -e
((status == 0)) || failed=1

seeds=(compiler/tests/programs compiler/tests/errors)
echo "== fuzzing vrtc for $vrtc_seconds s from $(find "${seeds[@]}" -name '*.qm' | wc -l) seed inputs"
# A compilation takes milliseconds: ten seconds is a hang.
set +e
"$dir/fuzz/vrtc_fuzz" -max_total_time="$vrtc_seconds" -timeout=10 -rss_limit_mb=2048 -malloc_limit_mb=512 \
  -dict=fuzz/vrtc.dict -print_final_stats=1 -artifact_prefix="$dir/artifacts/vrtc-" "$work/vrtc" "${seeds[@]}" 2>&1 |
  quiet
status=${PIPESTATUS[0]}
set -e
((status == 0)) || failed=1

# The C of every input that compiles must pass the C compiler with every
# warning an error. The final corpus is first reduced to the inputs that
# bring coverage of their own, which bounds the count.
if ((status == 0)); then
  mkdir -p "$work/final" "$work/c"
  "$dir/fuzz/vrtc_fuzz" -merge=1 "$work/final" "$work/vrtc" "${seeds[@]}" >/dev/null 2>&1
  find "$work/final" -type f -print0 | xargs -0 -r "$dir/fuzz/vrtc_fuzz_c" "$work/c"
  mapfile -t sources < <(find "$work/c" -name '*.c' | LC_ALL=C sort | head -n 300)
  # One line per C file the compiler refuses or warns about: its name.
  : >"$work/refused"
  ((${#sources[@]} == 0)) || printf '%s\0' "${sources[@]}" |
    xargs -0 -P "$jobs" -I{} sh -c \
      'timeout 60 cc -std=c99 -fsyntax-only -Wall -Wextra -Werror -Iinclude -Iruntime "$1" >"$1.log" 2>&1 ||
       basename "$1" .c' sh {} >"$work/refused"
  while read -r name; do
    cp "$work/final/$name" "$dir/artifacts/vrtc-c-$name"
    echo "vrtc: the C of input $dir/artifacts/vrtc-c-$name does not pass the C compiler:"
    cat "$work/c/$name.c.log"
    failed=1
  done <"$work/refused"
  echo "== C of ${#sources[@]} inputs checked with cc -Wall -Wextra -Werror: $(wc -l <"$work/refused") refused"
fi
exit "$failed"
