#!/usr/bin/env bash
# The edit dialogs on the real binary: a picture opened with Control+O,
# changed through Edit > Brightness, Edit > Mirror/Rotate Image and Edit >
# Resize Image with amounts typed and options clicked in the dialogs, and
# saved as BMP with Control+S holds exactly the pixels that the same change
# gives when ImageMagick makes it.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# edit_item <n>: chooses the n-th item (from 1) of the Edit menu with the keyboard.
edit_item() {
  xdotool windowactivate --sync "$window" key --clearmodifiers F10 Right
  local i
  for ((i = 0; i < $1; i++)); do
    xdotool key --clearmodifiers Down
  done
  xdotool key --clearmodifiers Return
}

# open_dialog <title> <menu item>: opens the dialog and sets $dialog to it.
open_dialog() {
  edit_item "$2"
  wait_for 15 has_window_named "^$1\$" || fail "the dialog \"$1\" did not appear"
  dialog=$(window_named "^$1\$")
  xdotool windowactivate --sync "$dialog"
}

# click_at <x> <y>: a click inside the dialog, at a gadget's place.
click_at() {
  xdotool mousemove --window "$dialog" "$1" "$2" click 1
}

# type_at <x> <y> <text>: replaces the text of the field at that place.
type_at() {
  click_at "$1" "$2"
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$3"
}

# save_as <title> <file name>: after OK, waits for the dialog to end and
# saves the image with Control+S as a BMP file in the work folder.
save_as() {
  wait_for 15 no_window_named "^$1\$" || fail "the dialog \"$1\" did not close"
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+s
  choose_file "Save your image" "$work/$2"
  wait_for 10 test -s "$work/$2" || fail "$2 was not written"
}

open_picture() {
  xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+o
  choose_file "Please choose an Image" "$1"
}

convert -size 37x23 gradient:red-blue -fill 'rgb(250,20,130)' -draw 'rectangle 3,2 9,8' \
  -depth 8 "$work/picture.png"
# 2 x 2 blocks of one colour each: halving the size raw keeps one pixel of
# every block, whichever pixel the rule picks.
convert -size 9x6 xc: -seed 7 +noise random -depth 8 "$work/blocks-small.png"
convert "$work/blocks-small.png" -sample 200% "$work/blocks.png"

convert "$work/picture.png" -evaluate add $((37 * 257)) -depth 8 "$work/brighter.png"
convert "$work/picture.png" -rotate 90 "$work/turned.png"

start_editor "$binary"

# Brightness 37, typed into the spin box and committed by leaving it; the
# track bar and OK follow the typed amount.
open_picture "$work/picture.png"
open_dialog "Change the brightness" 1
type_at 80 65 37
xdotool key --clearmodifiers Tab
click_at 150 285
save_as "Change the brightness" brightness.bmp
same_pixels "$work/brighter.png" "$work/brightness.bmp" || fail "brightness 37 gave other pixels"

# "Rotate clockwise", then OK: one quarter turn.
open_picture "$work/picture.png"
open_dialog "Mirror or Rotate the image" 7
click_at 30 75
click_at 180 125
save_as "Mirror or Rotate the image" turned.bmp
same_pixels "$work/turned.png" "$work/turned.bmp" || fail "the quarter turn gave other pixels"

# 9 x 6 typed into the fields, "Smooth" cleared: raw resampling.
open_picture "$work/blocks.png"
open_dialog "Resize Image" 6
type_at 45 35 9
type_at 45 75 6
click_at 90 35
click_at 150 165
save_as "Resize Image" resized.bmp
same_pixels "$work/blocks-small.png" "$work/resized.bmp" || fail "the resize gave other pixels"

xdotool windowactivate --sync "$window" key --clearmodifiers ctrl+q
wait_exit 10
[ "$exit_status" -eq 0 ] || fail "the editor ended with status $exit_status"
echo "PASS"
