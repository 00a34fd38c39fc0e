# Helpers shared by the benchmark scripts; each of them sources this file.
#
# A script records its figures with bench_row; run alone it prints them as a
# table at the end, run from run_all.sh it adds them to the one table of the
# whole run (BENCH_ROWS names the file that collects them).
set -euo pipefail
export LC_ALL=C

bench_root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
bench_build_dir=${BUILD_DIR:-$bench_root/build-bench}
bench_bin=$bench_build_dir/bench

bench_exit_commands=()
bench_on_exit() { bench_exit_commands+=("$1"); }
bench_exit() {
  local command
  for command in ${bench_exit_commands[@]+"${bench_exit_commands[@]}"}; do
    eval "$command" || true
  done
}
trap bench_exit EXIT

# bench_build TARGET...: the packages, the configuration and the targets.
# run_all.sh does the first two once for the whole run (BENCH_CONFIGURED).
bench_build() {
  if [ -z "${BENCH_CONFIGURED:-}" ]; then
    "$bench_root/scripts/packages.sh" bench
    cmake -S "$bench_root" -B "$bench_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
      -DBRIVANE_BENCH=ON -DBRIVANE_TESTS=OFF >/dev/null
  fi
  cmake --build "$bench_build_dir" -j2 --target "$@" >/dev/null
}

# bench_scratch NAME: a new folder for inputs and outputs, on a memory file
# system when there is one so that no disk takes part in a figure; removed
# at exit. Sets `work`.
bench_scratch() {
  local root=/dev/shm
  [ -w "$root" ] || root=/tmp
  work=$(mktemp -d "$root/bench-$1.XXXXXX")
  bench_on_exit 'rm -rf "$work"'
}

# The photo-like test image at WIDTH x HEIGHT as a binary PPM at PATH.
# bench_display FOLDER: a private Xvfb for the rest of the script, stopped
# at its end. Xvfb picks a free display itself and writes its number once
# it accepts clients, so neither a busy number nor a slow start can trip
# the runs.
bench_display() {
  Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$1/display" >/dev/null 2>&1 &
  bench_xvfb=$!
  bench_on_exit 'kill $bench_xvfb 2>/dev/null'
  for _ in $(seq 300); do [ -s "$1/display" ] && break; sleep 0.1; done
  [ -s "$1/display" ] || { echo "Xvfb did not start" >&2; exit 1; }
  export DISPLAY=":$(head -1 "$1/display")"
  # A client must get in before the figures start: another server started
  # at the same moment can still take the number away.
  for _ in $(seq 100); do xdpyinfo >/dev/null 2>&1 && return 0; sleep 0.1; done
  echo "Xvfb on $DISPLAY takes no clients" >&2
  exit 1
}

bench_photo() { "$bench_bin/imageops_bench" --write-ppm "$1" "$2" "$3"; }

# The ImageMagick binary itself, not a wrapper whose start-up adds noise.
bench_imagemagick() { command -v convert-im6.q16 || command -v magick || command -v convert; }

median() { sort -n | awk '{ v[NR] = $1 } END { printf "%.1f\n", (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }

# time_ms COMMAND: the wall time of the shell command, in ms.
time_ms() {
  local start end
  start=$EPOCHREALTIME
  eval "$1" >/dev/null 2>&1 || { echo "failed: $1" >&2; exit 1; }
  end=$EPOCHREALTIME
  awk -v s="$start" -v e="$end" 'BEGIN { printf "%.3f\n", (e - s) * 1000 }'
}

# median_of RUNS COMMAND...: runs the commands in turn, RUNS rounds, so that
# all of them meet the same state of a shared machine; prints the median time
# of each, in order, on one line.
median_of() {
  local runs=$1 i n
  shift
  local files=()
  for ((n = 1; n <= $#; n++)); do files+=("$(mktemp /tmp/bench-times.XXXXXX)"); done
  for ((i = 0; i < runs; i++)); do
    for ((n = 1; n <= $#; n++)); do time_ms "${!n}" >>"${files[n - 1]}"; done
  done
  local medians=()
  for ((n = 0; n < $#; n++)); do
    medians+=("$(median <"${files[n]}")")
    rm -f "${files[n]}"
  done
  echo "${medians[*]}"
}

# peer_cost RUNS NOOP OP: median(OP) - median(NOOP) in ms, the two alternated.
peer_cost() {
  local noop op
  read -r noop op < <(median_of "$1" "$2" "$3")
  awk -v a="$op" -v b="$noop" 'BEGIN { printf "%.1f\n", a - b }'
}

# ratio A B: A / B, or "-" when either is missing. A peer's cost at or
# below zero, its noise larger than its work, is kept: the table shows it.
ratio() {
  awk -v a="$1" -v b="$2" 'BEGIN { print (a == "-" || b == "-" || b + 0 <= 0) ? "-" : sprintf("%.3f", a / b) }'
}

# bench_row MEASURE FLOOR BRIVANE IMAGEMAGICK VIPS GOAL DETAIL
#   FLOOR        what the ratios divide by ("memcpy of the image", "djpeg")
#   BRIVANE ...  each program's ratio to the floor, "-" where it has none;
#                for a goal in ms or % the figure itself, in that unit
#   GOAL         KIND<=LIMIT or KIND<LIMIT, KIND one of floor (Brivane's
#                ratio), im or vips (Brivane's time over that peer's), ms, pct
#   DETAIL       the medians behind the ratios, in words
bench_row() {
  [ $# -eq 7 ] || { echo "bench_row: 7 fields, got $#" >&2; exit 1; }
  printf '%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_ROWS"
}

# bench_begin / bench_end: around a script's figures. Run alone, the script
# keeps its rows to itself and prints them as a table at the end.
bench_begin() {
  if [ -z "${BENCH_ROWS:-}" ]; then
    BENCH_ROWS=$(mktemp /tmp/bench-rows.XXXXXX)
    bench_on_exit 'rm -f "$BENCH_ROWS"'
    bench_alone=1
  else
    bench_alone=
  fi
}
bench_end() {
  [ -z "$bench_alone" ] || python3 "$bench_root/bench/report.py" table "$BENCH_ROWS"
}

export MAGICK_THREAD_LIMIT=1 VIPS_CONCURRENCY=1 OMP_NUM_THREADS=1

# user_row MEASURE SIZE BRIVANE FIRST REFERENCE REFERENCE_VALUE GOAL DETAIL:
# a figure of what the user waits for (bench/user_waits.sh).
#   SIZE             the picture, WIDTHxHEIGHT (and a word after), or "-"
#   BRIVANE, FIRST   the median and the first run in a fresh process, in ms
#                    (in kB for a memory figure); FIRST may be "-"
#   REFERENCE ...    what it is measured against, and its value in the same
#                    unit, or "-" for a goal in ms
#   GOAL, DETAIL     as for bench_row; floor means Brivane over the reference
user_row() {
  [ $# -eq 8 ] || { echo "user_row: 8 fields, got $#" >&2; exit 1; }
  printf 'user\t%s\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n' "$@" >>"$BENCH_ROWS"
}
