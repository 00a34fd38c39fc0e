# shellcheck shell=bash
# The fuzz targets and how each is run; sourced by prepare.sh, replay.sh
# and campaign.sh, so that a campaign runs a target exactly as the gating
# replay does. fuzz/CMakeLists.txt says how each is built.

# One target per reader, each with its decoder alone in the list (bmp with
# none); then the whole load as the program opens a file (list), the same
# at the store's full size (full), and the writers (round_trip).
fuzz_targets=(bmp tga jpeg j2k png tiff list full round_trip)
fuzz_reader_targets=(bmp tga jpeg j2k png tiff)

# The targets write their files under $TMPDIR. The writers flush every file
# to disk before they rename it into place; in memory that costs nothing.
if [ -z "${TMPDIR:-}" ] && [ -d /dev/shm ] && [ -w /dev/shm ]; then
  export TMPDIR=/dev/shm
fi

# The target's program, as fuzz/prepare.sh builds it in the work folder.
fuzz_target_program() {
  echo "$1/build/fuzz/$2_fuzzer"
}

# The seed folders (under the work folder's seeds/) a target starts from:
# its own reader's, or every reader's for the targets that load anything.
fuzz_target_seeds() {
  case $1 in
    list | full | round_trip) printf '%s\n' "${fuzz_reader_targets[@]}" "$1" ;;
    *) echo "$1" ;;
  esac
}

# libFuzzer's options for a target, given the seconds after which one input
# counts as a hang (0: never, the wall clock decides nothing). No single
# allocation and no process may pass 2 GB: a reader must refuse what it
# cannot hold instead of asking for it. The full-
# size target is told that the process can have less than that, measures
# hangs in processor time itself (see load_fuzzer.cpp), the wall clock only
# catching an input that waits for something else, and may read inputs up
# to a megabyte, the size under which no file may cost much more than a
# real picture of its size.
fuzz_target_options() {
  local target=$1 timeout=$2 max_len=65536
  if [ "$target" = full ]; then
    timeout=$((timeout * 10))
    max_len=1048576
  fi
  echo "-timeout=$timeout -rss_limit_mb=2048 -malloc_limit_mb=2048 -max_len=$max_len"
}
