#!/usr/bin/env bash
# What the user waits for: the real editor, a fresh process on a private
# Xvfb with no window manager, driven through XTest as a user drives it
# (bench/user_drive.c), each action timed from the key press or click that
# starts it until the windows it closes are gone and the editor answers a
# _NET_WM_PING again. Beside each action, in the same run and on the same
# pinned core, what it is measured against: djpeg for an open, vips for the
# resize (its start-up and file input and output subtracted), a memcpy of
# the image for the operations on every pixel (measured right before and
# right after the action's runs, the mean of the two medians, since the
# floor drifts as the machine's memory does), a plain GTK 2 program that
# builds the same window (bench/editor_window_floor.c) for the start-up:
# the one start-up figure of the benchmarks.
#
# An open is timed from the Return in the file chooser; the chooser itself
# takes a while after Return before it hands over the name, which the
# editor cannot change: the median of opening a 16 x 16 picture from the
# same folder in the same process is subtracted, and printed.
#
# Every action runs RUNS times in a fresh editor that has opened the
# picture; the figure is the median of all runs, the first run (the first
# time in that process: fresh memory, first use of the code) is shown
# apart. The zoom's goal holds for the first time too.
#
# Usage: bench/user_waits.sh
# Settings: RUNS (5), SIZES (megapixels among 6, 24 and 96: "6 24 96";
#   0 is a 300 x 200 picture, where what an action costs is nearly all its
#   fixed part: menus, dialogs, redrawing, the X round trips),
#   ACTIONS (brightness contrast rgb grey sepia mirror turn resize zoom, or
#   some of them; "open" for the opens and their memory; start for start-up;
#   dialog for opening the Brightness dialog and its Preview; save for
#   saving as PNG and as JPEG, with a screenshot of the main window taken
#   while the PNG is written; segments for opening JPEGs of hundreds of APP
#   segments that the editor does not keep, beside djpeg),
#   GREY (1: also open a 64-megapixel grey JPEG; 0: not), CORE (the core the
#   editor and its references run on; the last one), BUILD_DIR, BRIVANE_BINARY (an
#   editor binary to time instead of the one built here, such as an earlier
#   version's, for a before and after).
source "$(dirname "$0")/lib.sh"
runs=${RUNS:-5}
sizes=${SIZES:-6 24 96}
grey=${GREY:-1}
cores=$(grep -c '^processor' /proc/cpuinfo)
core=${CORE:-$((cores - 1))}

bench_begin
bench_build brivane user_drive editor_window_floor memcpy_floor imageops_bench
bench_scratch user
editor=${BRIVANE_BINARY:-$bench_build_dir/brivane}
drive=("$bench_bin/user_drive" --core "$core")

# side MP: the picture's width and height for that many megapixels, 3:2.
side() {
  case $1 in
    0) echo 300 200 ;;
    6) echo 3000 2000 ;;
    24) echo 6000 4000 ;;
    96) echo 12000 8000 ;;
    *) echo "SIZES: 0, 6, 24 or 96" >&2; exit 1 ;;
  esac
}

# pinned COMMAND...: runs the command on the benchmark's core.
pinned() { taskset -c "$core" "$@"; }

echo "user waits: pictures..." >&2
bench_photo "$work/small.ppm" 16 16
cjpeg -quality 90 -outfile "$work/small.jpg" "$work/small.ppm"
for mp in $sizes; do
  read -r w h < <(side "$mp")
  bench_photo "$work/photo.ppm" "$w" "$h"
  cjpeg -quality 90 -outfile "$work/photo-$mp.jpg" "$work/photo.ppm"
  vips copy "$work/photo.ppm" "$work/photo-$mp.v"
  rm -f "$work/photo.ppm"
done
if [ "$grey" = 1 ]; then
  bench_photo "$work/grey.ppm" 8192 8192
  cjpeg -grayscale -quality 90 -outfile "$work/grey-64.jpg" "$work/grey.ppm"
  rm -f "$work/grey.ppm"
