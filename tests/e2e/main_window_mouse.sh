#!/usr/bin/env bash
# The main window's row of gadgets with the mouse: "Info" opens the
# information window with the picture, which the window manager's close
# command closes;
# a zoom typed into the zoom box shows the picture at that size; "Reset"
# loads the file again from disk, as it is now.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# One colour that nothing else in the window has, to find the view by.
colour='rgb(1,200,3)'
convert -size 40x24 xc:"$colour" -depth 8 "$work/picture.png"
random_picture 8 5 9 "$work/changed.png"

# The row stands 70 pixels above the bottom of the 500-pixel window's
# gadget area, which starts below the menu bar, 30 pixels high: 29 pixels
# above the window's bottom edge is inside it for any menu bar between 11
# and 40 pixels high. "Info" spans x 10 to 110, the zoom box 300 to 375
# (its text field on the left) and "Reset" 385 to 485.
row_y=471
click_main() {
  xdotool mousemove --window "$window" "$1" "$row_y" click 1
}

start_editor "$binary"
open_picture "$work/picture.png"

# The window shows the picture, no larger than a preview, 2 pixels inside
# its sunken frame at (20, 20).
click_main 60
wait_window "Information"
dialog=$(window_named '^Information$') dialog_title=Information
settle "^Information\$"
wait_until "$wait_limit" '^Information$' shows_picture "$dialog" 22 22 "$work/picture.png" ||
  fail "the information window does not show the picture"
dialog_end close_command

# Typed text | the picture's size in the view.
for row in "150|60x36" "50|20x12" "100|40x24"; do
  click_main 320
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "${row%|*}"
  xdotool key --clearmodifiers Return
  settle
  wait_until "$wait_limit" '' view_shows "$colour" "${row#*|}" ||
    fail "zoom ${row%|*} shows $(view_extent "$colour"), not ${row#*|}"
done

cp "$work/changed.png" "$work/picture.png"
click_main 435
settle
save_picture reset.bmp
same_pixels "$work/changed.png" "$work/reset.bmp" || fail "Reset did not load the file as it is now"

quit_editor
echo "PASS"
