#!/usr/bin/env bash
# Runs a command on a private Xvfb display with a small window manager, and
# stops both afterwards. BRIVANE_DISPLAY_DEPTH sets the display's depth
# (24 bits when unset; 8 gives a display of 256 colours), and
# BRIVANE_DISPLAY_SIZE its size (1280x1024 when unset).
set -euo pipefail
number_file=$(mktemp)
# Xvfb picks a free display itself and writes its number: two runs started
# at once cannot end up on the same display.
Xvfb -displayfd 3 -screen 0 "${BRIVANE_DISPLAY_SIZE:-1280x1024}x${BRIVANE_DISPLAY_DEPTH:-24}" -nolisten tcp 3>"$number_file" >/dev/null 2>&1 &
xvfb_pid=$!
cleanup() {
  [ -n "${wm_pid:-}" ] && kill "$wm_pid" 2>/dev/null || true
  kill "$xvfb_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  rm -f "$number_file"
}
trap cleanup EXIT
for _ in $(seq 200); do
  [ -s "$number_file" ] && break
  sleep 0.05
done
[ -s "$number_file" ] || { echo "Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$number_file")"
for _ in $(seq 100); do
  xdpyinfo >/dev/null 2>&1 && break
  sleep 0.1
done
# Openbox is ready once its check window carries its name; a window mapped
# before then may never be managed.
wm_ready() {
  local check
  check=$(xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | awk '/window id/ {print $NF}')
  [ -n "$check" ] && xprop -id "$check" _NET_WM_NAME 2>/dev/null | grep -q Openbox
}
# A window manager started while the new server is still settling can fail
# to connect: start it again until it is up.
for _ in $(seq 5); do
  openbox --sm-disable >/dev/null 2>&1 &
  wm_pid=$!
  for _ in $(seq 50); do
    wm_ready && break
    sleep 0.1
  done
  wm_ready && break
  kill "$wm_pid" 2>/dev/null || true
  wait "$wm_pid" 2>/dev/null || true
done
wm_ready || { echo "the window manager did not start" >&2; exit 1; }
"$@"
