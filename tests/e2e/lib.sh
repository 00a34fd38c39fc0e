# Shared helpers for driving the real binary with xdotool. Every wait has a
# time-out; a failure prints what it waited for and ends the script.

fail() {
  echo "FAIL: $*" >&2
  exit 1
}

# wait_for <seconds> <command...>: retries the command until it succeeds.
wait_for() {
  local seconds=$1
  shift
  local end=$((SECONDS + seconds))
  until "$@" >/dev/null 2>&1; do
    [ $SECONDS -lt $end ] || return 1
    sleep 0.05
  done
}

# main_window_id: the visible top-level window titled exactly "Brivane".
main_window_id() {
  xdotool search --onlyvisible --name '^Brivane$' 2>/dev/null | head -n 1
}

has_main_window() {
  [ -n "$(main_window_id)" ]
}

# start_editor <binary>: starts it with a private HOME and waits for its window.
start_editor() {
  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -p "$HOME/.config/gtk-2.0"
  printf '[Filechooser Settings]\nLocationMode=filename-entry\nStartupMode=cwd\n' \
    >"$HOME/.config/gtk-2.0/gtkfilechooser.ini"
  "$1" &
  editor_pid=$!
  wait_for 20 has_main_window || fail "the main window did not appear"
  window=$(main_window_id)
}

# wait_exit <seconds>: waits for the editor to end and sets exit_status.
wait_exit() {
  local end=$((SECONDS + $1))
  while kill -0 "$editor_pid" 2>/dev/null; do
    if [ $SECONDS -ge $end ]; then
      kill -9 "$editor_pid" 2>/dev/null
      fail "the editor did not end"
    fi
    sleep 0.05
  done
  wait "$editor_pid"
  exit_status=$?
}

# Stops a leftover editor when the script ends.
cleanup_editor() {
  [ -n "${editor_pid:-}" ] && kill -9 "$editor_pid" 2>/dev/null
  rm -rf "$work"
}
