#!/usr/bin/env bash
# Opening a 24-megapixel baseline JPEG until the view at 100 % is ready,
# against djpeg decoding the same file to /dev/null, in the same run; and
# the memory the open takes above the idle process, against the image's RGB
# size. Usage: bench/open_vs_djpeg.sh  (RUNS=9, BUILD_DIR=build-bench)
set -euo pipefail
cd "$(dirname "$0")/.."
export LC_ALL=C
runs=${RUNS:-9}
build=${BUILD_DIR:-build-bench}

scripts/packages.sh bench
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DBRIVANE_BENCH=ON >/dev/null
cmake --build "$build" -j"$(nproc)" --target open_jpeg imageops_bench >/dev/null

scratch_root=/dev/shm
[ -w "$scratch_root" ] || scratch_root=${TMPDIR:-/tmp}
work=$(mktemp -d "$scratch_root/brivane-open.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$build/bench/imageops_bench" --write-ppm "$work/photo.ppm" 6000 4000
cjpeg -quality 90 -outfile "$work/photo.jpg" "$work/photo.ppm"

median() { sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
: >"$work/djpeg.t"
for _ in $(seq "$runs"); do
  start=$EPOCHREALTIME
  djpeg -outfile /dev/null "$work/photo.jpg"
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }' >>"$work/djpeg.t"
done
djpeg_ms=$(median <"$work/djpeg.t")
ours_ms=$("$build/bench/open_jpeg" "$work/photo.jpg" "$runs")
read -r before peak rgb < <("$build/bench/open_jpeg" --memory "$work/photo.jpg")

printf '%-44s %10s\n' "measure" "value"
printf '%-44s %10.1f ms\n' "djpeg to /dev/null (peer)" "$djpeg_ms"
printf '%-44s %10.1f ms\n' "brivane open and view at 100 %" "$ours_ms"
awk -v o="$ours_ms" -v d="$djpeg_ms" 'BEGIN { printf "%-44s %10.2f x   (goal <= 1.20)\n", "open time ratio to djpeg", o / d }'
awk -v b="$before" -v p="$peak" -v r="$rgb" \
  'BEGIN { printf "%-44s %10.2f x   (goal <= 2.20)\n", "peak memory above idle / RGB size", (p - b) / r }'
