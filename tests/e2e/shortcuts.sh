#!/usr/bin/env bash
# The keyboard alone: F10 opens the menu bar and the arrow keys and Return
# choose "Black'n White" and "Sepia" in the Edit menu (the saved pixels are
# the grey and sepia of the picture), every zoom item of View > Zoom (the
# view shows the picture at that size) and every language (each brings the
# zoom back to 100 % and gives the save dialog its title in the language,
# and Control+S and Control+Q work in all of them).
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

random_picture 6 4 5 "$work/colours.png"
# One colour that nothing else in the window has, to find the view by.
colour='rgb(1,200,3)'
convert -size 40x24 xc:"$colour" -depth 8 "$work/uniform.png"

start_editor "$binary"

# Edit item | filter.
for row in "4|grey" "5|sepia"; do
  open_picture "$work/colours.png"
  menu_walk 1 "${row%|*}"
  settle
  save_picture "${row#*|}.bmp"
  filter_picture "${row#*|}" "" "$work/colours.png" "$work/expected.png"
  same_pixels "$work/expected.png" "$work/${row#*|}.bmp" || fail "Edit item ${row%|*} did not give ${row#*|}"
done

# view_is <W>x<H>: the view shows the 40 x 24 picture at that size.
view_is() {
  wait_until "$wait_limit" '' view_shows "$colour" "$1" || fail "the view shows $(view_extent "$colour"), not $1"
}

# The items of View > Zoom, from the first: 25 % to 200 %.
open_picture "$work/uniform.png"
view_is 40x24
item=0
for size in 10x6 20x12 30x18 40x24 50x30 60x36 70x42 80x48; do
  item=$((item + 1))
  menu_walk 3 1 "$item"
  settle
  view_is "$size"
done

# Languages item | title of the save dialog in that language. Each change
# starts from 150 % and ends at 100 %.
for row in "2|Bild speichern" "3|Sauvegarder l'image" "1|Save your image"; do
  item=${row%%|*} title=${row#*|}
  menu_walk 3 1 6
  settle
  view_is 60x36
  menu_walk 2 "$item"
  settle
  view_is 40x24
  main_keys ctrl+s
  choose_file "$title" "$work/language-$item.bmp"
  settle
  same_pixels "$work/uniform.png" "$work/language-$item.bmp" || fail "Control+S after language $item wrote no picture"
done

menu_walk 2 3
settle
quit_editor
echo "PASS"
