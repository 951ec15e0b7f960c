#!/usr/bin/env bash
# Installs what is missing, builds Pomelia optimised and starts it.
# Usage: ./run.sh [scene.pom | model.fbx]
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# Configure only when the build folder is new or a CMakeLists.txt / *.cmake file or the options
# changed since its last successful configure: the stamp holds their digest. Source files added
# later are still picked up, since the build itself re-globs them (CONFIGURE_DEPENDS).
build=build/release
options=(-G Ninja -DCMAKE_BUILD_TYPE=Release -DPOM_BUILD_TESTS=OFF -DPOM_BUILD_BENCH=OFF)
stamp="$( { printf '%s\n' "${options[@]}"
  find . \( -path ./build -o -path ./.git \) -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) \
    -type f -print | LC_ALL=C sort | xargs sha1sum; } | sha1sum)"
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.configure-stamp" 2>/dev/null)" != "$stamp" ]; then
  cmake -S . -B "$build" "${options[@]}" >/dev/null
  echo "$stamp" >"$build/.configure-stamp"
fi
cmake --build "$build" --target pomelia
args=()
for a in "$@"; do args+=("$(realpath -- "$a")"); done
exec "$build/bin/pomelia" "${args[@]}"
