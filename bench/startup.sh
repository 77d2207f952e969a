#!/usr/bin/env bash
# Start-up to the main window: Sirol on the demo instance against a bare Qt
# main window, alternating, both started and timed by bench_startup_timer
# (not by this shell). Prints the medians over N runs (default 15) and their
# ratio, warm and on a first start that creates the demo instance: once with
# no display server (offscreen) and once on an X server, the display a user
# starts it on (the one in DISPLAY, else a virtual one when xvfb-run is there).
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
build=build/default
[ -x "$build/src/app/sirol" ] && [ -x "$build/bench/bench_bare_window" ] && [ -x "$build/bench/bench_startup_timer" ] \
  || scripts/build default
timer=("$build/bench/bench_startup_timer" "$build/src/app/sirol" "$build/bench/bench_bare_window" "$runs")
QT_QPA_PLATFORM=offscreen "${timer[@]}"
echo
if [ -n "${DISPLAY:-}" ]; then
  QT_QPA_PLATFORM=xcb "${timer[@]}"
elif command -v xvfb-run >/dev/null; then
  xvfb-run -a -s '-screen 0 1600x1000x24' env QT_QPA_PLATFORM=xcb "${timer[@]}"
else
  echo "no X server here (neither DISPLAY nor xvfb-run): the start-up on a display is not measured"
fi
