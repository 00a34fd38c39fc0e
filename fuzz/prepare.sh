#!/usr/bin/env bash
# Builds the fuzz targets and writes their seeds, for fuzz/replay.sh (the
# gating run) and fuzz/campaign.sh (timed campaigns).
#
# The targets (fuzz/CMakeLists.txt) are built by this project's own CMake
# build, configured with clang++-14, the sanitizers and BRIVANE_FUZZ=ON in
# WORK_FOLDER/build, so they link the editor's library exactly as it is
# defined there. The seeds are written afresh into WORK_FOLDER/seeds, one
# folder per reader: small public test images of each format, the inputs
# that once made a reader fail (fuzz/regressions/TARGET) and files written
# by other programs. The public test images are $BRIVANE_CORPORA, else
# shared/corpora beside the checkout; without them the seeds are the
# written and the regression files alone, unless BRIVANE_REQUIRE_ALL is set
# (not 0), which makes their absence a failure.
#
# usage: fuzz/prepare.sh WORK_FOLDER
set -euo pipefail
exec 4>&2
trap 'echo "fuzz/prepare.sh: failed at line $LINENO" >&4' ERR

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:?usage: fuzz/prepare.sh WORK_FOLDER}" && cd "$1" && pwd)
# shellcheck source=SCRIPTDIR/targets.sh
. "$root/fuzz/targets.sh"
corpora=${BRIVANE_CORPORA:-$root/../shared/corpora}
required=${BRIVANE_REQUIRE_ALL:-}
if [ ! -d "$corpora" ]; then
  if [ -n "$required" ] && [ "$required" != 0 ]; then
    echo "the public test images are missing at $corpora and BRIVANE_REQUIRE_ALL is set" >&2
    exit 1
  fi
  echo "the public test images are not at $corpora: the seeds are the written and the" \
       "regression files alone (set BRIVANE_CORPORA to their folder)"
fi

echo "== building the fuzz targets"
launcher=()
if command -v ccache > /dev/null; then
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$root" -B "$work/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang-14 -DCMAKE_CXX_COMPILER=clang++-14 "${launcher[@]}" \
  -DBRIVANE_FUZZ=ON -DBRIVANE_SANITIZE=ON -DBRIVANE_TESTS=OFF -DBRIVANE_BENCH=OFF > "$work/configure.log"
# Two compilers at a time: the machine is shared.
cmake --build "$work/build" --target fuzzers -j2 > "$work/build.log" ||
  { tail -n 30 "$work/build.log" >&2; exit 1; }
for target in "${fuzz_targets[@]}"; do
  [ -x "$(fuzz_target_program "$work" "$target")" ] ||
    { echo "fuzz/prepare.sh: the $target target was not built" >&2; exit 1; }
done

imagemagick=/usr/bin/convert
rm -rf "$work/seeds" "$work/logs"
mkdir -p "$work/seeds" "$work/logs"
echo "== writing the seeds"
exec 2> "$work/logs/seeds.log"  # the tools below talk a lot
seeds=$work/seeds
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
# Every written seed the same bytes at every run: no dates in the files.
export SOURCE_DATE_EPOCH=0
pattern=$scratch/pattern.ppm
"$imagemagick" -size 17x11 xc: -sparse-color barycentric '0,0 red 16,0 lime 0,10 blue' "$pattern"
alpha=(-alpha set -channel A -fx i%2 +channel)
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
# Camera photos: their Exif blocks, maker notes and damaged blocks among
# them, are what the writers change and save again.
copy_small "$seeds/jpeg" "$corpora"/camera/jpg/*.jpg "$corpora"/camera/jpg/*/*.jpg "$corpora"/camera/jpg/*/*.jpeg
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
"$imagemagick" "$pattern" "${alpha[@]}" -compress RLE TGA:"$seeds/tga/rle32.tga"
"$imagemagick" "$pattern" "${alpha[@]}" TGA:"$seeds/tga/plain32.tga"
cjpeg "$pattern" > "$seeds/jpeg/baseline.jpg"
cjpeg -progressive "$pattern" > "$seeds/jpeg/progressive.jpg"
cjpeg -grayscale -restart 1 "$pattern" > "$seeds/jpeg/grey.jpg"
cjpeg -arithmetic -sample 1x1 "$pattern" > "$seeds/jpeg/arithmetic.jpg"
"$imagemagick" "$pattern" -colorspace CMYK JPG:"$seeds/jpeg/cmyk.jpg"
# Exif blocks, read for the orientation and changed where they lie when
# saved: one with a thumbnail.
cp "$seeds/jpeg/baseline.jpg" "$seeds/jpeg/exif.jpg"
exiftool -q -overwrite_original -Orientation#=6 -Make=Camera '-DateTimeOriginal=2024:01:02 03:04:05' \
  "-ThumbnailImage<=$seeds/jpeg/grey.jpg" "$seeds/jpeg/exif.jpg"
# No text chunks: the one eXIf is what this seed adds.
"$imagemagick" "$pattern" -define png:exclude-chunks=date,time "$seeds/png/exif.png"
exiftool -q -overwrite_original -EXIF:Orientation#=5 -EXIF:Model=Camera "$seeds/png/exif.png"
opj_compress -n 2 -i "$pattern" -o "$seeds/j2k/lossless.j2k" > /dev/null
opj_compress -n 2 -r 10 -s 2,1 -i "$pattern" -o "$seeds/j2k/subsampled.j2k" > /dev/null
# From standard input: the file name would be written into the file.
pnmtotiff -lzw < "$pattern" > "$seeds/tiff/lzw.tif"
"$imagemagick" "$pattern" "${alpha[@]}" -define tiff:alpha=unassociated -define tiff:tile-geometry=8x8 \
  TIFF:"$seeds/tiff/tiled-alpha.tif"

exec 2>&4
