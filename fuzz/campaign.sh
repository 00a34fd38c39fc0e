#!/usr/bin/env bash
# A long fuzzing campaign: every target (fuzz/targets.sh) at once, at the
# lowest priority, for the given wall-clock time, growing corpora kept in the
# work folder so that campaigns add up. Prints, per target, the CPU time it got,
# its executions, its corpus and its findings, and appends the same to
# WORK/campaigns.tsv. Fails when any target finds something. Naming targets
# runs only those (the others' totals catch up that way). The targets and
# seeds are prepared as for the gating replay (fuzz/prepare.sh). Run for the
# note, never as a test: what a timed run finds depends on the machine.
#
# usage: fuzz/campaign.sh WALL_SECONDS [WORK_FOLDER [TARGET...]]
set -euo pipefail

usage="usage: fuzz/campaign.sh WALL_SECONDS [WORK_FOLDER [TARGET...]]"
seconds=${1:?$usage}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mkdir -p "${2:-$root/build-fuzz}" && cd "${2:-$root/build-fuzz}" && pwd)
# shellcheck source=SCRIPTDIR/targets.sh
. "$root/fuzz/targets.sh"
targets=("${fuzz_targets[@]}")
if [ $# -gt 2 ]; then
  for target in "${@:3}"; do
    [[ " ${targets[*]} " == *" $target "* ]] || { echo "no target $target; $usage" >&2; exit 2; }
  done
  targets=("${@:3}")
fi

"$root/fuzz/prepare.sh" "$work"
mkdir -p "$work/campaign" "$work/crashes"
stamp=$(date -u +%Y-%m-%dT%H:%M:%SZ)
echo "== $seconds s for ${targets[*]} at once, from $stamp"
for target in "${targets[@]}"; do
  mkdir -p "$work/corpus/$target"
  touch "$work/campaign/$target.started"  # its findings are the artefacts written after this
  read -r -a options < <(fuzz_target_options "$target" 60)
  seed_folders=()
  while read -r folder; do seed_folders+=("$work/seeds/$folder"); done < <(fuzz_target_seeds "$target")
  (
    set +e  # a finding ends the target with a status of its own, kept below
    # The replay's limits, leaks included, and a hang limit: at the lowest
    # priority on a busy machine an input may wait long for the processor,
    # so a hang is an input that runs a minute of wall time.
    ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=1" nice -n 19 \
      /usr/bin/time -f '%U %S' -o "$work/campaign/$target.cpu" \
      "$(fuzz_target_program "$work" "$target")" -max_total_time="$seconds" "${options[@]}" \
      -close_fd_mask=2 -print_final_stats=1 -artifact_prefix="$work/crashes/$target-" "$work/corpus/$target" \
      "${seed_folders[@]}" > "$work/campaign/$target.log" 2>&1
    echo $? > "$work/campaign/$target.status"
  ) &
done
wait

status=0
[ -f "$work/campaigns.tsv" ] ||
  printf 'start\ttarget\tcpu_seconds\texecutions\tcorpus_files\tfindings\n' > "$work/campaigns.tsv"
printf '%-10s %12s %12s %8s %9s %14s\n' target cpu_seconds executions corpus findings total_cpu_s
for target in "${targets[@]}"; do
  read -r user system < <(tail -n 1 "$work/campaign/$target.cpu")
  cpu=$(awk -v u="$user" -v s="$system" 'BEGIN { printf "%d", u + s }')
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$work/campaign/$target.log")
  corpus=$(ls "$work/corpus/$target" | wc -l)
  # libFuzzer also keeps inputs that merely ran long (slow-unit-*): at the
  # lowest priority any input may; only crashes, leaks, hangs and
  # excessive memory are findings.
  findings=$(find "$work/crashes" -name "$target-*" ! -name "$target-slow-unit-*" \
    -newer "$work/campaign/$target.started" | wc -l)
  [ "$(cat "$work/campaign/$target.status")" -eq 0 ] && [ "$findings" -eq 0 ] || status=1
  printf '%s\t%s\t%s\t%s\t%s\t%s\n' "$stamp" "$target" "$cpu" "${runs:-0}" "$corpus" "$findings" \
    >> "$work/campaigns.tsv"
  total=$(awk -F '\t' -v t="$target" '$2 == t { sum += $3 } END { print sum }' "$work/campaigns.tsv")
  printf '%-10s %12s %12s %8s %9s %14s\n' "$target" "$cpu" "${runs:-?}" "$corpus" "$findings" "$total"
done
exit $status
