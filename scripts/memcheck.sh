#!/usr/bin/env bash
# Runs the test suite under Valgrind memcheck and fails on any error it
# finds: invalid reads or writes, uses of uninitialised values, bad or
# mismatched releases, definite leaks. By default on the 32-bit Linux build
# (the 64-byte record the host shares); "memcheck.sh linux-64" takes the
# 64-bit build. The build is the target's preset directory (build/linux-32,
# build/linux-64), so after scripts/test.sh nothing needs rebuilding; set
# VRT_MEMCHECK_DIR to build elsewhere.
# Usage: memcheck.sh [linux-32|linux-64]
set -euo pipefail
cd "$(dirname "$0")/.."
target=${1:-linux-32}
case $target in
  linux-32)
    bash scripts/setup-platforms.sh linux-32
    # Valgrind needs the symbols of the i386 dynamic linker.
    bash scripts/setup.sh valgrind libc6-dbg:i386
    options=(-DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/toolchains/linux-i686.cmake"
             -DCMAKE_PREFIX_PATH="$PWD/build/deps/linux-32") ;;
  linux-64)
    bash scripts/setup.sh valgrind
    options=() ;;
  *) echo "usage: memcheck.sh [linux-32|linux-64]" >&2; exit 2 ;;
esac
dir=${VRT_MEMCHECK_DIR:-build/$target}
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVRT_BUILD_BENCH=OFF "${options[@]}" >/dev/null
cmake --build "$dir" -j "$(nproc)"

suppressions=$(mktemp)
trap 'rm -f "$suppressions"' EXIT
cat >"$suppressions" <<'EOF'
# The host's own tests ask its allocator for impossible counts on purpose.
{
   impossible-host-allocation
   Memcheck:FishyValue
   calloc(nmemb)
   fun:calloc
   fun:hstCalloc
}
EOF
# The host's solvers run in the calling thread only.
export OPENBLAS_NUM_THREADS=1
logs="$dir/Testing/Temporary"
rm -f "$logs"/MemoryChecker.*.log
# The export and installation checks run CMake scripts, not our code; the
# compiler's corpus is a shell script, whose children Valgrind would not
# follow (it would check only the shell).
started=$SECONDS
set +e
ctest --test-dir "$dir" -T memcheck -E '^(abi_(exports|install)|vrtc_corpus)$' -j "$(nproc)" --output-on-failure \
  --overwrite MemoryCheckCommand="$(command -v valgrind)" \
  --overwrite "MemoryCheckCommandOptions=--leak-check=full --show-leak-kinds=definite \
--errors-for-leak-kinds=definite --num-callers=40 --suppressions=$suppressions"
tests_status=$?
set -e
echo "== memcheck ($target): $((SECONDS - started)) s"

# The examples through the runner, each run under Valgrind: a memory error
# or a definite leak (the runner releases what a host owns after the call)
# shows in the standard error and the exit status that expected/ pins.
echo "== examples under memcheck"
examples_status=0
bash examples/check.sh examples/expected "$dir/qornu/run/qornu-run" "$dir/examples/libvrt_examples.so" \
  "$dir/examples/echo_args" valgrind -q --leak-check=full --show-leak-kinds=definite \
  --errors-for-leak-kinds=definite --error-exitcode=99 --suppressions="$suppressions" || examples_status=1

# The verdict is Valgrind's: every process it ran must end with an error
# summary of 0 errors. Assertions that fail only under Valgrind are shown
# but do not decide it: Valgrind computes x87 arithmetic (the 32-bit
# libm's) in 64-bit precision, and a program that runs itself again
# through /proc/self/exe reaches Valgrind's own executable instead.
failed=0
for log in "$logs"/MemoryChecker.*.log; do
  if ! grep -q "ERROR SUMMARY:" "$log" || grep -q "ERROR SUMMARY: [1-9]" "$log"; then
    echo "== memcheck errors in $log:"
    cat "$log"
    failed=1
  fi
done
if ((tests_status != 0)); then
  echo "== note: test assertions failed under Valgrind (see above); memcheck itself found $( ((failed)) && echo errors || echo no errors)"
fi
exit $((failed || examples_status))
