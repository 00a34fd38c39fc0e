#!/usr/bin/env bash
# Control+S works with no image; a picture opened through the real file
# chooser with Control+O and saved with Control+S as BMP and PNG keeps its
# pixels; a file no reader takes gives the error box.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

convert -size 37x23 gradient:red-blue -depth 8 "$work/picture.png"
printf 'not a picture' >"$work/notes.png"

start_editor "$binary"
# The shortcut reaches the save command although its item is greyed out.
xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
wait_for 15 has_window_named '^Save your image$' || fail "Control+S with no image opened no dialog"
xdotool windowactivate --sync "$(window_named '^Save your image$')" key --clearmodifiers Escape
wait_for 10 no_window_named '^Save your image$' || fail "the save dialog did not close"

xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+o
choose_file "Please choose an Image" "$work/picture.png"

for name in copy.bmp copy.png; do
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
  choose_file "Save your image" "$work/$name"
  wait_for 10 test -s "$work/$name" || fail "$name was not written"
  same_pixels "$work/picture.png" "$work/$name" || fail "$name does not hold the opened picture"
done

xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+o
choose_file "Please choose an Image" "$work/notes.png"
wait_for 10 has_window_named '^Error$' || fail "no error box for a file no reader takes"
xdotool windowactivate --sync "$(window_named '^Error$')" key --clearmodifiers Return
wait_for 10 no_window_named '^Error$' || fail "the error box did not close"

xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
wait_exit 10
[ "$exit_status" -eq 0 ] || fail "the editor ended with status $exit_status"
echo "PASS"
