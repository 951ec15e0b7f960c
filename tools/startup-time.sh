#!/usr/bin/env bash
# Measures the start-up: runs ./run.sh twice under its own X server, with a private home folder,
# and prints for the second start the time before `pomelia` runs (install check, configure, build)
# and the time from then until the program logs its first frame. Each start is stopped once its
# first frame is logged. The first start also builds what is missing, so it may take long.
# Not a test: the numbers depend on the machine and its load.
# Usage: tools/startup-time.sh
set -euo pipefail
cd "$(dirname "$0")/.."

if [ -z "${POM_STARTUP_TIME_INSIDE_X:-}" ]; then
  POM_STARTUP_TIME_INSIDE_X=1 exec xvfb-run -a -s "-screen 0 1920x1080x24" "$0" "$@"
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_CACHE_HOME"
# The program's start-up milestones go to its error stream with this rule.
export QT_LOGGING_RULES="pomelia.shell.info=true"
# run.sh starts the pomelia command, which starts the program in the same process.
program="$PWD/build/release/bin/pomelia-program"

# Seconds (with fractions) between two $EPOCHREALTIME readings.
elapsed() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", b - a }'; }

# One start: sets before_program, to_first_frame and own_line; the log is in $work/run<N>.log.
start() {
  local log="$work/run$1.log" pid t0 t1 t2
  t0=$EPOCHREALTIME
  ./run.sh >"$log" 2>&1 &
  pid=$!
  # run.sh ends with `exec` of the pomelia command, which starts the program: the same process
  # then runs the program.
  while [ "$(readlink "/proc/$pid/exe" 2>/dev/null || true)" != "$program" ]; do
    if ! kill -0 "$pid" 2>/dev/null; then
      echo "./run.sh ended before the program ran:" >&2
      cat "$log" >&2
      exit 1
    fi
    sleep 0.005
  done
  t1=$EPOCHREALTIME
  local deadline=$((SECONDS + 120))
  until grep -q "first frame after" "$log"; do
    if ! kill -0 "$pid" 2>/dev/null || [ "$SECONDS" -gt "$deadline" ]; then
      echo "the program logged no first frame:" >&2
      cat "$log" >&2
      kill "$pid" 2>/dev/null || true
      exit 1
    fi
    sleep 0.01
  done
  t2=$EPOCHREALTIME
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  before_program=$(elapsed "$t0" "$t1")
  to_first_frame=$(elapsed "$t1" "$t2")
  own_line=$(grep -o "first frame after.*" "$log" | head -n 1)
}

start 1
echo "first start:  ${before_program} s before pomelia runs, ${to_first_frame} s to its first frame"
start 2
echo "second start: ${before_program} s before pomelia runs, ${to_first_frame} s to its first frame"
echo "              (the program's log: ${own_line})"
