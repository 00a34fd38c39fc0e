#!/usr/bin/env bash
# The editor's CPU use while idle: a fresh editor on a private bare Xvfb,
# its user and system time over 10 s once its window is up. (Its start-up
# is measured by bench/user_waits.sh, against a plain GTK 2 program that
# builds the same window.)
#
# Usage: bench/idle_cpu.sh  (BUILD_DIR=build-bench)
source "$(dirname "$0")/lib.sh"

bench_begin
bench_build brivane
bench_scratch idle
bench_display "$work"

echo "idle CPU: 10 s..." >&2
"$bench_build_dir/brivane" &
pid=$!
bench_on_exit 'kill $pid 2>/dev/null'
# The window is up within 20 s, or the run fails; so does an editor that
# ends on its own.
for _ in $(seq 200); do
  xwininfo -root -children 2>/dev/null | grep -q '"Brivane"' && break
  kill -0 "$pid" 2>/dev/null || { echo "idle CPU: the editor ended" >&2; exit 1; }
  sleep 0.1
done
xwininfo -root -children 2>/dev/null | grep -q '"Brivane"' ||
  { echo "idle CPU: no editor window after 20 s" >&2; exit 1; }
cpu_ticks() { awk '{ print $14 + $15 }' "/proc/$pid/stat"; }
sleep 1
before=$(cpu_ticks)
sleep 10
after=$(cpu_ticks) || { echo "idle CPU: the editor ended" >&2; exit 1; }
kill "$pid"
wait "$pid" 2>/dev/null || true
idle=$(awk -v a="$after" -v b="$before" -v t="$(getconf CLK_TCK)" 'BEGIN { printf "%.3f\n", 100 * (a - b) / t / 10 }')
bench_row "CPU while idle, 10 s (% of one core)" "-" "$idle" - - "pct<0.5" \
  "$((after - before)) clock ticks of $(getconf CLK_TCK) a second in 10 s, user and system"
bench_end
