#!/usr/bin/env bash
# Runs one AT-SPI scenario against the real binary on the current display:
#   run.sh <brivane binary> <scenario.py> [seconds]
# The scenario gets a private session bus with the accessibility bus on it,
# a fresh working folder (the file chooser opens there) and the binary,
# which it starts itself with the accessibility modules. Everything started
# here is stopped when the script ends, also after the outer time-out.
set -u
binary=$1
scenario=$2
seconds=${3:-300}
here=$(cd "$(dirname "$0")" && pwd)

if [ "${BRIVANE_ATSPI_SESSION:-}" != 1 ]; then
  [ -n "${DISPLAY:-}" ] || { echo "FAIL: no display (run under scripts/with_display.sh)" >&2; exit 1; }
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  # timeout signals its whole process group: the session bus, the
  # accessibility bus and its registry, the editor and the scenario.
  BRIVANE_ATSPI_SESSION=1 BRIVANE_ATSPI_WORK=$work \
    timeout --kill-after=10 "$seconds" dbus-run-session -- "$0" "$@" 2>&1 |
    grep -v -e 'Failed to set fd limit' -e 'Activating service name=' \
            -e 'Successfully activated service' -e 'SpiRegistry daemon is running'
  status=${PIPESTATUS[0]}
  [ "$status" -ne 124 ] || echo "FAIL: $(basename "$scenario") took more than $seconds s"
  exit "$status"
fi

launcher=
for candidate in /usr/libexec/at-spi-bus-launcher /usr/lib/at-spi2-core/at-spi-bus-launcher; do
  [ -x "$candidate" ] && launcher=$candidate && break
done
[ -n "$launcher" ] || { echo "FAIL: at-spi-bus-launcher is not installed"; exit 1; }
"$launcher" --launch-immediately &
launcher_pid=$!
trap 'kill "$launcher_pid" 2>/dev/null; wait' EXIT

# Debian's own interpreter: dogtail and pyatspi are Debian packages.
PYTHONDONTWRITEBYTECODE=1 /usr/bin/python3 -u "$scenario" "$binary" "$BRIVANE_ATSPI_WORK"
