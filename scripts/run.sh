#!/usr/bin/env bash
# Installs what the editor needs, builds it in build-run/ (a folder of its
# own, so the test builds keep their settings) and starts it. Without an X
# display it only builds and says where the editor is.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh build
cmake -S . -B build-run -DCMAKE_BUILD_TYPE=Release -DBRIVANE_TESTS=OFF -DBRIVANE_SANITIZE=OFF \
      -DBRIVANE_BENCH=OFF >/dev/null
cmake --build build-run -j"$(nproc)" --target brivane
if [ -z "${DISPLAY:-}" ]; then
  echo "Built the editor as $PWD/build-run/brivane; there is no X display to start it on."
  exit 0
fi
exec build-run/brivane "$@"
