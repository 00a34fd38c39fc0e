#!/usr/bin/env bash
# Builds the libFuzzer targets (fuzz/targets.sh lists them) with clang++-14,
# AddressSanitizer and UndefinedBehaviorSanitizer on, apart from the CMake
# build; seeds them with small sample files and runs each for the given
# number of seconds. Fails when any target finds a crash, a leak, a hang, an
# allocation or a memory use beyond its limits or a sanitizer report, and
# when a target ran no input at all.
#
# usage: fuzz/run.sh SECONDS_PER_TARGET [WORK_FOLDER]
# SECONDS_PER_TARGET 0 builds the targets and writes the seeds only.
# The work folder (default build-fuzz) keeps the objects, the growing corpora,
# the logs and any crashing inputs (crashes/). The public test images seed the
# runs too: $BRIVANE_CORPORA, else shared/corpora beside the checkout. Without
# them the runs start from the written and the regression seeds alone, unless
# BRIVANE_REQUIRE_ALL is set (not 0), which makes their absence a failure.
set -euo pipefail
exec 4>&2
trap 'echo "fuzz/run.sh: failed at line $LINENO" >&4' ERR

seconds=${1:?usage: fuzz/run.sh SECONDS_PER_TARGET [WORK_FOLDER]}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${2:-$root/build-fuzz}" && cd "${2:-$root/build-fuzz}" && pwd)
# shellcheck source=SCRIPTDIR/targets.sh
. "$root/fuzz/targets.sh"
corpora=${BRIVANE_CORPORA:-$root/../shared/corpora}
required=${BRIVANE_REQUIRE_ALL:-}
if [ ! -d "$corpora" ]; then
  if [ -n "$required" ] && [ "$required" != 0 ]; then
    echo "the public test images are missing at $corpora and BRIVANE_REQUIRE_ALL is set" >&2
    exit 1
  fi
  echo "the public test images are not at $corpora: fuzzing without their seeds" \
       "(set BRIVANE_CORPORA to their folder to seed from them)"
fi

cxx=clang++-14
imagemagick=/usr/bin/convert
libraries=(gdk-pixbuf-2.0 libjpeg libpng libtiff-4 libopenjp2 libexif)
read -r -a library_flags <<< "$(pkg-config --cflags "${libraries[@]}")"
read -r -a library_links <<< "$(pkg-config --libs "${libraries[@]}")"
flags=(-std=c++17 -g -O1 -fno-omit-frame-pointer -ffp-contract=off
       -fsanitize=address,undefined -fno-sanitize-recover=undefined
       -I"$root/src" "${library_flags[@]}")
sources=(files/image_load files/decoder_list files/bmp_reader files/tga_decoder
         files/jpeg_decoder files/j2k_decoder files/png_decoder files/tiff_decoder
         files/image_formats files/image_save files/encoder_list files/bmp_writer
         files/jpeg_encoder files/png_encoder files/atomic_file files/load_memory
         files/image_metadata files/exif_block files/picture_orientation files/jpeg_metadata
         files/png_metadata files/tiff_metadata
         imageops/view imageops/resample_raw imageops/simd_level imageops/mirror_rotate
         imageops/resize imageops/resample_smooth imageops/resample_smooth_rows app/program_state
         toolkit/image_store)

mkdir -p "$work/objects" "$work/seeds" "$work/corpus" "$work/crashes" "$work/logs"