fi

# A private Xvfb, a private home whose file chooser starts with its
# location field in the folder of the pictures.
bench_display "$work"
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config"
mkdir -p "$HOME/.config/gtk-2.0" "$HOME/.local/share"
printf '[Filechooser Settings]\nLocationMode=filename-entry\nStartupMode=cwd\n' \
  >"$HOME/.config/gtk-2.0/gtkfilechooser.ini"
cd "$work"

# Steps for user_drive (see there). The edit menu's items, from 1:
# Brightness, Contrast, RGB Values, Black'n White, Sepia, Resize Image,
# Mirror/Rotate Image. Places are those the dialogs give their gadgets.
open_steps() { # PATH LABEL: the open dialog, the path typed, Return (timed when LABEL)
  echo "focus Brivane"
  echo "keys ctrl+o"
  echo "focus Please choose an Image"
  echo "keys ctrl+l"
  echo "sync"
  echo "keys ctrl+a"
  echo "type $1"
  # Untimed, it still waits for the chooser to go.
  echo "timed ${2:-setup} keys Return"
}
edit_menu() { # ITEM
  local downs="" i
  for ((i = 0; i < $1; i++)); do downs+=" Down"; done
  echo "focus Brivane"
  echo "keys F10 Right$downs"
  echo "sync"
}
typed_menu() { # ITEM: edit_menu's keys at a fast typist's pace, 100 ms apart
  local i
  echo "focus Brivane"
  echo "pause 100"; echo "keys F10"
  echo "pause 100"; echo "keys Right"
  for ((i = 0; i < $1; i++)); do echo "pause 100"; echo "keys Down"; done
  echo "pause 100"
}
zoom_menu() { # SUBMENU ITEM (1 = 25 %, 4 = 100 %, 8 = 200 %)
  local downs="" i
  for ((i = 1; i < $1; i++)); do downs+=" Down"; done
  echo "focus Brivane"
  echo "keys F10 Right Right Right Down Right$downs"
  echo "sync"
}
field() { # X Y TEXT: replaces the text of the field at X, Y
  echo "click $1 $2"
  echo "keys ctrl+a"
  echo "type $3"
  echo "keys Tab"
}
tone_dialog() { # ITEM TITLE: the dialog open, laid out and idle before a click
  edit_menu "$1"
  echo "keys Return"
  echo "focus $2"
  echo "sync"
}
# action_steps ACTION W H LABEL: one run of the action on a W x H picture.
action_steps() {
  local label=$4
  case $1 in
    brightness)
      tone_dialog 1 "Change the brightness"; field 80 65 10
      echo "timed $label click 150 285" ;;
    contrast)
      tone_dialog 2 "Change the contrast"; field 80 65 50
      echo "timed $label click 150 285" ;;
    rgb)
      tone_dialog 3 "Change the RGB values"; field 80 115 50; field 80 215 25; field 80 315 0
      echo "timed $label click 150 565" ;;
    grey) edit_menu 4; echo "timed $label keys Return" ;;
    sepia) edit_menu 5; echo "timed $label keys Return" ;;
    resize)
      tone_dialog 6 "Resize Image"; field 45 35 $(($2 / 2)); field 45 75 $(($3 / 2))
      echo "timed $label click 150 165" ;;
    mirror)
      tone_dialog 7 "Mirror or Rotate the image"; echo "click 40 50"
      echo "timed $label click 180 125" ;;
    turn)
      tone_dialog 7 "Mirror or Rotate the image"; echo "click 40 75"
      echo "timed $label click 180 125" ;;
    zoom)
      zoom_menu 8; echo "timed $label-there keys Return"
      zoom_menu 4; echo "timed $label-back keys Return" ;;
    dialog)
      # The menu item's Return until the dialog answers, its preview made;
      # Preview; Cancel. Every opening follows a change of the picture
      # (Black'n White, untimed), so each has a new preview to make: once
      # with the menu's keys as fast as this script sends them, once with
      # them typed as a fast typist types them.
      local pace
      for pace in atonce open; do
        edit_menu 4; echo "timed setup keys Return"
        if [ "$pace" = atonce ]; then edit_menu 1; else typed_menu 1; fi
        echo "timed $label-$pace keys Return"
        echo "focus Change the brightness"
        [ "$pace" = open ] && echo "timed $label-preview keep click 55 235"
        # Cancel, waited for: the next step starts on the main window alone.
        echo "timed $label-cancel click 60 285"
      done ;;
  esac
}

