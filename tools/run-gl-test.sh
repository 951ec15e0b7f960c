#!/usr/bin/env bash
# Runs a test executable that needs OpenGL inside its own X server (Mesa gives OpenGL 4.5 core
# there), with llvmpipe rasterising on the calling thread.
#
# LeakSanitizer's thread-stopping tracer has been seen to crash (signal 11) at exit after every
# test of the run had passed: a fault of the checker, not of the code under test. Such a run is
# repeated once, saying so; a second crash, a leak report or a failed test fails as usual.
set -u
export LP_NUM_THREADS=0
out=$(mktemp)
err=$(mktemp)
trap 'rm -f "$out" "$err"' EXIT
for attempt in 1 2; do
  xvfb-run -a -s "-screen 0 1920x1080x24" "$@" >"$out" 2>"$err"
  rc=$?
  cat "$out"
  cat "$err" >&2
  if [ "$rc" -ne 0 ] && [ "$attempt" -eq 1 ] && grep -q "Tracer caught signal" "$err" &&
     grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
    echo "run-gl-test: LeakSanitizer's tracer crashed after the tests passed; running them once more" >&2
    continue
  fi
  exit "$rc"
done
