#!/usr/bin/env bash
# Start-up to the main window: Sirol on the demo instance against a bare Qt
# main window, alternating, both started and timed by bench_startup_timer
# (not by this shell). Prints the medians over N runs (default 15) and their
# ratio, warm and on a first start that creates the demo instance.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
build=build/default
[ -x "$build/src/app/sirol" ] && [ -x "$build/bench/bench_bare_window" ] && [ -x "$build/bench/bench_startup_timer" ] \
  || scripts/build default
exec "$build/bench/bench_startup_timer" "$build/src/app/sirol" "$build/bench/bench_bare_window" "$runs"