echo "== building the fuzz targets"
objects=()
outputs=()  # everything built, looked for afterwards
for source in "${sources[@]}"; do
  object=$work/objects/${source//\//_}.o
  objects+=("$object")
  outputs+=("$object")
  rm -f "$object"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer-no-link -c "$root/src/$source.cpp" -o "$object" &
  # Two compilers at a time: the machine is shared.
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
done
wait
for target in "${fuzz_targets[@]}"; do
  read -r -a source < <(fuzz_target_source "$target")
  outputs+=("$work/${target}_fuzzer")
  rm -f "$work/${target}_fuzzer"
  "$cxx" "${flags[@]}" -fsanitize=fuzzer "${source[@]:1}" "$root/fuzz/${source[0]}" \
    "${objects[@]}" "${library_links[@]}" -o "$work/${target}_fuzzer" &
  while [ "$(jobs -rp | wc -l)" -ge 2 ]; do wait -n; done
done
wait
# wait reports no compiler's failure: a missing output does.
for output in "${outputs[@]}"; do
  [ -e "$output" ] || { echo "fuzz/run.sh: $output was not built" >&2; exit 1; }
done

echo "== writing the seeds"
exec 2> "$work/logs/seeds.log"  # the tools below talk a lot
seeds=$work/seeds
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
pattern=$scratch/pattern.ppm
"$imagemagick" -size 17x11 xc: -sparse-color barycentric '0,0 red 16,0 lime 0,10 blue' "$pattern"
alpha="-alpha set -channel A -fx i%2 +channel"
# Small public files of each format, then files written by other programs.
copy_small() {  # folder, then files
  local folder=$1
  shift
  mkdir -p "$folder"
  for file in "$@"; do
    [ -f "$file" ] && [ "$(stat -c %s "$file")" -le 65536 ] && cp "$file" "$folder/"
  done
  return 0
}
for target in "${fuzz_targets[@]}"; do
  mkdir -p "$seeds/$target"
done
copy_small "$seeds/bmp" "$corpora"/bmpsuite/*/*.bmp
copy_small "$seeds/png" "$corpora"/pngsuite/*.png
copy_small "$seeds/tiff" "$corpora"/libtiff/*.tif "$corpora"/libtiff/*.tiff
copy_small "$seeds/j2k" "$corpora"/openjpeg/*.j2k "$corpora"/openjpeg/*.j2c
# Inputs that once made a reader fail (fuzz/regressions/TARGET), so that
# every run tries them again.
for target in "${fuzz_targets[@]}"; do
  copy_small "$seeds/$target" "$root/fuzz/regressions/$target"/*
done
ppmtobmp "$pattern" > "$seeds/bmp/w24.bmp"
pnmquant 16 "$pattern" 2>/dev/null | ppmtobmp -bpp 4 > "$seeds/bmp/w4.bmp"
pnmquant 2 "$pattern" 2>/dev/null | ppmtobmp -bpp 1 > "$seeds/bmp/w1.bmp"
"$imagemagick" "$pattern" -colors 40 -compress RLE BMP3:"$seeds/bmp/rle8.bmp"
"$imagemagick" "$pattern" -define bmp:subtype=RGB565 BMP:"$seeds/bmp/565.bmp"
pamtotga -rgb -norle "$pattern" > "$seeds/tga/plain.tga"
pamtotga -rgb "$pattern" > "$seeds/tga/rle.tga"
"$imagemagick" "$pattern" $alpha -compress RLE TGA:"$seeds/tga/rle32.tga"
"$imagemagick" "$pattern" $alpha TGA:"$seeds/tga/plain32.tga"
cjpeg "$pattern" > "$seeds/jpeg/baseline.jpg"
cjpeg -progressive "$pattern" > "$seeds/jpeg/progressive.jpg"
cjpeg -grayscale -restart 1 "$pattern" > "$seeds/jpeg/grey.jpg"
cjpeg -arithmetic -sample 1x1 "$pattern" > "$seeds/jpeg/arithmetic.jpg"
"$imagemagick" "$pattern" -colorspace CMYK JPG:"$seeds/jpeg/cmyk.jpg"
# Exif blocks, read by libexif for the orientation: one with a thumbnail.
cp "$seeds/jpeg/baseline.jpg" "$seeds/jpeg/exif.jpg"
exiftool -q -overwrite_original -Orientation#=6 -Make=Camera '-DateTimeOriginal=2024:01:02 03:04:05' \
  "-ThumbnailImage<=$seeds/jpeg/grey.jpg" "$seeds/jpeg/exif.jpg"
# No text chunks: the one eXIf is what this seed adds.
"$imagemagick" "$pattern" -define png:exclude-chunks=date,time "$seeds/png/exif.png"
exiftool -q -overwrite_original -EXIF:Orientation#=5 -EXIF:Model=Camera "$seeds/png/exif.png"
opj_compress -n 2 -i "$pattern" -o "$seeds/j2k/lossless.j2k" > /dev/null
opj_compress -n 2 -r 10 -s 2,1 -i "$pattern" -o "$seeds/j2k/subsampled.j2k" > /dev/null
pnmtotiff -lzw "$pattern" > "$seeds/tiff/lzw.tif"
"$imagemagick" "$pattern" $alpha -define tiff:alpha=unassociated -define tiff:tile-geometry=8x8 \
  TIFF:"$seeds/tiff/tiled-alpha.tif"

exec 2>&4
[ "$seconds" -gt 0 ] || exit 0
echo "== fuzzing, $seconds s per target"
status=0
for target in "${fuzz_targets[@]}"; do
  mkdir -p "$work/corpus/$target"
  log=$work/logs/$target.log
  read -r -a options < <(fuzz_target_options "$target" 10)
  seed_folders=()
  while read -r folder; do seed_folders+=("$seeds/$folder"); done < <(fuzz_target_seeds "$target")
  # Library warnings are many; -close_fd_mask=2 keeps them out of the log,
  # while libFuzzer's and the sanitizers' reports still reach it. Leaks are
  # looked for whatever the caller's sanitizer options say.
  if ! ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" "$work/${target}_fuzzer" \
       -max_total_time="$seconds" "${options[@]}" -close_fd_mask=2 -print_final_stats=1 \
       -artifact_prefix="$work/crashes/$target-" "$work/corpus/$target" "${seed_folders[@]}" \
       > "$log" 2>&1; then
    status=1
    echo "$target: FAILED, see $log" >&2
    tail -n 30 "$log" >&2
  fi
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  echo "$target: ${runs:-no} executions, corpus $(ls "$work/corpus/$target" | wc -l) files," \
       "findings kept: $(find "$work/crashes" -name "$target-*" ! -name "$target-slow-unit-*" | wc -l)"
  # A run that executed nothing checked nothing.
  if [ "${runs:-0}" -eq 0 ]; then
    status=1
    echo "$target: FAILED, ran no input" >&2
  fi
done
exit $status
