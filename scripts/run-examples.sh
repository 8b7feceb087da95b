#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs three
# compiled example functions through the host's runner.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRT_BUILD_TESTS=OFF -DVRT_BUILD_EXAMPLES=ON >/dev/null
cmake --build "$dir" -j "$(nproc)"
run=("$dir/qornu/run/qornu-run")
lib="$dir/examples/libvrt_examples.so"
show() { echo; echo "\$ qornu-run libvrt_examples.so $*"; "${run[@]}" "$lib" "$@" || true; }
show f 3
show sieve 50
show line_fit '[1 2 3 4 5]' '[2.1 3.9 6.2 7.8 10.1]'
show checked_sqrt '[4 -1]'
