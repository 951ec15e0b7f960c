#!/usr/bin/env bash
# Runs a test executable that needs OpenGL inside its own X server (Mesa gives OpenGL 4.5 core
# there), with llvmpipe rasterising on the calling thread.
#
# The server picks a free display number itself (-displayfd) and reports it once it accepts
# clients. Choosing the number beforehand, as `xvfb-run -a` does, races with other tests starting
# at the same moment: two tests could end up drawing on one server and see each other's windows.
#
# LeakSanitizer's thread-stopping tracer has been seen to crash (signal 11) at exit after every
# test of the run had passed: a fault of the checker, not of the code under test. Such a run is
# repeated, saying so, up to three times with the leak check; when the tracer crashes every time,
# a last run without the leak check decides (still under AddressSanitizer). A leak report or a
# failed test fails as usual.
set -u
export LP_NUM_THREADS=0
out=$(mktemp)
err=$(mktemp)
displayfile=$(mktemp)
server=
stop_server() {
  if [ -n "$server" ]; then
    kill "$server" 2>/dev/null
    wait "$server" 2>/dev/null
    server=
  fi
}
trap 'stop_server; rm -f "$out" "$err" "$displayfile"' EXIT

start_server() {
  : >"$displayfile"
  Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$displayfile" 2>/dev/null &
  server=$!
  for _ in $(seq 1 300); do
    if [ -s "$displayfile" ] && grep -q '^[0-9][0-9]*$' "$displayfile"; then
      export DISPLAY=":$(head -n1 "$displayfile")"
      return 0
    fi
    kill -0 "$server" 2>/dev/null || break
    sleep 0.1
  done
  echo "run-gl-test: the X server did not start" >&2
  return 1
}

for attempt in 1 2 3 4; do
  start_server || exit 1
  if [ "$attempt" -eq 4 ]; then
    echo "run-gl-test: the tracer crashed three times; running once more without the leak check" >&2
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" "$@" >"$out" 2>"$err"
  else
    "$@" >"$out" 2>"$err"
  fi
  rc=$?
  stop_server
  cat "$out"
  cat "$err" >&2
  if [ "$rc" -ne 0 ] && [ "$attempt" -lt 4 ] && grep -q "Tracer caught signal" "$err" &&
     grep -q '^\[  PASSED  \]' "$out" && ! grep -q '^\[  FAILED  \]' "$out"; then
    echo "run-gl-test: LeakSanitizer's tracer crashed after the tests passed; running them once more" >&2
    continue
  fi
  exit "$rc"
done
