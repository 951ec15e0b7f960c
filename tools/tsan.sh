#!/usr/bin/env bash
# Builds the application core, shell, scene and audio tests, and the audio editors' tests (the audio
# manager's worker and the waveform hand-over), with ThreadSanitizer in build/tsan and runs them.
# Reports that lie wholly inside Qt (which is not instrumented) are suppressed by tools/tsan.supp;
# any other report fails the run.
# Usage: tools/tsan.sh [extra ctest arguments]
set -euo pipefail
cd "$(dirname "$0")/.."
# Warnings stay warnings here: GCC 12's flow warnings (stringop-overflow, array-bounds) misfire on
# standard containers under ThreadSanitizer's instrumentation; the other builds keep them as errors.
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPOM_SANITIZE=thread -DPOM_WERROR=OFF \
  -DPOM_BUILD_BENCH=OFF >/dev/null
cmake --build build/tsan -j"${POM_JOBS:-4}" --target test_app test_shell test_scene test_audio test_animeditors
export TSAN_OPTIONS="suppressions=$PWD/tools/tsan.supp halt_on_error=1 abort_on_error=1 second_deadlock_stack=1"
# Qt's own event dispatcher instead of GLib's, whose threads ThreadSanitizer cannot follow either.
export QT_NO_GLIB=1
ctest --test-dir build/tsan -R '^(app|shell|scene|audio)\.|^animeditors\.Audio' -j"${POM_JOBS:-4}" --output-on-failure "$@"
