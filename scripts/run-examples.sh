#!/usr/bin/env bash
# The main job: installs what is missing, builds everything and runs the
# example programs.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
dir=build/release
cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DVRT_BUILD_TESTS=OFF >/dev/null
cmake --build "$dir" -j "$(nproc)"
echo "== y = f(3), where y = x * x; y(5) = 1"
"$dir/examples/square_then_set"
