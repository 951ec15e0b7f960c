#!/usr/bin/env bash
# Usage: tools/configure.sh BUILD_DIR [cmake options...]
# Configures BUILD_DIR only when it is new or a CMakeLists.txt / *.cmake file or the options changed
# since its last successful configure: the stamp in BUILD_DIR holds their digest. Source files
# added later are still picked up, since the build itself re-globs them (CONFIGURE_DEPENDS).
set -euo pipefail
cd "$(dirname "$0")/.."
build=$1
shift
stamp="$( { printf '%s\n' "$@"
  find . \( -path ./build -o -path ./.git \) -prune -o \( -name CMakeLists.txt -o -name '*.cmake' \) \
    -type f -print | LC_ALL=C sort | xargs sha1sum; } | sha1sum)"
if [ ! -f "$build/build.ninja" ] || [ "$(cat "$build/.configure-stamp" 2>/dev/null)" != "$stamp" ]; then
  cmake -S . -B "$build" "$@" >/dev/null
  echo "$stamp" >"$build/.configure-stamp"
fi
