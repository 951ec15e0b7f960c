#!/usr/bin/env bash
# Installs what is missing, builds Pomelia optimised and starts it.
# Usage: ./run.sh [scene.pom | model.fbx]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOM_BUILD_TESTS=OFF -DPOM_BUILD_BENCH=OFF >/dev/null
cmake --build build/release --target pomelia
args=()
for a in "$@"; do args+=("$(realpath -- "$a")"); done
exec build/release/bin/pomelia "${args[@]}"
