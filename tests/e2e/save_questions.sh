#!/usr/bin/env bash
# The questions saving asks: the compression box of a .jpg name (the file
# is written at ten times the typed value, at the default 7 for an
# untouched or emptied box) and GTK's overwrite question (no keeps the
# file byte for byte, yes replaces it).
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# dqt_tables <jpeg>: the file's quantisation table segments, in hex.
dqt_tables() {
  "$python" -c '
import sys
data = open(sys.argv[1], "rb").read()
at, tables = 2, []
while at + 4 <= len(data) and data[at] == 0xFF and data[at + 1] != 0xDA:
    length = int.from_bytes(data[at + 2:at + 4], "big")
    if data[at + 1] == 0xDB:
        tables.append(data[at:at + 2 + length].hex())
    at += 2 + length
print(" ".join(tables))
' "$1"
}

convert -size 37x23 gradient:red-blue -depth 8 "$work/picture.png"
convert "$work/picture.png" "$work/picture.ppm"
convert -size 37x23 xc:'rgb(9,99,199)' -depth 8 "$work/existing.png"
cp "$work/existing.png" "$work/existing-before.png"

start_editor "$binary"
open_picture "$work/picture.png"

# JPEG: the answer typed into the compression box (the keys that edit its
# "7") and the quality the library gets; 0 and an empty box mean the
# default 7. The file must carry the tables cjpeg writes at that quality.
jpeg_answers=(
  "ctrl+a 3|30"
  "|70"
  "ctrl+a BackSpace|70"
)
for row in "${jpeg_answers[@]}"; do
  keys=${row%|*} quality=${row#*|}
  rm -f "$work/copy.jpg"
  save_picture copy.jpg "$keys"
  cjpeg -quality "$quality" "$work/picture.ppm" >"$work/expected.jpg"
  [ "$(dqt_tables "$work/copy.jpg")" = "$(dqt_tables "$work/expected.jpg")" ] ||
    fail "answering \"$keys\" did not save at quality $quality"
done

# GTK asks before replacing a file; its question has no title. No keeps
# the file and returns to the chooser; yes replaces it.
for answer in Escape Return; do
  main_keys ctrl+s
  chooser_type "Save your image" "$work/existing.png"
  wait_until "$wait_limit" '^Save your image$|^$' has_window_named '^$' ||
    fail "saving over a file asked nothing"
  xdotool windowactivate --sync "$(window_named '^$')" key --clearmodifiers "$answer"
  if [ "$answer" = Escape ]; then
    # No goes back to the chooser, which is still open.
    wait_closed "" '^Save your image$'
    wait_window "Save your image"
    xdotool key --clearmodifiers Escape
  fi
  wait_closed "Save your image" '^$'
  settle
  if [ "$answer" = Escape ]; then
    cmp -s "$work/existing-before.png" "$work/existing.png" || fail "answering no changed the file"
  else
    same_pixels "$work/picture.png" "$work/existing.png" || fail "answering yes did not replace the file"
  fi
done

quit_editor
echo "PASS"
