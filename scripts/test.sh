#!/usr/bin/env bash
# Installs what the tests need, builds the editor twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test of
# both builds on a private X display. Ends with ctest's summary.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh test
jobs=$(nproc)

cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIVANE_SANITIZE=ON >/dev/null
cmake --build build-asan -j"$jobs"
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j"$jobs"

# GTK and fontconfig keep caches for the life of the process; leak reports
# from them would drown ours.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
status=0
scripts/with_display.sh ctest --test-dir build-asan --output-on-failure --timeout 600 || status=1
echo "== plain build =="
scripts/with_display.sh ctest --test-dir build --output-on-failure --timeout 600 || status=1
exit $status
