#!/usr/bin/env bash
# Start-up time of the editor against a minimal GTK 2 window (the floor), and
# the editor's CPU use while idle. Runs on a private bare Xvfb (no window
# manager) and prints medians and ratios.
set -euo pipefail
cd "$(dirname "$0")/.."
runs=${RUNS:-21}
scripts/packages.sh build
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DBRIVANE_TESTS=OFF >/dev/null
cmake --build build-bench -j"$(nproc)" --target brivane >/dev/null
tools=$(mktemp -d)
trap 'rm -rf "$tools"; [ -n "${xvfb:-}" ] && kill $xvfb 2>/dev/null' EXIT
cc -O2 -o "$tools/startup_watch" bench/startup_watch.c -lX11
cc -O2 -o "$tools/minimal_gtk_window" bench/minimal_gtk_window.c $(pkg-config --cflags --libs gtk+-2.0)

display=150
while [ -e "/tmp/.X11-unix/X$display" ]; do display=$((display + 1)); done
Xvfb ":$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
export DISPLAY=":$display"
for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

median() { sort -n | awk '{a[NR]=$1} END {print (NR % 2) ? a[(NR+1)/2] : (a[NR/2] + a[NR/2+1]) / 2}'; }

# Alternate the two programs so that both see the same machine state.
: >"$tools/floor" ; : >"$tools/editor"
for _ in $(seq "$runs"); do
  "$tools/startup_watch" floor "$tools/minimal_gtk_window" >>"$tools/floor"
  "$tools/startup_watch" Brivane build-bench/brivane >>"$tools/editor"
done
floor=$(median <"$tools/floor")
editor=$(median <"$tools/editor")

build-bench/brivane &
pid=$!
sleep 2
ticks_per_second=$(getconf CLK_TCK)
cpu() { awk '{print $14 + $15}' "/proc/$pid/stat"; }
before=$(cpu)
sleep 10
after=$(cpu)
kill "$pid"
wait "$pid" 2>/dev/null || true

printf '%-34s %10s\n' "measure" "value"
printf '%-34s %10.1f ms\n' "minimal GTK 2 window (floor)" "$floor"
printf '%-34s %10.1f ms\n' "brivane main window shown" "$editor"
awk -v e="$editor" -v f="$floor" 'BEGIN {printf "%-34s %10.2f x   (goal <= 1.30)\n", "start-up ratio to the floor", e / f}'
awk -v a="$after" -v b="$before" -v t="$ticks_per_second" \
  'BEGIN {printf "%-34s %10.2f %%  (goal < 0.5)\n", "idle CPU over 10 s, one core", 100 * (a - b) / t / 10}'
