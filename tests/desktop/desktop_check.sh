#!/usr/bin/env bash
# One check of the desktop files or the package per call; the first argument
# names it. Prints what is wrong and exits non-zero on a fault.
set -euo pipefail

fail() { echo "FAIL: $*" >&2; exit 1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT

case "$1" in
entry)
  # Hints and warnings count as faults too: the validator prints nothing for
  # a clean file.
  output=$(desktop-file-validate "$2" 2>&1) || fail "desktop-file-validate: $output"
  [ -z "$output" ] || fail "desktop-file-validate: $output"
  grep -qx 'Exec=brivane' "$2" || fail "Exec must start brivane without a file argument"
  ;;
metainfo)
  # Infos count too: a missing content rating is only an info.
  output=$(appstreamcli validate --no-net "$2" 2>&1) || fail "appstreamcli: $output"
  ! grep -Eq '^[EWI]: ' <<<"$output" || fail "appstreamcli: $output"
  ;;
man)
  output=$(groff -man -ww -z "$2" 2>&1) || fail "groff: $output"
  [ -z "$output" ] || fail "groff warns: $output"
  ;;
install)
  cmake=$2 build=$3 man_source=$4
  DESTDIR="$scratch" "$cmake" --install "$build" --prefix /usr >/dev/null
  expected='usr/bin/brivane
usr/share/applications/brivane.desktop
usr/share/icons/hicolor/128x128/apps/brivane.png
usr/share/icons/hicolor/48x48/apps/brivane.png
usr/share/icons/hicolor/scalable/apps/brivane.svg
usr/share/man/man1/brivane.1.gz
usr/share/metainfo/io.github.brivane.Brivane.metainfo.xml'
  actual=$(cd "$scratch" && find . -type f -printf '%P\n' | LC_ALL=C sort)
  [ "$actual" = "$expected" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual") || true)"
  [ -x "$scratch/usr/bin/brivane" ] || fail "brivane is not executable"
  for size in 48 128; do
    png="$scratch/usr/share/icons/hicolor/${size}x${size}/apps/brivane.png"
    grep -q "^PNG image data, $size x $size," <<<"$(file -b "$png")" ||
      fail "$png is not a ${size}x${size} PNG: $(file -b "$png")"
  done
  grep -q "^SVG" <<<"$(file -b "$scratch/usr/share/icons/hicolor/scalable/apps/brivane.svg")" ||
    fail "the scalable icon is not an SVG"
  gzip -dc "$scratch/usr/share/man/man1/brivane.1.gz" | cmp -s - "$man_source" ||
    fail "the installed manual page is not the one in data/"
  ;;
deb)
  cpack=$2 build=$3
  (cd "$build" && "$cpack" -G DEB -B "$scratch" >"$scratch/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  debs=("$scratch"/brivane_*.deb)
  [ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || fail "no single brivane_*.deb was made"
  deb=${debs[0]}
  depends=$(dpkg-deb -f "$deb" Depends)
  for package in libgtk2.0-0 libjpeg62-turbo libpng16-16 libtiff6 libopenjp2-7; do
    grep -Eq "(^|, )$package( |,|$)" <<<"$depends" || fail "Depends lacks $package: $depends"
  done
  [ "$(dpkg-deb -f "$deb" Section)" = graphics ] || fail "Section is not graphics"
  contents=$(dpkg-deb -c "$deb")
  grep -q ' \./usr/bin/brivane$' <<<"$contents" || fail "the package lacks /usr/bin/brivane"
  ;;
*)
  fail "unknown check $1"
  ;;
esac