# save_steps NAME: the save dialog, which starts in the picture's folder,
# with the name typed, up to its Return. Every name starts with a letter
# no other file in the folder starts with: the chooser completes a name
# from the files it sees while it is typed, and would change it.
save_steps() {
  echo "focus Brivane"
  echo "keys ctrl+s"
  echo "focus Save your image"
  echo "keys ctrl+l"
  echo "sync"
  echo "keys ctrl+a"
  echo "type $1"
}
save_letters=(A B C D E F G H I J K L M N O P Q R S T U V W X Y Z)

# same_share BEFORE DURING: the share of the pixels of the screenshot DURING
# that are as in BEFORE, in per cent, and its number of colours.
same_share() {
  python3 - "$1" "$2" <<'PY'
import sys
def ppm(path):
    data = open(path, "rb").read()
    fields = data.split(maxsplit=4)
    return int(fields[1]), int(fields[2]), fields[4]
w1, h1, a = ppm(sys.argv[1])
w2, h2, b = ppm(sys.argv[2])
if (w1, h1) != (w2, h2):
    print("0.0 0")
else:
    pixels = w1 * h1
    same = sum(1 for i in range(0, pixels * 3, 3) if a[i:i + 3] == b[i:i + 3])
    colours = len({b[i:i + 3] for i in range(0, pixels * 3, 3)})
    print("%.1f %d" % (100.0 * same / pixels, colours))
PY
}

# saves MP W H: in a fresh editor, the picture saved as PNG and as JPEG
# RUNS times each. A PNG save is timed from the moment the file chooser is
# gone (it takes a while after Return before it hands over the name, which
# the editor cannot change), a JPEG save from the Return in the compression
# prompt. A screenshot of the main window is taken before the saves and one
# 700 ms after the chooser has gone in each PNG save, and compared.
saves() {
  local i letter=0
  {
    echo "start Brivane $editor"
    open_steps "$work/photo-$1.jpg" ""
    echo "shot $work/saved/before.ppm"
    for ((i = 0; i < runs; i++)); do
      save_steps "${save_letters[letter++]}.png"
      echo "timed png during 700 $work/saved/during-$i.ppm keys Return"
      save_steps "${save_letters[letter++]}.jpg"
      echo "keys Return"
      echo "focus JPG Compression"
      echo "timed jpeg keys Return"
    done
    echo "quit"
  } >"$work/steps"
  rm -rf "$work/saved"
  mkdir -p "$work/saved"
  drive "$work/steps" "$work/saves" || return 0
  rm -f "$work"/[A-Z].png "$work"/[A-Z].jpg
  local png png_first jpeg jpeg_first shots="" during=0 inside=0 worst=100 share colours floor
  floor=$(memcpy_beside "$2" "$3")
  awk '$1 == "png" { printf "%.3f\n", $2 - $4 }' "$work/saves" >"$work/times"
  png=$(median <"$work/times")
  png_first=$(first <"$work/times")
  jpeg=$(figures jpeg "$work/saves" | median)
  jpeg_first=$(figures jpeg "$work/saves" | first)
  for ((i = 0; i < runs; i++)); do
    read -r share colours < <(same_share "$work/saved/before.ppm" "$work/saved/during-$i.ppm")
    # The shot counts when it was taken before the editor answered again.
    if awk -v l="png" -v n=$((i + 1)) '$1 == l { if (++k == n) exit !($3 < $2) }' "$work/saves"; then
      inside=$((inside + 1))
      worst=$(awk -v a="$worst" -v b="$share" 'BEGIN { print (b < a) ? b : a }')
    fi
    during=$((during + 1))
    shots+=" $share"
  done
  local verdict="the main window as before the save in every shot taken during it"
  if [ "$inside" -eq 0 ]; then
    verdict="NO SHOT WAS TAKEN DURING A SAVE"
  elif awk -v w="$worst" 'BEGIN { exit !(w < 99.0) }'; then
    verdict="REPAINT CHECK FAILED: as little as $worst % of the main window as before the save"
  fi
  echo "user waits: $1 MP, screenshots during the PNG saves ($inside of $during inside the save): same as before the save:$shots %: $verdict" >&2
  user_row "save as PNG" "${2}x$3" "$png" "$png_first" "memcpy of the image" "$floor" "-" \
    "from the file chooser gone; screenshot of the main window 700 ms after the chooser closed, in each save ($inside of $during before the editor answered): share of it as before the save:$shots %; $verdict"
  user_row "save as JPEG, compression 7" "${2}x$3" "$jpeg" "$jpeg_first" "memcpy of the image" "$floor" "-" \
    "from the Return in the compression prompt"
}

