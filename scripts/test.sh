#!/usr/bin/env bash
# Builds and runs the whole test suite on every target, each through its
# CMake preset: a normal 64-bit Linux build and one under AddressSanitizer
# and UndefinedBehaviorSanitizer (with the debug record check), then the
# 32-bit Linux build (the 64-byte record) and the 32-bit Windows
# cross build, whose tests run under Wine; last the fuzzer and memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
started=$SECONDS
bash scripts/setup-platforms.sh linux-32 windows-32
echo "== platform setup: $((SECONDS - started)) s"
# Every build through its preset (build/<preset>); the sanitizer build also
# runs the debug record check.
for preset in linux-64 linux-64-sanitize linux-32 windows-32; do
  started=$SECONDS
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "== $preset: $((SECONDS - started)) s"
done

# Hostile input: two minutes of coverage-guided fuzzing from the committed
# corpus, then the 32-bit suite under Valgrind memcheck.
for check in fuzz memcheck; do
  started=$SECONDS
  echo "== $check"
  bash "scripts/$check.sh"
  echo "== $check: $((SECONDS - started)) s"
done
