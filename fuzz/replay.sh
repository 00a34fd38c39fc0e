#!/usr/bin/env bash
# The gating fuzz run: builds the targets and writes their seeds afresh
# (fuzz/prepare.sh), then runs every target once over every file of its
# seed folders, the regressions among them, each input exactly once. What
# it runs depends on this checkout and the public test images alone: no
# corpus grown by earlier runs, no mutation, no wall-clock limit. Fails
# when any input makes a target crash, leak, take more than its memory
# limits or trip a sanitizer, and when a target ran no input at all.
# Timed campaigns that look for new findings are fuzz/campaign.sh.
#
# usage: fuzz/replay.sh WORK_FOLDER
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${1:?usage: fuzz/replay.sh WORK_FOLDER}" && cd "$1" && pwd)
# shellcheck source=SCRIPTDIR/targets.sh
. "$root/fuzz/targets.sh"
"$root/fuzz/prepare.sh" "$work"

echo "== replaying the seeds"
status=0
for target in "${fuzz_targets[@]}"; do
  inputs=()
  while read -r folder; do
    while IFS= read -r -d '' file; do inputs+=("$file"); done \
      < <(find "$work/seeds/$folder" -type f -print0 | sort -z)
  done < <(fuzz_target_seeds "$target")
  log=$work/logs/$target.log
  read -r -a options < <(fuzz_target_options "$target" 0)
  # Files named one by one are each run once, in this order. Library
  # warnings are many; -close_fd_mask=2 keeps them out of the log, while
  # libFuzzer's and the sanitizers' reports still reach it. Leaks are
  # looked for whatever the caller's sanitizer options say.
  if ! ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" "$(fuzz_target_program "$work" "$target")" \
       "${options[@]}" -close_fd_mask=2 "${inputs[@]}" > "$log" 2>&1; then
    status=1
    echo "$target: FAILED, see $log" >&2
    tail -n 30 "$log" >&2
  fi
  runs=$(grep -c '^Executed .* in [0-9]* ms$' "$log" || true)
  echo "$target: ${#inputs[@]} inputs, $runs run"
  # A target that ran nothing, or not every input, checked less than it says.
  if [ "$runs" -eq 0 ] || [ "$runs" -ne "${#inputs[@]}" ]; then
    status=1
    echo "$target: FAILED, ran $runs of ${#inputs[@]} inputs" >&2
  fi
done
exit $status
