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
usr/share/doc/brivane/copyright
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
uninstall)
  # scripts/uninstall.sh after one install and after two in a row: the
  # prefix must hold exactly what it held before, down to the folders. It
  # starts with a folder the install uses that holds a file of someone
  # else's and an empty one the install writes to: both must stay.
  cmake=$2 build=$3 uninstall=$4
  for installs in 1 2; do
    prefix=$scratch/prefix-$installs
    mkdir -p "$prefix/share/applications" "$prefix/share/man/man1"
    echo 'another program' >"$prefix/share/applications/other.desktop"
    listing() { (cd "$prefix" && find . -printf '%P %y %m\n' | LC_ALL=C sort); }
    before=$(listing)
    for ((i = 0; i < installs; i++)); do
      "$cmake" --install "$build" --prefix "$prefix" >/dev/null
    done
    [ -x "$prefix/bin/brivane" ] && [ -f "$prefix/share/doc/brivane/copyright" ] ||
      fail "the install did not put brivane under $prefix"
    "$uninstall" "$build" || fail "$uninstall failed"
    after=$(listing)
    [ "$after" = "$before" ] || fail "after $installs install(s) and the removal the prefix differs:
$(diff <(echo "$before") <(echo "$after") || true)"
  done
  # An install under DESTDIR, as cpack makes, is refused without that
  # DESTDIR: its paths name the prefix, not where the files went. With it,
  # every file and folder goes, the DESTDIR folder too.
  staged=$scratch/staged prefix=/nonexistent-brivane-prefix
  DESTDIR=$staged "$cmake" --install "$build" --prefix "$prefix" >/dev/null
  ! "$uninstall" "$build" 2>/dev/null || fail "it removed a DESTDIR install without DESTDIR"
  [ -x "$staged$prefix/bin/brivane" ] || fail "the refused removal touched $staged"
  DESTDIR=$staged "$uninstall" "$build" || fail "$uninstall failed under DESTDIR"
  [ ! -e "$staged" ] || fail "the removal under DESTDIR left: $(find "$staged")"
  ;;
deb-needs-shlibdeps)
  # Without dpkg-shlibdeps cpack must stop and say which package brings it,
  # never write a package that depends on nothing. Every program on PATH
  # but that one stays reachable.
  cpack=$2 build=$3
  mkdir "$scratch/bin" "$scratch/out"
  IFS=: read -ra path_folders <<<"$PATH"
  for folder in "${path_folders[@]}"; do
    [ -d "$folder" ] && cp -sn "$folder"/* "$scratch/bin/" 2>/dev/null || true
  done
  rm -f "$scratch/bin/dpkg-shlibdeps"
  [ -x "$scratch/bin/cmake" ] && [ -x "$scratch/bin/file" ] || fail "could not make the PATH"
  set +e
  said=$(cd "$build" && PATH=$scratch/bin "$cpack" -G DEB -B "$scratch/out" 2>&1)
  status=$?
  set -e
  [ $status -ne 0 ] || fail "cpack succeeded without dpkg-shlibdeps: $said"
  grep -q 'dpkg-dev' <<<"$said" || fail "cpack's message does not name dpkg-dev: $said"
  made=$(find "$scratch/out" -name '*.deb')
  [ -z "$made" ] || fail "cpack wrote $made without dpkg-shlibdeps"
  ;;
clean-install)
  # The package on a Debian 12 that has nothing else: apt must fetch every
  # dependency the package names, and the installed program must start as
  # far as it can without a display.
  cpack=$2 build=$3 mirror=${BRIVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
  # Without the archive there is nothing to install from: skipped (exit 77)
  # with the reason, unless the run requires everything, as CI does.
  if ! wget -q -O /dev/null --tries=1 --timeout=30 "$mirror/dists/bookworm/Release"; then
    reason="Debian's archive at $mirror cannot be reached"
    [ -z "${BRIVANE_REQUIRE_ALL:-}" ] || [ "$BRIVANE_REQUIRE_ALL" = 0 ] ||
      fail "$reason and BRIVANE_REQUIRE_ALL is set"
    echo "Skipped: $reason; set BRIVANE_DEBIAN_MIRROR to a reachable mirror to run this test"
    exit 77
  fi
  (cd "$build" && "$cpack" -G DEB -B "$scratch/deb" >"$scratch/cpack.log" 2>&1) ||
    fail "cpack: $(cat "$scratch/cpack.log")"
  root=$scratch/root
  debootstrap --variant=minbase bookworm "$root" "$mirror" >"$scratch/debootstrap.log" 2>&1 ||
    fail "debootstrap: $(tail -n 20 "$scratch/debootstrap.log")"
  cp "$scratch"/deb/brivane_*.deb "$root/tmp/brivane.deb"
  in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin DEBIAN_FRONTEND=noninteractive "$@"; }
  in_root apt-get install -y -q /tmp/brivane.deb >"$scratch/apt.log" 2>&1 ||
    fail "apt-get install: $(tail -n 20 "$scratch/apt.log")"
  missing=$(in_root ldd /usr/bin/brivane | grep 'not found' || true)
  [ -z "$missing" ] || fail "libraries missing after the install: $missing"
  for file in /usr/share/applications/brivane.desktop /usr/share/icons/hicolor/scalable/apps/brivane.svg \
              /usr/share/metainfo/io.github.brivane.Brivane.metainfo.xml /usr/share/man/man1/brivane.1.gz; do
    [ -f "$root$file" ] || fail "the package did not install $file"
  done
  set +e
  said=$(in_root /usr/bin/brivane 2>&1)
  status=$?
  set -e
  [ $status -eq 1 ] && grep -q 'cannot open the X display' <<<"$said" ||
    fail "the installed editor did not start as far as the display: status $status, said: $said"
  in_root apt-get remove -y -q brivane >>"$scratch/apt.log" 2>&1 || fail "apt-get remove failed"
  [ ! -e "$root/usr/bin/brivane" ] || fail "removing the package left /usr/bin/brivane"
  # No folder of the package may stay behind empty unless another package
  # owns it too.
  left=()
  while IFS= read -r folder; do
    [ -n "$folder" ] && [ -d "$root$folder" ] && [ -z "$(ls -A "$root$folder")" ] || continue
    in_root dpkg-query -S "$folder" >/dev/null 2>&1 || left+=("$folder")
  done < <(dpkg-deb -c "$root/tmp/brivane.deb" | awk '$1 ~ /^d/ { sub(/^\./, "", $6); sub(/\/$/, "", $6); print $6 }')
  [ ${#left[@]} -eq 0 ] || fail "removing the package left empty folders: ${left[*]}"
  ;;
*)
  fail "unknown check $1"
  ;;
esac
