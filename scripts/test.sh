#!/usr/bin/env bash
# Installs what the tests need, builds the editor twice (plain, and with
# AddressSanitizer and UndefinedBehaviorSanitizer) and runs every test of
# both builds on a private X display. Ends with one line per build:
#   asan: N passed, N failed, N skipped
#   plain: N passed, N failed, N skipped
# and exits non-zero when a build has a failed test or no tests at all.
#
# Tests that need something this machine lacks (the public test images,
# Debian's archive for the clean install, a tmpfs the tests may mount, an
# address space without a hard limit, AVX2) are skipped and listed with the
# reason; with BRIVANE_REQUIRE_ALL=1 they fail instead.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/packages.sh test
jobs=$(nproc)

# Every option is named: a folder configured otherwise before (by hand or
# by an older script) must not keep a cached value that drops tests.
configure() {
  local folder=$1
  shift
  cmake -S . -B "$folder" -DBRIVANE_TESTS=ON -DBRIVANE_BENCH=OFF "$@" >/dev/null
}
configure build-asan -DCMAKE_BUILD_TYPE=Debug -DBRIVANE_SANITIZE=ON
cmake --build build-asan -j"$jobs"
configure build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DBRIVANE_SANITIZE=OFF
cmake --build build -j"$jobs"

# Every test program turns leak detection on for itself, with the
# suppressions for what GTK and the libraries under it keep for the life
# of the process (tests/support/leak_suppressions.txt). The real editor
# driven end to end, and the tools the tests run, are not checked for leaks.
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=0
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

status=0
summaries=()
# run_build <name> <folder>: runs the folder's tests and keeps its summary.
run_build() {
  local name=$1 folder=$2
  local results="$PWD/$folder/test-results.xml"
  rm -f "$results"
  echo "== $name build =="
  scripts/with_display.sh ctest --test-dir "$folder" --output-on-failure --timeout 600 \
    --no-tests=error --output-junit "$results" || status=1
  local summary
  summary=$(python3 scripts/test_summary.py "$name" "$results") || status=1
  summaries+=("$summary")
}
run_build asan build-asan
run_build plain build

# What was skipped and why, then one line per build, last of all.
echo
skipped=0
for summary in "${summaries[@]}"; do
  sed '$d' <<<"$summary"
  grep -q ' skipped:$' <<<"$summary" && skipped=1
done
if [ $skipped -eq 1 ]; then
  echo "Every skip above is for something this machine lacks. To run the tests that need the"
  echo "public test images, set BRIVANE_CORPORA to their folder (by default shared/corpora"
  echo "beside this checkout, $(cd .. && pwd)/shared/corpora). BRIVANE_REQUIRE_ALL=1 makes"
  echo "every such skip a failure, as on CI."
fi
for summary in "${summaries[@]}"; do
  tail -n 1 <<<"$summary"
done
exit $status
