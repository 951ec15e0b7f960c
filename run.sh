#!/usr/bin/env bash
# Installs what is missing, builds Pomelia optimised and starts it.
# Usage: ./run.sh [scene.pom | model.fbx]
set -euo pipefail
# File arguments are resolved against the caller's folder, before the script moves to its own.
args=()
for a in "$@"; do args+=("$(realpath -- "$a")"); done
cd "$(dirname "$0")"
tools/install-deps.sh
# Configure only when the build folder is new or its CMake files or options changed.
build=build/release
tools/configure.sh "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DPOM_BUILD_TESTS=OFF -DPOM_BUILD_BENCH=OFF
cmake --build "$build" --target pomelia
exec "$build/bin/pomelia" "${args[@]}"
