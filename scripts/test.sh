#!/usr/bin/env bash
# Builds and runs the whole test suite on every target, each through its
# CMake preset: a normal 64-bit Linux build and one under AddressSanitizer
# and UndefinedBehaviorSanitizer (with the debug record check), then the
# 32-bit Linux build (the 64-byte record) and the 32-bit Windows
# cross build, whose tests and compiler corpus run under Wine; last the
# fuzzers and memcheck.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)
started=$SECONDS
bash scripts/setup-platforms.sh linux-32 windows-32
echo "== platform setup: $((SECONDS - started)) s"
# Every build through its preset (build/<preset>); the sanitizer build also
# runs the debug record check, and the ThreadSanitizer build runs the tests
# of the threaded operations (its test preset selects them).
for preset in linux-64 linux-64-sanitize linux-64-tsan linux-32 windows-32; do
  started=$SECONDS
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  ctest --preset "$preset" -j "$jobs"
  echo "== $preset: $((SECONDS - started)) s"
done

# The compiler's corpus on Windows (the Linux builds run it in their
# ctest): the windows-32 build installed into a scratch prefix, the
# programs compiled by the normal build's vrtc for that target and run by
# the installed runner under Wine, which also needs LAPACK and the Fortran
# run time that the stand-in host imports.
started=$SECONDS
echo "== windows-32 corpus"
corpus=build/windows-32/corpus
fortran=$(i686-w64-mingw32-gfortran-posix -print-file-name=libgfortran-5.dll)
runner=$(printf '%q ' "$PWD/cmake/toolchains/wine-run.sh" "$PWD/build/windows-32/wine-prefix" \
         "$PWD/build/deps/windows-32/bin:$(dirname "$fortran")" "$PWD/$corpus/prefix/bin/qornu-run.exe")
# Wine's server and services started first, outside the runs' address-space
# limit, and kept for 60 s after the last run: started by the corpus's
# first run under the limit, they failed and left every later run waiting
# for them (seen on a fresh machine).
# (A server still running from the suite's runs refuses a second one: it
# is ended first; -k fails when there is none.)
WINEPREFIX="$PWD/build/windows-32/wine-prefix" wineserver -k || true
WINEPREFIX="$PWD/build/windows-32/wine-prefix" wineserver -p60
"$PWD/cmake/toolchains/wine-run.sh" "$PWD/build/windows-32/wine-prefix" "" cmd /c exit
bash compiler/tests/run_corpus.sh --install build/windows-32 --work "$corpus" --vrtc build/linux-64/compiler/vrtc \
  --target windows-32 --prefix "$corpus/prefix" --runner "$runner"
echo "== windows-32 corpus: $((SECONDS - started)) s"

# Hostile input: the runner of the normal build under address-space
# limits, two minutes of coverage-guided fuzzing from the committed
# corpus, then the 32-bit suite under Valgrind memcheck.
for check in memlimit fuzz memcheck; do
  started=$SECONDS
  echo "== $check"
  bash "scripts/$check.sh"
  echo "== $check: $((SECONDS - started)) s"
done
