#!/usr/bin/env bash
# Takes away what `cmake --install BUILD` put in place: the files listed in
# BUILD/install_manifest.txt, then the folders that install made and that
# are empty now (BUILD/install_folders.txt). A folder that was there before
# the install, or that holds anything else, stays.
# Usage: scripts/uninstall.sh [BUILD]   (BUILD defaults to build)
# With DESTDIR set, as for the install, the paths are taken under it.
set -euo pipefail

build=${1:-build}
manifest=$build/install_manifest.txt
folders=$build/install_folders.txt
if [ ! -f "$manifest" ]; then
  echo "$manifest is missing: nothing was installed from $build" >&2
  exit 1
fi

destdir=${DESTDIR:-}
if [ ! -f "$folders" ]; then
  echo "$folders is missing: install again with cmake --install $build, then remove" >&2
  exit 1
fi
# The paths are only right under the DESTDIR the install had; cpack, for
# one, installs into a folder of its own with paths that name /usr.
installed_to=$(head -n 1 "$folders")
if [ "$installed_to" != "DESTDIR=$destdir" ]; then
  echo "the last install from $build had $installed_to, not DESTDIR=$destdir;" \
       "install again with cmake --install $build, then remove" >&2
  exit 1
fi
# The manifest's last line has no newline after it.
while IFS= read -r file || [ -n "$file" ]; do
  [ -z "$file" ] || rm -f -- "$destdir$file"
done <"$manifest"

# Deepest first, so that a folder is empty by the time its parent's turn
# comes; rmdir leaves a folder that still holds something.
tail -n +2 "$folders" | LC_ALL=C sort -r | while IFS= read -r folder; do
  [ -z "$folder" ] || [ ! -d "$destdir$folder" ] ||
    rmdir --ignore-fail-on-non-empty -- "$destdir$folder"
done
