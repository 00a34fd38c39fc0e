#!/usr/bin/env bash
# Every benchmark of the editor in one run, printed as one table of ratios.
#
# Usage: bench/run_all.sh   (as root, or with the bench packages installed)
#
# Installs what the benchmarks need (scripts/packages.sh bench), builds
# build-bench with -DBRIVANE_BENCH=ON (RelWithDebInfo, no tests), then runs
# the parts in turn:
#   user_waits.sh        what the user waits for: the real editor driven
#                        through X, each action against its reference, at
#                        6, 24 and 96 megapixels and a 64-megapixel grey JPEG;
#                        the start-up against a plain GTK 2 program that
#                        builds the same window
#   idle_cpu.sh          the editor's CPU use while idle
#   imageops_vs_peers.sh the image operations beside ImageMagick and vips,
#                        against a memcpy of the image; the zoom to 200 %
#   open_vs_djpeg.sh     opening a 24 MP JPEG against djpeg; its memory
#   save_vs_peers.sh     saving it as JPEG against cjpeg, as PNG against libpng
# Each part also runs alone and prints its own rows. The whole table goes to
# stdout and, with the date, the machine and the tools' versions, to
# bench/results/last-run.md; the same figures as a bar chart to
# bench/results/last-run.svg, and the rows themselves to last-run.tsv, from
# which bench/report.py draws the table and the chart again. Progress goes
# to stderr.
#
# Settings, all optional: RUNS (repetitions of every timing; each part has
# its own default), SIZES and GREY (user_waits.sh's pictures), CORE (the
# core it pins the editor and its references to), PNG_RUNS (the PNG saves, 5), BUILD_DIR (build-bench),
# RESULTS (bench/results).
source "$(dirname "$0")/lib.sh"
results=${RESULTS:-$bench_root/bench/results}

"$bench_root/scripts/packages.sh" bench
echo "building $bench_build_dir..." >&2
cmake -S "$bench_root" -B "$bench_build_dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DBRIVANE_BENCH=ON -DBRIVANE_TESTS=OFF >/dev/null
cmake --build "$bench_build_dir" -j2 >/dev/null
export BENCH_CONFIGURED=1

BENCH_ROWS=$(mktemp /tmp/bench-rows.XXXXXX)
export BENCH_ROWS
bench_on_exit 'rm -f "$BENCH_ROWS"'
about=$(mktemp /tmp/bench-about.XXXXXX)
bench_on_exit 'rm -f "$about"'

started=$(date -u '+%Y-%m-%d %H:%M UTC')
load_before=$(cut -d' ' -f1-3 /proc/loadavg)
for part in user_waits idle_cpu imageops_vs_peers open_vs_djpeg save_vs_peers; do
  "$bench_root/bench/$part.sh"
done
load_after=$(cut -d' ' -f1-3 /proc/loadavg)

im=$(bench_imagemagick)
cpu=$(awk -F': ' '/^model name/ { print $2; exit }' /proc/cpuinfo)
# Not nproc: it counts OMP_NUM_THREADS, set to 1 for the peers.
cores=$(grep -c '^processor' /proc/cpuinfo)
{
  echo "date: $started"
  echo "machine: $cpu, $cores cores, $(awk '/MemTotal/ { printf "%.0f GB", $2 / 1048576 }' /proc/meminfo) of memory, $(uname -sr)"
  echo "load: load average $load_before before, $load_after after (anything else running on the machine shows here). Every timing is the median of several runs, the programs compared alternating run by run"
  echo "build: $(cmake --version | head -1), $(c++ --version | head -1), RelWithDebInfo"
  echo "peers: $("$im" -version | head -1 | cut -d' ' -f2-4), vips $(vips --version | cut -d- -f2), libjpeg-turbo $(cjpeg -version 2>&1 | awk '{ print $3 }'), libpng $(pkg-config --modversion libpng), zlib $(pkg-config --modversion zlib), Google Benchmark $(dpkg-query -W -f='${Version}' libbenchmark-dev)"
  echo "threads: one for every program (MAGICK_THREAD_LIMIT=1, VIPS_CONCURRENCY=1; the editor has one)"
} >"$about"

mkdir -p "$results"
cat "$BENCH_ROWS" >"$results/last-run.tsv"
echo
python3 "$bench_root/bench/report.py" table "$BENCH_ROWS"
python3 "$bench_root/bench/report.py" markdown "$BENCH_ROWS" "$about" bench/run_all.sh >"$results/last-run.md"
python3 "$bench_root/bench/report.py" svg "$BENCH_ROWS" "Brivane against its floors and peers, $started" \
  >"$results/last-run.svg"
echo "written: $results/last-run.md, last-run.svg and last-run.tsv" >&2
