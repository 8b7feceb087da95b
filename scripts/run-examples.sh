#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs three
# compiled example functions through the host's runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRT_BUILD_TESTS=OFF -DVRT_BUILD_EXAMPLES=ON >/dev/null
echo "building in $dir ..."
cmake --build "$dir" -j "$(nproc)" >"$dir/build.log" || { cat "$dir/build.log"; exit 1; }
run=("$dir/qornu/run/qornu-run")
lib="$dir/examples/libvrt_examples.so"
show() {
  echo
  printf '$ qornu-run libvrt_examples.so'
  for a in "$@"; do
    if [[ $a =~ [^A-Za-z0-9._-] ]]; then printf " '%s'" "$a"; else printf " %s" "$a"; fi
  done
  echo
  "${run[@]}" "$lib" "$@" || echo "(exit status $?)"
}
show f 3
show sieve 50
show line_fit '[1 2 3 4 5]' '[2.1 3.9 6.2 7.8 10.1]'
show checked_sqrt '[4 -1]'
