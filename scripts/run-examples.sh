#!/usr/bin/env bash
# The main job: installs what is missing, builds everything, runs the
# compiled example functions through the host's runner, then compiles an
# example program from its source with vrtc and runs it the same way.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRT_BUILD_TESTS=OFF -DVRT_BUILD_EXAMPLES=ON >/dev/null
echo "building in $dir ..."
cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" || { cat "$dir/build.log"; exit 1; }
run=("$dir/qornu/run/qornu-run")
lib="$dir/examples/libvrt_examples.so"
# Prints a command line as it would be typed.
print_command() {
  echo
  printf '$'
  for a in "$@"; do
    if [[ $a =~ [^A-Za-z0-9._/-] ]]; then printf " '%s'" "$a"; else printf " %s" "$a"; fi
  done
  echo
}
show() {
  print_command qornu-run libvrt_examples.so "$@"
  "${run[@]}" "$lib" "$@" || echo "(exit status $?)"
}
show f 3
show sieve 50
show line_fit '[1 2 3 4 5]' '[2.1 3.9 6.2 7.8 10.1]'
show checked_sqrt '[4 -1]'

# A program compiled from its source by vrtc from an installation of the
# build, which finds the libvrt installed beside it.
cmake --install "$dir" --prefix "$dir/prefix" >/dev/null
bin="$dir/prefix/bin"
source=compiler/tests/programs/sieve.qm
echo
echo "(vrtc and qornu-run from the installation in $dir/prefix)"
print_command cat "$source"
cat "$source"
print_command vrtc -o "$dir/sieve.so" "$source"
"$bin/vrtc" -o "$dir/sieve.so" "$source"
print_command qornu-run "$dir/sieve.so" sieve 50
"$bin/qornu-run" "$dir/sieve.so" sieve 50 || echo "(exit status $?)"
