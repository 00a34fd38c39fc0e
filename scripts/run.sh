#!/usr/bin/env bash
# Installs what the editor needs, builds it and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh build
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBRIVANE_TESTS=OFF >/dev/null
cmake --build build -j"$(nproc)" --target brivane
exec build/brivane "$@"
