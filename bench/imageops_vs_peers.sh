#!/usr/bin/env bash
# The image operations against ImageMagick and vips on the same 6000 x 4000
# photo-like image, every program on one thread, in the same run.
#
# Ours come from imageops_bench (medians in wall time; "plain" is the
# portable loop, "ours" the vector level this processor picks). A peer's
# cost is the median of its operation minus the median of a pipeline that
# does nothing but start, read the same input and write an output of the
# same number of pixels (a copy, a crop or a padding), both from native
# formats (.v, .mpc) on a memory file system, alternated run by run. The floor is a
# memcpy of the image. Usage: bench/imageops_vs_peers.sh  (RUNS=7,
# BUILD_DIR=build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
runs=${RUNS:-7}
build=${BUILD_DIR:-build-bench}

scripts/packages.sh bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIVANE_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target imageops_bench >/dev/null
bench="$build/bench/imageops_bench"
# The real binary, not a wrapper script whose start-up would add noise.
im=$(command -v convert-im6.q16 || command -v magick || command -v convert)

scratch_root=/dev/shm
[ -w "$scratch_root" ] || scratch_root=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch_root/brivane-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT

export MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1

"$bench" --write-ppm "$work/photo.ppm" 6000 4000
"$bench" --write-ppm "$work/small.ppm" 3000 2000
for image in photo small; do
  vips copy "$work/$image.ppm" "$work/$image.v"
  "$im" "$work/$image.ppm" "$work/$image.mpc"
done

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

time_ms() {
  local start end
  start=$EPOCHREALTIME
  eval "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

# peer_cost NOOP OP: median(OP) - median(NOOP) in ms.
peer_cost() {
  local i
  : >"$work/noop.t"
  : >"$work/op.t"
  for i in $(seq "$runs"); do
    time_ms "$1" >>"$work/noop.t"
    time_ms "$2" >>"$work/op.t"
  done
  awk -v a="$(median <"$work/op.t")" -v b="$(median <"$work/noop.t")" 'BEGIN { printf "%.1f\n", a - b }'
}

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

echo "Our benchmarks ($runs repetitions)..." >&2
"$bench" --benchmark_repetitions="$runs" --benchmark_report_aggregates_only=true \
  --benchmark_format=csv 2>/dev/null >"$work/ours.csv"
# "BM_name/LEVEL/real_time_median",iterations,real_time,... in ms.
ours() { # name level: median ms; level "best" takes the highest level measured
  awk -F, -v name="BM_$1" -v level="$2" '
    $1 ~ "^\"" name "/[0-9]+/real_time_median\"$" {
      split($1, part, "/"); l = part[2] + 0
      if (level == "best" ? l >= best : l == level) { best = l; t = $3 }
    }
    END { print t }' "$work/ours.csv"
}
floor=$(ours memcpy_floor 0)

# name | our benchmark | input | output size | vips operation | ImageMagick options | goal
rows=(
  "smooth 6000x4000 -> 3000x2000|smooth_shrink|photo|3000 2000|resize|0.5 --kernel mitchell --gap 0|-filter Mitchell -resize 3000x2000!|vips<=1"
  "smooth 3000x2000 -> 6000x4000|smooth_grow|small|6000 4000|resize|2 --kernel mitchell --gap 0|-filter Mitchell -resize 6000x4000!|im<=0.33"
  "raw 6000x4000 -> 3000x2000|raw_shrink|photo|3000 2000|subsample|2 2|-sample 3000x2000!|floor<=2"
  "brightness +10|brightness|photo|6000 4000|linear|1 10 --uchar|-evaluate add 2570|floor<=2"
  "contrast 50|contrast|photo|6000 4000|linear|--uchar -- 1.5 -64||floor<=2"
  "rgb shift 50 25 0|rgb_shift|photo|6000 4000|linear|\"1 1 1\" \"50 25 0\" --uchar||floor<=2"
  "grey|grey|photo|6000 4000||||floor<=2"
  "mirror left-right|mirror_left_right|photo|6000 4000|flip|horizontal|-flop|floor<=2"
  "mirror top-bottom|mirror_top_bottom|photo|6000 4000|flip|vertical|-flip|floor<=2"
  "quarter turn|rotate_clockwise|photo|4000 6000|rot|d90|-rotate 90|floor<=4"
  "view zoom 100 -> 200 %|view_zoom_200|photo|12000 8000||||ms<=150"
)

printf '\n%-31s %8s %8s %8s %8s %9s %8s %10s  %s\n' operation "ours ms" "plain" "vips ms" "IM ms" ours/vips ours/IM ours/floor goal
printf '%-31s %8.1f\n' "memcpy floor" "$floor"
for row in "${rows[@]}"; do
  IFS='|' read -r name ours_name input size vips_name vips_args im_args goal <<<"$row"
  read -r out_w out_h <<<"$size"
  ours_ms=$(ours "$ours_name" best)
  plain_ms=$(ours "$ours_name" 0)
  vips_ms=-
  im_ms=-
  [ -n "$vips_name" ] && vips_ms=$(peer_cost "$(vips_noop "$input" "$out_w" "$out_h")" "$(vips_op "$input" "$vips_name" "$vips_args")")
  [ -n "$im_args" ] && im_ms=$(peer_cost "$(im_noop "$input" "$out_w" "$out_h")" "$(im_op "$input" "$im_args")")
  awk -v name="$name" -v o="$ours_ms" -v p="$plain_ms" -v v="$vips_ms" -v m="$im_ms" -v f="$floor" -v goal="$goal" '
    function ratio(a, b) { return (b == "-" || b <= 0) ? "-" : sprintf("%.2f", a / b) }
    BEGIN {
      rv = ratio(o, v); rm = ratio(o, m); rf = ratio(o, f)
      split(goal, g, "<="); limit = g[2] + 0
      have = g[1] == "vips" ? rv : g[1] == "im" ? rm : g[1] == "floor" ? rf : o
      verdict = have == "-" ? "?" : (have + 0 <= limit ? "met" : "MISSED")
      printf "%-31s %8.1f %8.1f %8s %8s %9s %8s %10s  %s %s\n", name, o, p, v, m, rv, rm, rf, goal, verdict
    }'
done
echo
echo "load average: $(cut -d' ' -f1-3 /proc/loadavg) on $(nproc) processors; peers: vips $(vips --version | cut -d- -f2), $("$im" -version | head -1 | cut -d' ' -f2-3)"
