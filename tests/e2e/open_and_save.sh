#!/usr/bin/env bash
# Opening and saving through the real GTK file chooser with Control+O and
# Control+S, the files checked byte for byte: BMP exactly as the format lays
# it out for each row padding, PNG as 8-bit RGB with the same pixels (also
# for a .PNG name); a name of another format and a file no reader takes
# are refused with the error box.
set -u
binary=$1
work=$(mktemp -d)
. "$(dirname "$0")/lib.sh"
trap cleanup_editor EXIT

# expected_bmp <picture> <file>: the BMP file of the picture's pixels: the
# 14-byte file header and the 40-byte information header (24 bits, no
# compression), then the rows bottom-up in blue, green, red, each padded
# with zeros to a multiple of 4 bytes.
expected_bmp() {
  convert "$1" -depth 8 rgb:- | "$python" -c '
import struct, sys
width, height = int(sys.argv[1]), int(sys.argv[2])
rgb = sys.stdin.buffer.read()
stride = (width * 3 + 3) // 4 * 4
rows = b""
for y in reversed(range(height)):
    line = rgb[y * width * 3:(y + 1) * width * 3]
    rows += bytes(line[i + c] for i in range(0, len(line), 3) for c in (2, 1, 0))
    rows += bytes(stride - width * 3)
header = struct.pack("<2sIHHI", b"BM", 54 + len(rows), 0, 0, 54)
info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(rows), 0, 0, 0, 0)
sys.stdout.buffer.write(header + info + rows)
' $(identify -format '%w %h' "$1") >"$2"
}

# png_layout <file>: signature check, then bit depth, colour type and
# interlace method from the IHDR chunk.
png_layout() {
  [ "$(head -c 8 "$1" | od -An -tx1 | tr -d ' \n')" = 89504e470d0a1a0a ] || return 1
  od -An -tu1 -j24 -N5 "$1" | awk '{print $1, $2, $5}'
}

convert -size 37x23 gradient:red-blue -depth 8 "$work/picture.png"
random_picture 4 3 4 "$work/width-4.png"
random_picture 7 3 7 "$work/width-7.png"
printf 'not a picture' >"$work/notes.png"

start_editor "$binary"
# The shortcut reaches the save command although its item is greyed out.
main_keys ctrl+s
wait_window "Save your image"
xdotool key --clearmodifiers Escape
wait_closed "Save your image"
settle

# Rows of widths 4, 7 and 37 take 0, 3 and 1 fill bytes.
for name in width-4 width-7 picture; do
  open_picture "$work/$name.png"
  save_picture "$name.bmp"
  expected_bmp "$work/$name.png" "$work/expected.bmp"
  cmp "$work/expected.bmp" "$work/$name.bmp" >&2 || fail "$name.bmp is not the BMP file of the picture"
done

for name in copy.png upper.PNG; do
  save_picture "$name"
  [ "$(png_layout "$work/$name")" = "8 2 0" ] ||
    fail "$name is not an 8-bit RGB PNG without interlace: $(png_layout "$work/$name")"
  same_pixels "$work/picture.png" "$work/$name" || fail "$name does not hold the opened picture"
done

# Only .bmp, .jpg and .png are written; another name gets the error box.
main_keys ctrl+s
choose_file "Save your image" "$work/copy.gif" '^Error$'
dismiss_box "Error"
[ ! -e "$work/copy.gif" ] || fail "a .gif name was written"

main_keys ctrl+o
choose_file "Please choose an Image" "$work/notes.png" '^Error$'
dismiss_box "Error"

quit_editor
echo "PASS"
