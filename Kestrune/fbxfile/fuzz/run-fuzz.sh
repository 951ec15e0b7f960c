#!/usr/bin/env bash
# Builds the libFuzzer target of the FBX reader with clang (ASan + UBSan) and runs it.
#   Kestrune/fbxfile/fuzz/run-fuzz.sh [seconds, default 300] [extra libFuzzer flags...]
# Seeds: the FBX files of assimp-testmodels. Findings land in build/fuzz-fbxfile/findings/.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../../.." && pwd)"
seconds="${1:-300}"
shift || true
build="$root/build/fuzz-fbxfile"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DPOM_BUILD_TESTS=OFF -DPOM_BUILD_BENCH=OFF -DKESTRUNE_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_fbxfile
corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
if [ -d /usr/share/assimp/models/FBX ]; then
  find /usr/share/assimp/models/FBX -iname '*.fbx' -size -200k -exec cp -n {} "$corpus/" \;
fi
cd "$build/findings"
# Every sanitizer report stops the run and leaves its input: UndefinedBehaviorSanitizer (which
# includes float-cast-overflow under clang) would otherwise print and carry on.
export ASAN_OPTIONS=detect_leaks=1:allocator_may_return_null=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
exec "$build/bin/fuzz_fbxfile" "$corpus" -max_total_time="$seconds" -max_len=65536 \
  -rss_limit_mb=2048 -timeout=10 -print_final_stats=1 "$@"
