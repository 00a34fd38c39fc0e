#!/usr/bin/env bash
# Installs Debian packages that are missing; usage: packages.sh build|test|bench
set -euo pipefail

# file and dpkg-dev: cpack -G DEB finds the package's dependencies with them.
build_packages=(g++ cmake make pkg-config libgtk2.0-dev libjpeg62-turbo-dev libpng-dev
                libtiff-dev libopenjp2-7-dev zlib1g-dev file dpkg-dev)
test_packages=(libgtest-dev xvfb xauth xdotool openbox x11-utils imagemagick netpbm
               libjpeg-turbo-progs libtiff-tools libopenjp2-tools clang-14 libclang-rt-14-dev
               python3 desktop-file-utils appstream groff-base debootstrap wget
               python3-dogtail at-spi2-core libatk-adaptor libgail-common dbus libx11-dev
               libimage-exiftool-perl libxtst-dev pngcheck)
bench_packages=(libbenchmark-dev libvips-tools imagemagick libjpeg-turbo-progs xvfb x11-utils libx11-dev libxtst-dev python3)

wanted=("${build_packages[@]}")
case "${1:-build}" in
  test) wanted+=("${test_packages[@]}") ;;
  bench) wanted+=("${test_packages[@]}" "${bench_packages[@]}") ;;
esac

missing=()
for package in "${wanted[@]}"; do
  dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q 'install ok installed' || missing+=("$package")
done
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "installing ${missing[*]} needs root" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
