#!/usr/bin/env bash
# Opening a 24-megapixel baseline JPEG until the view at 100 % is ready,
# against djpeg decoding the same file to /dev/null (the floor), with
# ImageMagick and vips decoding it beside them, in the same run; and the
# memory the open takes above the idle process, against the image's RGB size.
# The peers are whole runs from the command line, start-up included, as
# djpeg is; ours is the median of several opens in one process.
#
# Usage: bench/open_vs_djpeg.sh  (RUNS=9, BUILD_DIR=build-bench)
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-9}

bench_begin
bench_build open_jpeg imageops_bench
im=$(bench_imagemagick)
bench_scratch open

bench_photo "$work/photo.ppm" 6000 4000
cjpeg -quality 90 -outfile "$work/photo.jpg" "$work/photo.ppm"

echo "open: $runs runs each..." >&2
# vips avg reads every pixel with next to no work per pixel; ImageMagick's
# null: output writes nothing.
read -r djpeg_ms im_ms vips_ms < <(median_of "$runs" \
  "djpeg -outfile /dev/null $work/photo.jpg" \
  "$im $work/photo.jpg null:" \
  "vips avg $work/photo.jpg")
ours_ms=$("$bench_bin/open_jpeg" "$work/photo.jpg" "$runs")
bench_row "open a 24 MP JPEG and show it" "djpeg to /dev/null" "$(ratio "$ours_ms" "$djpeg_ms")" \
  "$(ratio "$im_ms" "$djpeg_ms")" "$(ratio "$vips_ms" "$djpeg_ms")" "floor<=1.2" \
  "Brivane $ours_ms ms, djpeg $djpeg_ms ms, ImageMagick $im_ms ms, vips $vips_ms ms (the peers whole runs, Brivane the median of $runs opens in one process)"

read -r before peak rgb < <("$bench_bin/open_jpeg" --memory "$work/photo.jpg")
bench_row "memory the open takes" "the image's RGB size" "$(ratio $((peak - before)) "$rgb")" - - \
  "floor<=2.2" "peak $peak kB - idle $before kB = $((peak - before)) kB for $rgb kB of RGB"
bench_end
