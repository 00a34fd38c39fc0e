#!/usr/bin/env bash
# The image operations against ImageMagick and vips on the same 6000 x 4000
# photo-like image, every program on one thread, in the same run; and a zoom
# change to 200 % on that image, which has a goal in milliseconds.
#
# Ours come from imageops_bench (medians in wall time, at the vector level
# this processor picks). A peer's cost is the median of its operation minus
# the median of a pipeline that does nothing but start, read the same input
# and write an output of the same number of pixels (a copy, a crop or a
# padding), both from native formats (.v, .mpc) on a memory file system,
# alternated run by run. Every figure is a ratio to the floor, a memcpy of
# the image, and ours is also given over each peer's.
#
# Usage: bench/imageops_vs_peers.sh  (RUNS=7, BUILD_DIR=build-bench)
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-7}

bench_begin
bench_build imageops_bench
im=$(bench_imagemagick)
bench_scratch imageops

echo "image operations: inputs..." >&2
bench_photo "$work/photo.ppm" 6000 4000
bench_photo "$work/small.ppm" 3000 2000
for image in photo small; do
  vips copy "$work/$image.ppm" "$work/$image.v"
  "$im" "$work/$image.ppm" "$work/$image.mpc"
done

# noop INPUT WIDTH HEIGHT: the peer's pipeline that makes an image of that
# size from the input with no work per pixel.
input_pixels() { [ "$1" = photo ] && echo 24000000 || echo 6000000; }
vips_noop() {
  local pixels=$(($2 * $3)) in
  in=$(input_pixels "$1")
  if [ "$pixels" -eq "$in" ]; then echo "vips copy $work/$1.v $work/out.v"
  elif [ "$pixels" -lt "$in" ]; then echo "vips crop $work/$1.v $work/out.v 0 0 $2 $3"
  else echo "vips embed $work/$1.v $work/out.v 0 0 $2 $3"; fi
}
im_noop() {
  local pixels=$(($2 * $3)) in
  in=$(input_pixels "$1")
  if [ "$pixels" -eq "$in" ]; then echo "$im $work/$1.mpc $work/out.mpc"
  elif [ "$pixels" -lt "$in" ]; then echo "$im $work/$1.mpc -crop $2x$3+0+0 +repage $work/out.mpc"
  else echo "$im $work/$1.mpc -extent $2x$3 $work/out.mpc"; fi
}
vips_op() { echo "vips $2 $work/$1.v $work/out.v $3"; }
im_op() { echo "$im $work/$1.mpc $2 $work/out.mpc"; }

echo "image operations: ours ($runs repetitions)..." >&2
# Interleaved, the repetitions of the floor and of every operation are
# spread over the whole run, so a change in the machine's load between the
# start and the end of it weighs on all of them alike.
"$bench_bin/imageops_bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_enable_random_interleaving=true --benchmark_format=csv 2>/dev/null >"$work/ours.csv"
# "BM_name/LEVEL/real_time_median",iterations,real_time,... in ms; with a
# single repetition there is no median, only "BM_name/LEVEL/real_time".
ours() { # name: the median ms at the highest vector level measured
  awk -F, -v name="BM_$1" '
    $1 ~ "^\"" name "/[0-9]+/real_time(_median)?\"$" {
      split($1, part, "/"); l = part[2] + 0
      if (l >= best) { best = l; t = sprintf("%.1f", $3) }
    }
    END { print t }' "$work/ours.csv"
}
floor=$(ours memcpy_floor)

# name | our benchmark | input | output size | vips operation | vips arguments
# | ImageMagick options | goal. Contrast 50 maps c to 1.5 c - 64 around the
# middle grey: ImageMagick's -level with the ends that map to 0 and 255.
rows=(
  "smooth 6000x4000 -> 3000x2000|smooth_shrink|photo|3000 2000|resize|0.5 --kernel mitchell --gap 0|-filter Mitchell -resize 3000x2000!|vips<=1.0"
  "smooth 3000x2000 -> 6000x4000|smooth_grow|small|6000 4000|resize|2 --kernel mitchell --gap 0|-filter Mitchell -resize 6000x4000!|im<=0.33"
  "raw 6000x4000 -> 3000x2000|raw_shrink|photo|3000 2000|subsample|2 2|-sample 3000x2000!|floor<=2"
  "brightness +10|brightness|photo|6000 4000|linear|1 10 --uchar|-evaluate add 2570|floor<=2"
  "contrast 50|contrast|photo|6000 4000|linear|--uchar -- 1.5 -64|-level 16.7%,83.3%|floor<=2"
  "RGB shift 50 25 0|rgb_shift|photo|6000 4000|linear|\"1 1 1\" \"50 25 0\" --uchar|-channel R -evaluate add 12850 -channel G -evaluate add 6425 +channel|floor<=2"
  "grey|grey|photo|6000 4000|colourspace|b-w|-colorspace Gray|floor<=2"
  "mirror left-right|mirror_left_right|photo|6000 4000|flip|horizontal|-flop|floor<=2"
  "mirror top-bottom|mirror_top_bottom|photo|6000 4000|flip|vertical|-flip|floor<=2"
  "quarter turn|rotate_clockwise|photo|4000 6000|rot|d90|-rotate 90|floor<=4"
)

for row in "${rows[@]}"; do
  IFS='|' read -r name ours_name input size vips_name vips_args im_args goal <<<"$row"
  read -r out_w out_h <<<"$size"
  echo "image operations: $name..." >&2
  ours_ms=$(ours "$ours_name")
  vips_ms=$(peer_cost "$runs" "$(vips_noop "$input" "$out_w" "$out_h")" "$(vips_op "$input" "$vips_name" "$vips_args")")
  im_ms=$(peer_cost "$runs" "$(im_noop "$input" "$out_w" "$out_h")" "$(im_op "$input" "$im_args")")
  bench_row "$name" "memcpy of the image" "$(ratio "$ours_ms" "$floor")" "$(ratio "$im_ms" "$floor")" \
    "$(ratio "$vips_ms" "$floor")" "$goal" \
    "Brivane $ours_ms ms, ImageMagick $im_ms ms, vips $vips_ms ms, memcpy $floor ms"
done

zoom_ms=$(ours view_zoom_200)
bench_row "zoom 100 -> 200 % on 24 MP (a time)" "-" "$zoom_ms" - - "ms<150" "Brivane $zoom_ms ms"

echo "image operations: peers were vips $(vips --version | cut -d- -f2), $("$im" -version | head -1 | cut -d' ' -f2-3)" >&2
bench_end