# drive STEPS-FILE OUTPUT: runs the steps; the editor and its references
# always run on the same core. A failure is told, and its figures are left
# out of the table.
drive() {
  "${drive[@]}" <"$1" >"$2" && return 0
  echo "user waits: the steps failed; their figures are left out" >&2
  return 1
}

# figures LABEL FILE: the times of the lines LABEL N in order, one a line.
figures() { awk -v l="$1" '$1 == l { print $2 }' "$2"; }
first() { head -1; }
# first: the first of the times; less D: every time less D.
less() { awk -v d="$1" '{ printf "%.3f\n", $1 - d }'; }

declare -A action_names=([brightness]="Brightness +10" [contrast]="Contrast 50" \
  [rgb]="RGB Values 50 25 0" [grey]="Black'n White" [sepia]="Sepia" [mirror]="Mirror (Vertical)" \
  [turn]="quarter turn clockwise")
read -ra actions <<<"${ACTIONS:-start open brightness contrast rgb grey sepia mirror turn resize zoom dialog save segments}"
wanted() { [[ " ${actions[*]} " == *" $1 "* ]]; }
# memcpy_beside W H: the memcpy floor of a W x H picture on the core, now.
memcpy_beside() { pinned "$bench_bin/memcpy_floor" "$1" "$2" "$((runs * 2 + 1))"; }

# Start-up, both programs in turn, a fresh process each time.
if wanted start; then
echo "user waits: start-up, $runs runs each..." >&2
for _ in $(seq "$runs"); do
  echo "start Brivane $editor"
  echo "quit"
  echo "start floor $bench_bin/editor_window_floor"
  echo "quit"
done >"$work/steps"
drive "$work/steps" "$work/out" || exit 1
awk 'NR % 2 == 1 { print $3 }' "$work/out" >"$work/editor-start"
awk 'NR % 2 == 0 { print $3 }' "$work/out" >"$work/floor-start"
start_ms=$(median <"$work/editor-start")
start_first=$(first <"$work/editor-start")
mapped_ms=$(awk 'NR % 2 == 1 { print $2 }' "$work/out" | median)
floor_ms=$(median <"$work/floor-start")
user_row "start-up to answering events" - "$start_ms" "$start_first" \
  "plain GTK 2 program, same window" "$floor_ms" "floor<=1.15" \
  "window mapped at $mapped_ms ms; $runs fresh processes each"
fi

