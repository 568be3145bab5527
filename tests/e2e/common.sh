# Shared by the end-to-end scripts (sourced, after setting `name`, the prefix of their lines):
# a work folder of their own, the processes they start ended by id on every way out, the
# tally of checks, bounded waits, an X server and the program in it, and the operator's ways
# in: the menu bar, file dialogs, a window's close box and the clipboard.
# shellcheck shell=bash disable=SC2317,SC2154,SC2034
work=$(mktemp -d "/tmp/kirav-$name.XXXXXX")
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  for pid in "${pids[@]}"; do
    # Give each a moment, then take it down for good.
    for _ in 1 2 3 4 5 6 7 8 9 10; do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -9 "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
  done
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 2' INT TERM

passed=0
failed=0
pass() { passed=$((passed + 1)); echo "$name: ok: $*"; }
fail() { failed=$((failed + 1)); echo "$name: FAIL: $*" >&2; }
finish() {
  echo "$name: $passed passed, $failed failed"
  ((failed == 0))
  exit $?
}
# A step the rest cannot do without.
need() { "$@" || { fail "cannot go on: $*"; finish; }; }

# Waits up to $1 tenths of a second for the command after it to succeed.
wait_for() {
  local tenths=$1 i
  shift
  for ((i = 0; i < tenths; i++)); do
    "$@" >/dev/null 2>&1 && return 0
    sleep 0.1
  done
  return 1
}

# Ends the script when a tool it names is missing.
need_tools() {
  local tool
  for tool in "$@"; do
    command -v "$tool" >/dev/null || { fail "missing tool $tool"; finish; }
  done
}

# Everything the program, its file dialogs and a sound server keep goes under the work folder.
private_home() {
  export HOME="$work/home" XDG_CONFIG_HOME="$work/config" XDG_RUNTIME_DIR="$work/runtime"
  mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_RUNTIME_DIR"
  chmod 700 "$XDG_RUNTIME_DIR"
}

# An X server of its own: it picks a free display and writes its number to fd 3. No window
# manager, so windows have no frame and whoever shows last has the keyboard. A server that
# does not answer on its display (another one may have taken it) is replaced. It never resets:
# by default a server resets when its last client leaves, and the program started right after
# the check below could find it resetting and fail to connect.
start_x_server() {
  local xvfb
  unset QT_QPA_PLATFORM QT_QPA_PLATFORMTHEME WAYLAND_DISPLAY
  for _ in 1 2 3; do
    : >"$work/display"
    Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
    xvfb=$!
    pids+=("$xvfb")
    need wait_for 100 grep -q '^[0-9][0-9]*$' "$work/display"
    DISPLAY=":$(head -n 1 "$work/display")"
    export DISPLAY
    if wait_for 30 xdotool getdisplaygeometry && kill -0 "$xvfb" 2>/dev/null; then
      echo "$name: X server on $DISPLAY"
      return
    fi
    kill "$xvfb" 2>/dev/null
  done
  fail "an X server that answers"
  cat "$work/xvfb.log" >&2
  finish
}

# What the operator sees, kept in one place: the window titles, the inner area below the menu
# bar (in pixels), where File and Info stand on the bar (Info is an entry of the bar itself),
# and the entries of the bar's menus from the top.
main_title="KIRAV CW Telemetry Decoder"
inner_width=669
inner_height=574
file_menu_x=15
info_menu_x=96
file_entries=("Open" "Open recording..." "Open IQ recording..." "Save CSV..." "Follow..." "Stop following"
  "Listen..." "Exit")
edit_entries=("Break lines at headers")
# The entries greyed out now, which the keyboard passes over.
greyed=("Stop following")
# The title of the window an entry opens (patterns); the progress of a recording's decoding.
declare -A window_of=(["Open"]='^Open$' ["Open recording..."]='^Open recording$'
  ["Open IQ recording..."]='^Open IQ recording$' ["Save CSV..."]='^Save CSV$' ["Follow..."]='^Open$' ["Listen..."]='^Listen$' ["Info"]='^Info$')
progress_title='^Open recording$'
# What a file without a header asks when opened as an IQ recording.
iq_rate_title='^IQ sample rate$'

# The visible windows whose title matches the pattern, one id a line.
windows_titled() { xdotool search --onlyvisible --name "$1" 2>/dev/null; }
# Every visible window of the program, menus included (they have no title).
program_windows() { xdotool search --onlyvisible --class kirav 2>/dev/null | sort; }

# Waits up to $1 tenths of a second for a window titled $2 (a pattern) that is none of the
# ids after it; sets `found` to its id.
wait_for_window() {
  local tenths=$1 title=$2 i id
  shift 2
  found=""
  for ((i = 0; i < tenths; i++)); do
    for id in $(windows_titled "$title"); do
      [[ " $* " == *" $id "* ]] || { found=$id; return 0; }
    done
    sleep 0.1
  done
  return 1
}
window_gone() { ! xdotool search --onlyvisible --name . 2>/dev/null | grep -qx "$1"; }
# Waits up to $1 tenths of a second for the window $2 to go.
wait_for_gone() { wait_for "$1" window_gone "$2"; }

