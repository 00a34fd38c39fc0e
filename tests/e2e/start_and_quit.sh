#!/usr/bin/env bash
# The real binary opens its window titled "Brivane" at 500 x 500 and ends
# with status 0 on Control+Q and on the window's close command.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

start_editor "$binary"
size=$(xdotool getwindowgeometry "$window" | awk '/Geometry/ {print $2}')
[ "$size" = "500x500" ] || fail "window is $size, not 500x500"
quit_editor

start_editor "$binary"
# Openbox binds Alt+F4 to its close command, which GTK receives as a delete event.
main_keys alt+F4
wait_exit "$wait_limit"
[ "$exit_status" -eq 0 ] || fail "the close command ended with status $exit_status"

out=$(env -u DISPLAY "$binary" 2>&1)
status=$?
[ $status -ne 0 ] || fail "without a display the editor claimed success"
[ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] || fail "without a display it said more than one line: $out"
printf '%s' "$out" | grep -q 'X display' || fail "without a display it said: $out"
echo "PASS"