# opens PATH PIXELS LABEL: in a fresh editor, the 16 x 16 picture and the
# one at PATH opened in turn, RUNS times; the memory the first open of PATH
# took above the editor idle after the first small open, unless a fourth
# argument gives the row's name instead.
opens() {
  local i
  {
    echo "start Brivane $editor"
    for ((i = 0; i < runs; i++)); do
      open_steps "$work/small.jpg" chooser
      [ $i -eq 0 ] && echo "memory idle"
      open_steps "$1" open
      [ $i -eq 0 ] && echo "memory opened"
    done
    echo "quit"
  } >"$work/steps"
  drive "$work/steps" "$work/out" || return 0
  local chooser opened first_open idle peak every worst in_order
  chooser=$(figures chooser "$work/out" | median)
  every=$(figures open "$work/out" | less "$chooser")
  opened=$(median <<<"$every")
  first_open=$(first <<<"$every")
  # A user who opens one photo meets only the first open: every open is
  # printed in order and the worst is judged.
  worst=$(sort -n <<<"$every" | tail -1)
  in_order=$(awk '{ printf "%s%.1f", (NR > 1 ? ", " : ""), $1 }' <<<"$every")
  idle=$(awk '$1 == "idle" { print $3 }' "$work/out")
  peak=$(awk '$1 == "opened" { print $2 }' "$work/out")
  local djpeg
  djpeg=$(pinned_median "djpeg -outfile /dev/null $1")
  if [ -n "${4:-}" ]; then
    user_row "$4" "$3" "$opened" "$first_open" "djpeg to /dev/null" "$djpeg" "floor<=2" \
      "the chooser's own delay after Return, from a 16 x 16 picture: $chooser ms, subtracted"
    return
  fi
  user_row "open a JPEG" "$3" "$opened" "$first_open" \
    "djpeg to /dev/null" "$djpeg" "floor<=1.2" \
    "the chooser's own delay after Return, from a 16 x 16 picture: $chooser ms, subtracted"
  user_row "open a JPEG, the worst of every open" "$3" "$worst" "$first_open" \
    "djpeg to /dev/null" "$djpeg" "floor<=1.2" \
    "every open in order, first in a fresh editor: $in_order ms (the chooser's $chooser ms subtracted)"
  user_row "memory the first open takes" "$3" "$((peak - idle))" - \
    "the image's RGB size" "$(($2 * 3 / 1024))" "floor<=1.2" "peak $peak kB, idle $idle kB"
}

# pinned_median COMMAND: the median wall time of the command on the core.
pinned_median() {
  ( taskset -cp "$core" $BASHPID >/dev/null; median_of "$runs" "$1" )
}

# pinned_vips V W H: vips's smooth halving of the .v picture less its
# pipeline that only crops it to that size, both on the core.
pinned_vips() {
  ( taskset -cp "$core" $BASHPID >/dev/null
    peer_cost "$runs" "vips crop $1 $work/out.v 0 0 $2 $3" \
      "vips resize $1 $work/out.v 0.5 --kernel mitchell --gap 0" )
}

