#!/usr/bin/env bash
# Builds the container-file loader's libFuzzer target with clang (AddressSanitizer and
# UndefinedBehaviorSanitizer) and runs it.
#
#   tools/fuzz-loader.sh [seconds] [extra libFuzzer options...]
#
# Seconds default to 300. The corpus lives in build/fuzz/corpus and starts from documents the
# target writes itself (the first run seeds it); crashes land in build/fuzz/crashes.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-300}
shift || true
build=build/fuzz
cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DPOM_FUZZ=ON \
  -DPOM_BUILD_TESTS=OFF -DPOM_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" --target fuzz_loader
mkdir -p "$build/corpus" "$build/crashes"
if [ -z "$(ls -A "$build/corpus")" ]; then
  POM_FUZZ_WRITE_SEEDS="$build/corpus" "$build/bin/fuzz_loader" -runs=0 >/dev/null 2>&1 || true
fi
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$build/bin/fuzz_loader" "$build/corpus" -artifact_prefix="$build/crashes/" \
  -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len=65536 "$@"
