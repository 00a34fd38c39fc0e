#!/usr/bin/env bash
# The mirror/rotate dialog, opened from the Edit menu with the keyboard and
# worked with the mouse: each of the four options with OK gives the image
# that ImageMagick's -flip, -flop and quarter turns give; an option chosen
# and then Cancel, or the window manager's close command, gives none.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# Wider than high, so that a quarter turn shows in the size too.
random_picture 5 3 3 "$work/picture.png"

# option | its place (the options stand 25 pixels apart and are 30 high:
# each point lies in one only) | how the dialog ends | ImageMagick's
# operation. A row that does not end with OK is checked by the next save.
rows=(
  "Rotate clockwise|40,75|cancel|"
  "Horizontal|40,25|ok|-flip"
  "Rotate counter clockwise|40,100|close|"
  "Vertical|40,50|ok|-flop"
  "Rotate clockwise|40,75|ok|-rotate 90"
  "Rotate counter clockwise|40,100|ok|-rotate -90"
)

start_editor "$binary"
open_picture "$work/picture.png"
cp "$work/picture.png" "$work/current.png"
for row in "${rows[@]}"; do
  IFS='|' read -r option place end operation <<<"$row"
  edit_dialog "Mirror or Rotate the image" 7
  click_at "${place%,*}" "${place#*,}"
  settle "^$dialog_title\$"
  case $end in
    ok) dialog_end click_at 180 125 ;;
    cancel) dialog_end click_at 60 125 ;;
    close) dialog_end close_command ;;
  esac
  [ "$end" = ok ] || continue
  save_picture "$option.bmp"
  # shellcheck disable=SC2086
  convert "$work/current.png" $operation "$work/current.png"
  same_pixels "$work/current.png" "$work/$option.bmp" ||
    fail "\"$option\" and OK did not give what $operation gives"
done

quit_editor
echo "PASS"