# Starts the program from the work folder, not its own, as from a desktop menu; the words
# given are the command (an environment first, if any). Waits for its window and sets
# kirav_pid, win, the window's place (win_x, win_y, win_width, win_height) and the menu bar's
# height (menu).
start_program() {
  (cd "$work" && exec env LANG=C.UTF-8 "$@") >"$work/kirav.log" 2>&1 &
  kirav_pid=$!
  pids+=("$kirav_pid")
  if ! wait_for_window 150 "$main_title"; then
    fail "the window opens"
    cat "$work/kirav.log" >&2
    finish
  fi
  win=$found
  sleep 1
  window_place "$win"
  win_x=$window_x win_y=$window_y win_width=$window_width win_height=$window_height
  menu=$((win_height - inner_height))
}

# Sets window_x, window_y, window_width and window_height to the place of the window $1.
window_place() {
  local WINDOW X Y WIDTH HEIGHT SCREEN
  eval "$(xdotool getwindowgeometry --shell "$1")"
  window_x=$X window_y=$Y window_width=$WIDTH window_height=$HEIGHT
}

# Whether the program has ended (a child that ended and was not waited for is a zombie).
program_ended() {
  local state
  state=$(awk '{ print $3 }' "/proc/$kirav_pid/stat" 2>/dev/null)
  [[ -z "$state" || "$state" == Z ]]
}

# Places in the window are given in twips, 15 to a pixel, from the inner area's top left.
px() { echo $(($1 / 15)); }
# Clicks the point (x, y) of the inner area, in twips.
click_at() {
  xdotool mousemove --window "$win" "$(px "$1")" $(($(px "$2") + menu)) click 1
  sleep 0.4
}

# Whether an entry is greyed out now.
is_greyed() {
  local e
  for e in "${greyed[@]}"; do [[ "$e" == "$1" ]] && return 0; done
  return 1
}
windows_before_menu=""
menu_opened() { [[ "$(program_windows)" != "$windows_before_menu" ]]; }

# Chooses an entry of the menu bar as the operator does: a click on File opens it, Right goes
# on to Edit, Down to the next entry that is not greyed out, Return takes it; Info is
# clicked. Usage: choose File|Edit|Info [ENTRY]. Tries again while the menu does not open.
choose() {
  local bar=$1 entry=${2:-} keys=() e
  local -a entries=()
  case $bar in
    File) entries=("${file_entries[@]}") ;;
    Edit) entries=("${edit_entries[@]}") keys+=(Right) ;;
    Info)
      # Reached by the keyboard from a menu, it is only highlighted: Return would go to the
      # text box.
      xdotool mousemove --window "$win" "$info_menu_x" $((menu / 2)) click 1
      return
      ;;
  esac
  if [[ -n "$entry" ]]; then
    for e in "${entries[@]}"; do
      is_greyed "$e" && continue
      keys+=(Down)
      [[ "$e" == "$entry" ]] && break
    done
  fi
  keys+=(Return)
  windows_before_menu=$(program_windows)
  for _ in 1 2 3; do
    xdotool mousemove --window "$win" "$file_menu_x" $((menu / 2)) click 1
    # The menu is a window of its own.
    if wait_for 20 menu_opened; then
      # Each key once the menu has taken the one before (Right opens the next menu).
      sleep 0.2
      xdotool key --delay 150 "${keys[@]}"
      sleep 0.3
      return 0
    fi
    xdotool key Escape Escape
  done
  return 1
}

# Types a path into the file dialog `found` names and takes it with Return; true once the
# dialog has gone.
give_path() {
  local dialog=$found
  xdotool windowfocus "$dialog" 2>/dev/null
  sleep 0.2
  xdotool type --delay 5 "$1"
  xdotool key Return
  wait_for_gone 50 "$dialog"
}

# Asks the window to close, as its close box does.
close_window() { python3 "$(dirname "${BASH_SOURCE[0]}")/close_window.py" "$1"; }

# What a box shows, copied as the operator copies it: a click in it (in twips), Ctrl+A and
# Ctrl+C; written to the file $3. The clipboard holds a marker first, so what is read is
# known to come from the box.
clipboard_marker="(nothing copied yet)"
clipboard_holds_marker() {
  [[ "$(xclip -o -selection clipboard 2>/dev/null)" == "$clipboard_marker" ]]
}
copy_box() {
  printf '%s' "$clipboard_marker" | xclip -quiet -selection clipboard -i >/dev/null 2>&1 &
  pids+=("$!")
  wait_for 20 clipboard_holds_marker
  click_at "$1" "$2"
  xdotool key --clearmodifiers ctrl+a ctrl+c
  wait_for 30 eval '! clipboard_holds_marker' && xclip -o -selection clipboard >"$3"
}

# Chooses an entry (as choose does) and waits for the window it opens; sets `found` to its id.
open_window() {
  local entry=${2:-$1}
  choose "$@" && wait_for_window 50 "${window_of[$entry]}"
}
