#!/usr/bin/env bash
# Start-up to the main window: Sirol on the demo instance against a bare Qt
# main window, both closing as soon as their window is up. Prints the median
# wall time of each over N runs (default 15) and their ratio.
set -euo pipefail
cd "$(dirname "$0")/.."
runs="${1:-15}"
build=build/default
[ -x "$build/src/app/sirol" ] && [ -x "$build/bench/bench_bare_window" ] || scripts/build default
export QT_QPA_PLATFORM="${QT_QPA_PLATFORM:-offscreen}"
tmp=$(mktemp -d); trap 'rm -rf "$tmp"' EXIT
export XDG_CONFIG_HOME="$tmp/config" XDG_DATA_HOME="$tmp/data"

median() { sort -n | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
time_runs() {
  for _ in $(seq "$runs"); do
    local t0 t1; t0=$(date +%s%N); "$@" >/dev/null 2>&1; t1=$(date +%s%N)
    echo $(( (t1 - t0) / 1000 ))
  done | median
}

"$build/src/app/sirol" --demo --exit-after 0 >/dev/null 2>&1   # warm-up
bare=$(time_runs "$build/bench/bench_bare_window")
sirol=$(time_runs "$build/src/app/sirol" --demo --exit-after 0)
awk -v b="$bare" -v s="$sirol" 'BEGIN {
  printf "bare Qt main window: %.1f ms\nsirol --demo:        %.1f ms\nratio:               %.2f (bound 2.00)\n", b/1000, s/1000, s/b }'
