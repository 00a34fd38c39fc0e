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

# main_window_id: the editor's visible top-level window titled exactly "Brivane".
main_window_id() {
  xdotool search --all --onlyvisible --pid "$editor_pid" --name '^Brivane$' 2>/dev/null | head -n 1
}

has_main_window() {
  [ -n "$(main_window_id)" ]
}

# start_editor <binary>: starts it with a private HOME and waits for its window.
start_editor() {
  export HOME="$work/home"
  export XDG_CONFIG_HOME="$HOME/.config"
  mkdir -p "$HOME/.config/gtk-2.0" "$HOME/.local/share"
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

# window_named <regex>: the editor's first visible window whose title matches.
window_named() {
  xdotool search --all --onlyvisible --pid "$editor_pid" --name "$1" 2>/dev/null | head -n 1
}

has_window_named() {
  [ -n "$(window_named "$1")" ]
}

no_window_named() {
  [ -z "$(window_named "$1")" ]
}

# choose_file <dialog title> <path>: types the path into the real GTK file
# chooser (location field) and confirms it.
choose_file() {
  wait_for 15 has_window_named "^$1\$" || fail "the dialog \"$1\" did not appear"
  local chooser
  chooser=$(window_named "^$1\$")
  xdotool windowactivate --sync "$chooser"
  xdotool key --clearmodifiers ctrl+l
  sleep 0.2
  xdotool key --clearmodifiers ctrl+a
  xdotool type --delay 5 "$2"
  xdotool key --clearmodifiers Return
  wait_for 15 no_window_named "^$1\$" || fail "the dialog \"$1\" did not close"
}

# same_pixels <a> <b>: the two image files hold the same RGB pixels and size.
same_pixels() {
  [ "$(identify -format '%w %h' "$1")" = "$(identify -format '%w %h' "$2")" ] &&
    cmp -s <(convert "$1" -depth 8 rgb:-) <(convert "$2" -depth 8 rgb:-)
}
