#!/usr/bin/env bash
# Start-up time of the editor against a minimal GTK 2 window (the floor), and
# the editor's CPU use while idle. Runs on a private bare Xvfb (no window
# manager); the two programs alternate so that both meet the same state of
# the machine.
#
# Usage: bench/startup_idle.sh  (RUNS=21, BUILD_DIR=build-bench)
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-21}

bench_begin
bench_build brivane startup_watch minimal_gtk_window
bench_scratch startup

bench_display "$work"

echo "start-up: $runs runs each..." >&2
: >"$work/floor"
: >"$work/editor"
for _ in $(seq "$runs"); do
  "$bench_bin/startup_watch" floor "$bench_bin/minimal_gtk_window" >>"$work/floor"
  "$bench_bin/startup_watch" Brivane "$bench_build_dir/brivane" >>"$work/editor"
done
floor=$(median <"$work/floor")
editor=$(median <"$work/editor")
bench_row "start-up to the main window" "minimal GTK 2 window" "$(ratio "$editor" "$floor")" - - \
  "floor<=1.3" "Brivane $editor ms, the minimal window $floor ms ($runs runs each)"

echo "idle CPU: 10 s..." >&2
"$bench_build_dir/brivane" &
pid=$!
sleep 2
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
before=$(cpu_ticks)
sleep 10
after=$(cpu_ticks)
kill "$pid"
wait "$pid" 2>/dev/null || true
idle=$(awk -v a="$after" -v b="$before" -v t="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f\n", 100 * (a - b) / t / 10 }')
bench_row "CPU while idle, 10 s (% of one core)" "-" "$idle" - - "pct<0.5" \
  "$((after - before)) clock ticks of $(getconf CLK_TCK) a second in 10 s, user and system"
bench_end
