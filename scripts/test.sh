#!/usr/bin/env bash
# Builds and runs the whole test suite twice: a normal build, and one under
# AddressSanitizer and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
for variant in normal sanitize; do
  dir="build/test-$variant"
  extra=()
  [[ $variant == sanitize ]] && extra=(-DVRT_SANITIZE=ON)
  echo "== $variant build"
  cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "${extra[@]}" >/dev/null
  cmake --build "$dir" -j "$jobs"
  ctest --test-dir "$dir" --output-on-failure -j "$jobs"
done
