#!/usr/bin/env bash
# The brightness, contrast and RGB dialogs, each opened from the Edit menu
# with the keyboard and worked with the mouse: the preview shows the
# picture and, after Preview, the filtered picture; Cancel after a preview
# and the window manager's close command leave the image alone; OK applies
# the amounts typed into the spin boxes, and the image saved with Control+S
# holds the pixels that the filter's formula gives. An amount typed beyond the
# range is applied as the nearest end of it.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# Even channels only: after brightness 60 they are still even or clamped,
# and contrast 50 maps c to 1.5 c - 64 with no rounding, or clamps. The
# picture is smaller than the preview, which shows it as it is.
random_picture 9 7 11 "$work/picture.png" 254

# title | Edit item | filter | spin boxes | Preview button | preview's top
# left | Cancel | OK | amounts of Preview and Cancel | of the close command
# | typed before OK | applied by OK. Places are those the dialogs give their gadgets; the preview's
# picture lies 2 pixels inside its sunken frame.
dialogs=(
  "Change the brightness|1|brightness|80,65|55,235|22,102|60,285|150,285|-90|120|60|60"
  "Change the contrast|2|contrast|80,65|55,235|22,102|60,285|150,285|-100|80|150|100"
  "Change the RGB values|3|rgb|80,115 80,215 80,315|55,515|22,382|50,565|150,565|100,0,-100|-50,60,10|40,-70,25|40,-70,25"
)

# type_amounts <spin boxes> <amounts>: types each amount into its spin box
# and leaves it with Tab, which commits the text.
type_amounts() {
  local spins=($1) amounts
  IFS=, read -ra amounts <<<"$2"
  local i
  for i in "${!spins[@]}"; do
    type_at "${spins[i]%,*}" "${spins[i]#*,}" "${amounts[i]}"
    xdotool key --clearmodifiers Tab
  done
  settle "^$dialog_title\$"
}

start_editor "$binary"
open_picture "$work/picture.png"
# Each dialog works on what the one before applied.
cp "$work/picture.png" "$work/current.png"
for row in "${dialogs[@]}"; do
  IFS='|' read -r title item filter spins preview_button preview cancel ok cancelled closed typed applied <<<"$row"

  edit_dialog "$title" "$item"
  wait_until "$wait_limit" "^$title\$" shows_picture "$dialog" "${preview%,*}" "${preview#*,}" "$work/current.png" ||
    fail "$title: the preview does not show the image"
  type_amounts "$spins" "$cancelled"
  click_at "${preview_button%,*}" "${preview_button#*,}"
  settle "^$title\$"
  filter_picture "$filter" "$cancelled" "$work/current.png" "$work/previewed.png"
  wait_until "$wait_limit" "^$title\$" shows_picture "$dialog" "${preview%,*}" "${preview#*,}" "$work/previewed.png" ||
    fail "$title: Preview did not show $filter $cancelled"
  dialog_end click_at "${cancel%,*}" "${cancel#*,}"

  edit_dialog "$title" "$item"
  type_amounts "$spins" "$closed"
  dialog_end close_command

  edit_dialog "$title" "$item"
  type_amounts "$spins" "$typed"
  dialog_end click_at "${ok%,*}" "${ok#*,}"

  save_picture "$filter.bmp"
  filter_picture "$filter" "$applied" "$work/current.png" "$work/expected.png"
  same_pixels "$work/expected.png" "$work/$filter.bmp" ||
    fail "$title: the saved image is not the one before with $filter $applied applied once"
  mv "$work/expected.png" "$work/current.png"
done

quit_editor
echo "PASS"
