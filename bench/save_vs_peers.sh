#!/usr/bin/env bash
# Saving the 24-megapixel photo-like image as the editor does (image_save,
# the call behind File > Save, timed inside save_image) against a peer that
# writes the same pixels with the same settings, in the same run, both to a
# memory file system:
#   JPEG at compression value 7 against cjpeg -quality 70; cjpeg's start and
#   its reading of the PPM are taken off by timing dd reading the same file
#   in rows of the same size, which is how cjpeg reads a PPM of 8-bit RGB.
#   PNG (8-bit RGB, no interlace, unfiltered, zlib level 9) against a direct
#   libpng write with those settings (png_write_peer), timed inside as well.
# The runs alternate, ours then the peer's.
#
# Usage: bench/save_vs_peers.sh  (RUNS=7, PNG_RUNS=5, BUILD_DIR=build-bench)
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-7}
png_runs=${PNG_RUNS:-5}

bench_begin
bench_build save_image png_write_peer imageops_bench
bench_scratch save
bench_photo "$work/photo.ppm" 6000 4000
row_bytes=$((6000 * 3))

echo "JPEG save: $runs runs each..." >&2
: >"$work/ours.t"
: >"$work/cjpeg.t"
: >"$work/read.t"
for _ in $(seq "$runs"); do
  "$bench_bin/save_image" "$work/photo.ppm" "$work/ours.jpg" jpeg 7 >>"$work/ours.t"
  time_ms "cjpeg -quality 70 -outfile $work/peer.jpg $work/photo.ppm" >>"$work/cjpeg.t"
  time_ms "dd if=$work/photo.ppm of=/dev/null bs=$row_bytes" >>"$work/read.t"
done
cmp -s "$work/ours.jpg" "$work/peer.jpg" && same="the same bytes" || same="different bytes"
ours_ms=$(median <"$work/ours.t")
cjpeg_ms=$(median <"$work/cjpeg.t")
read_ms=$(median <"$work/read.t")
peer_ms=$(awk -v a="$cjpeg_ms" -v b="$read_ms" 'BEGIN { printf "%.1f\n", a - b }')
bench_row "JPEG save, compression 7 (quality 70)" "cjpeg -quality 70" "$(ratio "$ours_ms" "$peer_ms")" - - \
  "floor<=1.1" "Brivane $ours_ms ms; cjpeg $cjpeg_ms ms - reading its input $read_ms ms = $peer_ms ms; the two files hold $same"

echo "PNG save: $png_runs runs each..." >&2
: >"$work/ours.t"
: >"$work/peer.t"
for _ in $(seq "$png_runs"); do
  "$bench_bin/save_image" "$work/photo.ppm" "$work/ours.png" png >>"$work/ours.t"
  "$bench_bin/png_write_peer" "$work/photo.ppm" "$work/peer.png" >>"$work/peer.t"
done
cmp -s "$work/ours.png" "$work/peer.png" && same="the same bytes" || same="different bytes"
ours_ms=$(median <"$work/ours.t")
peer_ms=$(median <"$work/peer.t")
bench_row "PNG save, unfiltered, level 9" "libpng write, same settings" "$(ratio "$ours_ms" "$peer_ms")" - - \
  "floor<=1.1" "Brivane $ours_ms ms, libpng directly $peer_ms ms; the two files hold $same"
bench_end
