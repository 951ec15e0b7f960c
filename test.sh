#!/usr/bin/env bash
# Installs what is missing, builds everything (tests and benchmarks) with AddressSanitizer and
# UndefinedBehaviorSanitizer, and runs every test. Tests that need OpenGL run under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")"
tools/install-deps.sh
# Configure only when the build folder is new or its CMake files or options changed.
build=build/test
tools/configure.sh "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOM_SANITIZE=ON -DPOM_WERROR=ON
cmake --build "$build"
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
ctest --test-dir build/test --output-on-failure -j"$(nproc)" "$@"