for mp in $sizes; do
  read -r w h < <(side "$mp")
  if wanted open; then
    echo "user waits: $mp MP, open..." >&2
    opens "$work/photo-$mp.jpg" "$((w * h))" "${w}x$h"
  fi
  if wanted save; then
    echo "user waits: $mp MP, save..." >&2
    saves "$mp" "$w" "$h"
  fi
  for action in "${actions[@]}"; do
    case $action in start | open | save | segments) continue ;; esac
    echo "user waits: $mp MP, $action..." >&2
    {
      echo "start Brivane $editor"
      open_steps "$work/photo-$mp.jpg" ""
      for ((i = 0; i < runs; i++)); do
        action_steps "$action" "$w" "$h" "$action"
        # A resize runs on the whole picture every time.
        [ "$action" = resize ] && open_steps "$work/photo-$mp.jpg" ""
      done
      echo "quit"
    } >"$work/steps"
    memcpy_before=$(memcpy_beside "$w" "$h")
    drive "$work/steps" "$work/out" || continue
    memcpy_after=$(memcpy_beside "$w" "$h")
    memcpy_ms=$(awk -v a="$memcpy_before" -v b="$memcpy_after" 'BEGIN { printf "%.3f\n", (a + b) / 2 }')
    case $action in
      zoom)
        paste <(figures zoom-there "$work/out") <(figures zoom-back "$work/out") |
          awk '{ printf "%.3f\n", $1 + $2 }' >"$work/times"
        # The goal holds for the first time in a fresh process too.
        user_row "zoom 100 % -> 200 % and back" "${w}x$h" "$(median <"$work/times")" "$(first <"$work/times")" \
          - - "ms<=60" "to 200 %: median $(figures zoom-there "$work/out" | median) ms; back: $(figures zoom-back "$work/out" | median) ms" ;;
      dialog)
        declare -A dialog_notes=(
          [open]="from the menu item's Return until the dialog answers, its preview made; the picture changed just before, the menu's keys typed 100 ms apart"
          [atonce]="the same with the menu's keys sent at once after the change: the preview made while the user waits"
          [preview]="from the click until the dialog answers")
        for part in open atonce preview; do
          figures "dialog-$part" "$work/out" >"$work/times"
          user_row "Brightness dialog: $part" "${w}x$h" "$(median <"$work/times")" "$(first <"$work/times")" \
            "memcpy of the image" "$memcpy_ms" "floor<=3" "${dialog_notes[$part]}"
        done ;;
      resize)
        figures resize "$work/out" >"$work/times"
        vips_ms=$(pinned_vips "$work/photo-$mp.v" "$((w / 2))" "$((h / 2))")
        user_row "resize to half, smooth" "${w}x$h" "$(median <"$work/times")" \
          "$(first <"$work/times")" "vips resize, less its start-up and file I/O" \
          "$vips_ms" "floor<=0.6" "" ;;
      *)
        figures "$action" "$work/out" >"$work/times"
        goal="floor<=2"
        [ "$action" = turn ] && goal="floor<=3"
        user_row "${action_names[$action]}" "${w}x$h" "$(median <"$work/times")" "$(first <"$work/times")" \
          "memcpy of the image" "$memcpy_ms" "$goal" \
          "memcpy $memcpy_before ms before the runs, $memcpy_after ms after" ;;
    esac
  done
done

if [ "$grey" = 1 ] && wanted open; then
  echo "user waits: 64 MP grey, open..." >&2
  opens "$work/grey-64.jpg" $((8192 * 8192)) "8192x8192 grey"
fi

# A 1200 x 800 photo after 429 APP1 segments of XMP-like data that no
# reader keeps: once of 2.2 KB each (a file of about 1 MB), once of 64 KB
# each (28 MB), where the whole file's bytes, read into memory, are most
# of the open.
if wanted segments; then
  echo "user waits: JPEGs of many APP segments, open..." >&2
  bench_photo "$work/segments.ppm" 1200 800
  cjpeg -quality 90 -outfile "$work/segments-photo.jpg" "$work/segments.ppm"
  for size in 2260 65533; do
    python3 - "$work/segments-photo.jpg" "$work/segments-$size.jpg" "$size" <<'PY'
import struct, sys
photo = open(sys.argv[1], 'rb').read()
size = int(sys.argv[3])
body = b'http://ns.adobe.com/xap/1.0/\0' + b'x' * (size - 29)
segment = b'\xff\xe1' + struct.pack('>H', size + 2) + body
open(sys.argv[2], 'wb').write(photo[:2] + segment * 429 + photo[2:])
PY
    opens "$work/segments-$size.jpg" $((1200 * 800)) "1200x800, $(($(stat -c %s "$work/segments-$size.jpg") / 1024)) KB" \
      "open a JPEG of 429 APP segments of $((size / 1024)) KB"
  done
fi
bench_end
