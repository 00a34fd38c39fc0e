#!/usr/bin/env bash
# The resize dialog, opened from the Edit menu with the keyboard and worked
# with the mouse: with "Smooth" cleared the image is resampled raw; each
# field is read on its own, so a width typed alone keeps the height; with
# "Smooth" ticked the image gets the size asked and the pixels of a
# Mitchell filter; a size of 0 is refused with the error box and leaves
# the image; Cancel and the close command leave it too.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# 2 x 2 blocks of one colour each: halving the size raw keeps one pixel of
# every block, whichever of its pixels the 16.16 stepping picks.
random_picture 9 6 7 "$work/blocks-small.png"
convert "$work/blocks-small.png" -sample 200% "$work/blocks.png"

# resize_with <width> <height> <Smooth> <end>: replaces the fields given
# (an empty one keeps what the dialog filled in), clears the "Smooth" box
# when asked and ends the dialog with OK, Cancel or the close command.
resize_with() {
  edit_dialog "Resize Image" 6
  [ -n "$1" ] && type_at 45 35 "$1"
  [ -n "$2" ] && type_at 45 75 "$2"
  [ "$3" = clear ] && click_at 90 35
  settle "^$dialog_title\$"
  case $4 in
    ok) dialog_end click_at 150 165 ;;
    cancel) dialog_end click_at 60 165 ;;
    close) dialog_end close_command ;;
  esac
}

size_of() {
  identify -format '%wx%h' "$1"
}

start_editor "$binary"
open_picture "$work/blocks.png"

resize_with 5 5 clear cancel
resize_with 5 5 clear close
resize_with 9 6 clear ok
save_picture raw.bmp
same_pixels "$work/blocks-small.png" "$work/raw.bmp" || fail "the raw resize gave other pixels"

# Only the width typed: the height field keeps the image's 6.
resize_with 4 "" smooth ok
save_picture width.bmp
[ "$(size_of "$work/width.bmp")" = 4x6 ] || fail "a width of 4 alone gave $(size_of "$work/width.bmp")"

# A width of 0 is refused; the image stays 4 x 6 for the next step.
edit_dialog "Resize Image" 6
type_at 45 35 0
settle "^$dialog_title\$"
click_at 150 165
wait_window "Error" "^$dialog_title\$"
xdotool key --clearmodifiers Return
wait_closed "Error" "^$dialog_title\$"
wait_closed "$dialog_title"
settle

# "Smooth" ticked: the size asked, and within one level per channel what
# ImageMagick's Mitchell filter gives; raw resampling would keep the
# blocks' colours.
resize_with 7 5 smooth ok
save_picture smooth.bmp
[ "$(size_of "$work/smooth.bmp")" = 7x5 ] || fail "the smooth resize gave $(size_of "$work/smooth.bmp")"
convert "$work/width.bmp" -filter Mitchell -resize '7x5!' "$work/mitchell.png"
[ "$(compare -metric AE -fuzz 0.5% "$work/mitchell.png" "$work/smooth.bmp" null: 2>&1)" = 0 ] ||
  fail "the smooth resize is not a Mitchell filter's result"

quit_editor
echo "PASS"
