#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Tests that need OpenGL run under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# Configure only when the build folder is new or a CMakeLists.txt / *.cmake file or the options
# changed since its last successful configure (as ./run.sh does).
build=build/test
options=(-G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOM_SANITIZE=ON -DPOM_WERROR=ON)
stamp="$( { printf '%s\n' "${options[@]}"
  find . \( -path ./build -o -path ./.git \) -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) \
    -type f -print | LC_ALL=C sort | xargs sha1sum; } | sha1sum)"
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.configure-stamp" 2>/dev/null)" != "$stamp" ]; then
  cmake -S . -B "$build" "${options[@]}" >/dev/null
  echo "$stamp" >"$build/.configure-stamp"
fi
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j"$(nproc)" "$@"
