#!/usr/bin/env bash
# A picture dragged from another program onto the main window opens, as
# with Open: a real drag, GTK's XDND exchange between drop_source and the
# editor. A text file dropped after it gets the error box and the picture
# stays.
set -u
binary=$1
drop_source=$2
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# drag <file>: drags the file from drop_source onto the main window and
# waits for the drop to be finished on both sides.
drag() {
  "$drop_source" "$window" "$1" || fail "the drag of $1 did not end (status $?)"
}

convert -size 50x30 xc:'#0000ff' "$work/blue.png"
convert -size 60x40 xc:'#ff0000' "$work/red photo.png"
printf 'not a picture\n' >"$work/notes.txt"

start_editor "$binary"
open_picture "$work/blue.png"
view_shows '#0000FF' 50x30 || fail "the opened picture is not shown: $(view_extent '#0000FF')"

drag "$work/red photo.png"
settle
view_shows '#FF0000' 60x40 || fail "the dropped picture is not shown: $(view_extent '#FF0000')"

drag "$work/notes.txt"
dismiss_box "Error"
view_shows '#FF0000' 60x40 || fail "the picture changed after a failed drop: $(view_extent '#FF0000')"

quit_editor
echo "PASS"
