#!/usr/bin/env bash
# Proves the README on a machine that never saw the project. Needs root (it makes chroots).
#
#   sudo scripts/check-fresh.sh
#
# 1. Makes a minimal Debian 12 root with mmdebstrap from the host's Debian mirror, clones the
#    current commit (HEAD; changes not committed are not in it) into /root/kirav there, and,
#    chrooted with /proc, /sys and /dev bound, runs the README's test command, then its run
#    command under a private Xvfb until the main window shows (found by its title) and closes
#    it by File > Exit. Then it makes the Debian package there with `cpack -G DEB`.
# 2. Makes a second fresh root, installs that package with `apt-get install ./kirav_*.deb`,
#    checks that `kirav-decode --version` runs and that the window opens for an ordinary user.
#
# Prints one line per step with its time and ends with PASS or FAIL (exit 0 or 1). Downloads
# about a gigabyte and needs about 12 GB of free space in the work folder: KIRAV_FRESH_DIR,
# /var/tmp by default. The step logs stay in build/check-fresh/ (or KIRAV_FRESH_LOGS).
# Mounts and roots are removed on every way out, Ctrl+C included.
# Helpers run through step and the exit trap.
# shellcheck disable=SC2317
set -uo pipefail

repo=$(cd "$(dirname "$0")/.." && pwd)
title="KIRAV CW Telemetry Decoder"
suite=bookworm
need_gb=${KIRAV_FRESH_MIN_GB:-12}
# The run command builds the window first; on a busy machine that takes a while.
window_wait=${KIRAV_FRESH_WINDOW_WAIT:-3600}

say() { printf '%s\n' "$*"; }
die() {
  say "check-fresh: $*" >&2
  exit 1
}

[[ $(id -u) -eq 0 ]] || die "needs root to make and enter the Debian roots; run: sudo $0"

command -v git >/dev/null || die "needs git to clone the current commit"
commit=$(git -c safe.directory="$repo" -C "$repo" rev-parse HEAD 2>/dev/null) ||
  die "$repo is not a git checkout"

if ! command -v mmdebstrap >/dev/null; then
  say "check-fresh: installing mmdebstrap from Debian's packages"
  if ! { command -v apt-get >/dev/null &&
    DEBIAN_FRONTEND=noninteractive apt-get update -qq &&
    DEBIAN_FRONTEND=noninteractive apt-get install -y -qq mmdebstrap >/dev/null; }; then
    die "mmdebstrap is missing and could not be installed (apt-get install mmdebstrap)"
  fi
  command -v mmdebstrap >/dev/null || die "mmdebstrap is missing after installing it"
fi

base=${KIRAV_FRESH_DIR:-/var/tmp}
mkdir -p "$base" 2>/dev/null || die "cannot make the work folder $base"
free_kb() { df -Pk "$1" 2>/dev/null | awk 'NR == 2 { print $4 }'; }
free=$(free_kb "$base")
[[ -n "$free" ]] || die "cannot tell the free space in $base"
if ((free < need_gb * 1024 * 1024)); then
  die "not enough space in $base: $((free / 1024)) MB free, $need_gb GB needed (set KIRAV_FRESH_DIR)"
fi

# The host's Debian mirrors, as apt knows them; Debian's own when apt names none.
mirror=$(apt-cache policy 2>/dev/null |
  awk -v s="$suite/main" '$3 == s && $1 ~ /^[0-9]+$/ { print $2; exit }')
security=$(apt-cache policy 2>/dev/null |
  awk -v s="$suite-security/main" '$3 == s && $1 ~ /^[0-9]+$/ { print $2; exit }')
mirror=${mirror:-http://deb.debian.org/debian}
security=${security:-http://deb.debian.org/debian-security}

work=$(mktemp -d "$base/kirav-fresh.XXXXXX") || die "cannot make a folder in $base"
logs=${KIRAV_FRESH_LOGS:-$repo/build/check-fresh}
mkdir -p "$logs" || die "cannot make $logs"
rm -f "$logs"/*.log

# Every process whose root lies in the work folder (builds, Xvfb, the window), by its id.
stop_processes() {
  local signal=$1 proc root found=1
  for proc in /proc/[0-9]*; do
    root=$(readlink "$proc/root" 2>/dev/null) || continue
    if [[ "$root" == "$work"/* ]]; then
      kill "-$signal" "${proc#/proc/}" 2>/dev/null
      found=0
    fi
  done
  return $found
}
# A process and everything it started, children first.
kill_tree() {
  local signal=$1 pid=$2 child
  for child in $(cat /proc/"$pid"/task/*/children 2>/dev/null); do kill_tree "$signal" "$child"; done
  kill "-$signal" "$pid" 2>/dev/null
}
# The mount points under the work folder, deepest first.
mounts_left() {
  awk -v w="$work/" 'index($5, w) == 1 { print $5 }' /proc/self/mountinfo | sort -r
}
cleanup() {
  local rc=$? point
  trap '' INT TERM HUP
  # The step that runs (mmdebstrap, a chroot) with all it started, then anything left inside.
  if [[ -n "$step_pid" ]] && kill -0 "$step_pid" 2>/dev/null; then
    kill_tree TERM "$step_pid"
    for _ in $(seq 50); do kill -0 "$step_pid" 2>/dev/null || break; sleep 0.1; done
    kill_tree KILL "$step_pid"
  fi
  if stop_processes TERM; then
    sleep 2
    stop_processes KILL
    sleep 1
  fi
  for point in $(mounts_left); do umount -R "$point" 2>/dev/null; done
  for point in $(mounts_left); do umount -lR "$point" 2>/dev/null; done
  if [[ -n "$(mounts_left)" ]]; then
    say "check-fresh: still mounted, so $work is left in place:" >&2
    mounts_left >&2
  else
    rm -rf --one-file-system "$work"
  fi
  exit "$rc"
}
step_pid=
trap cleanup EXIT
trap 'say; say "check-fresh: interrupted"; exit 130' INT TERM HUP

# --- steps --------------------------------------------------------------------------------
started=$(date +%s)
failed=0
duration() { printf '%dm%02ds' $(($1 / 60)) $(($1 % 60)); }
# step NAME LOG COMMAND...: runs the command with its output in LOG and prints one line.
# The command runs in the background so that Ctrl+C or a TERM reaches the trap at once.
step() {
  local name=$1 log="$logs/$2.log" t0 rc
  shift 2
  t0=$(date +%s)
  "$@" >"$log" 2>&1 </dev/null &
  step_pid=$!
  wait "$step_pid"
  rc=$?
  step_pid=
  local took=$(($(date +%s) - t0))
  if ((rc == 0)); then
    printf '%-62s ok    %8s\n' "$name" "$(duration "$took")"
  else
    printf '%-62s FAIL  %8s  (log: %s)\n' "$name" "$(duration "$took")" "$log"
    tail -n 25 "$log" | sed 's/^/    | /'
    local left
    left=$(free_kb "$work")
    ((${left:-0} < 204800)) && say "    no space left in $work ($((${left:-0} / 1024)) MB free)"
    failed=1
  fi
  return $rc
}

make_root() {
  mmdebstrap --variant=apt --format=directory "$suite" "$1" \
    "deb $mirror $suite main" "deb $mirror $suite-updates main" \
    "deb $security $suite-security main" &&
    cp -L /etc/resolv.conf "$1/etc/resolv.conf"
}
bind_root() {
  local dir
  for dir in proc sys dev; do
    mount --rbind "/$dir" "$1/$dir" && mount --make-rslave "$1/$dir" || return 1
  done
}
# in_root ROOT COMMAND: a login-like shell in the root, with a clean environment.
in_root() {
  local root=$1
  shift
  chroot "$root" /usr/bin/env -i HOME=/root LANG=C.UTF-8 TERM=dumb \
    PATH=/usr/local/sbin:/usr/local/bin:/usr/sbin:/usr/bin:/sbin:/bin /bin/bash -c "$*"
}
clone_commit() {
  git -c safe.directory="$repo" -C "$repo" bundle create "$work/kirav.bundle" HEAD &&
    git clone -q "$work/kirav.bundle" "$1/root/kirav" &&
    git -C "$1/root/kirav" checkout -q --detach "$commit" &&
    rm -f "$work/kirav.bundle"
}

# The window check, run inside a root: starts a private Xvfb, runs the command, waits until a
# window with the title shows, closes it by File > Exit and waits for the program to end.
# Usage: window-check.sh SECONDS COMMAND...
write_window_check() {
  cat >"$1/usr/local/bin/window-check.sh" <<'EOF'
#!/bin/bash
# Helpers run through step and the exit trap.
# shellcheck disable=SC2317
set -uo pipefail
wait_seconds=$1 title=$2
shift 2
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; done
  sleep 1
  for pid in "${pids[@]}"; do kill -9 "$pid" 2>/dev/null; done
  rm -rf "$work"
}
step_pid=
trap cleanup EXIT
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
pids+=("$!")
for _ in $(seq 100); do grep -q '^[0-9]' "$work/display" && break; sleep 0.1; done
grep -q '^[0-9]' "$work/display" || { echo "Xvfb did not start"; cat "$work/xvfb.log"; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"
echo "X server on $DISPLAY; starting: $*"
"$@" &
program=$!
pids+=("$program")
end=$((SECONDS + wait_seconds))
window=
while ((SECONDS < end)); do
  window=$(xdotool search --onlyvisible --name "$title" 2>/dev/null | head -n 1)
  [[ -n "$window" ]] && break
  kill -0 "$program" 2>/dev/null || { wait "$program"; echo "ended (exit $?) before a window showed"; exit 1; }
  sleep 1
done
[[ -n "$window" ]] || { echo "no window titled '$title' within ${wait_seconds}s"; exit 1; }
echo "window shows: $(xdotool getwindowname "$window")"
sleep 1
for _ in 1 2 3; do
  xdotool mousemove --window "$window" 12 8 click 1
  sleep 1
  xdotool key Up Return
  for _ in $(seq 100); do kill -0 "$program" 2>/dev/null || break; sleep 0.1; done
  kill -0 "$program" 2>/dev/null || break
done
if kill -0 "$program" 2>/dev/null; then
  echo "the window did not close by File > Exit"
  exit 1
fi
wait "$program"
rc=$?
echo "closed by File > Exit; the program ended with exit $rc"
exit $rc
EOF
  chmod 755 "$1/usr/local/bin/window-check.sh"
}

version=$(sed -n 's/^project(kirav VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
root1="$work/root"
root2="$work/root-package"
deb=""

say "check-fresh: commit $commit, mirror $mirror, work folder $work"
run_first() {
  step "first root: mmdebstrap minimal Debian 12" mmdebstrap-1 make_root "$root1" || return
  step "clone the current commit" clone clone_commit "$root1" || return
  step "bind /proc, /sys and /dev" mount-1 bind_root "$root1" || return
  write_window_check "$root1"
  step "README test command: ./scripts/test.sh" test in_root "$root1" \
    "cd /root/kirav && ./scripts/test.sh"
  step "README run command: ./scripts/run.sh until the window shows" run in_root "$root1" \
    "cd /root/kirav && window-check.sh $window_wait '$title' ./scripts/run.sh" || return
  step "package: cpack -G DEB in build/release" package in_root "$root1" \
    "cd /root/kirav && ./scripts/deps.sh package && cd build/release && cpack -G DEB" || return
  deb=$(cd "$root1/root/kirav/build/release" && ls kirav_*_amd64.deb 2>/dev/null | head -n 1)
  [[ -n "$deb" ]] || { say "no kirav_*_amd64.deb in build/release"; failed=1; return 1; }
  cp "$root1/root/kirav/build/release/$deb" "$work/$deb"
}
run_second() {
  step "second root: mmdebstrap minimal Debian 12" mmdebstrap-2 make_root "$root2" || return
  cp "$work/$deb" "$root2/root/$deb"
  step "bind /proc, /sys and /dev" mount-2 bind_root "$root2" || return
  write_window_check "$root2"
  step "apt-get install ./$deb" install in_root "$root2" \
    "cd /root && apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y ./$deb" ||
    return
  step "kirav-decode --version" version in_root "$root2" \
    "out=\$(kirav-decode --version) && echo \"\$out\" && test \"\$out\" = 'kirav-decode $version'" ||
    return
  # Xvfb and xdotool only for the check, after the package proved its own dependencies.
  step "window of the installed program (user op)" window in_root "$root2" \
    "DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends xvfb xdotool >/dev/null &&
     useradd -m op && mkdir -p -m 1777 /tmp/.X11-unix && cd /home/op &&
     runuser -u op -- env HOME=/home/op window-check.sh 120 '$title' kirav" || return
  # /usr/bin is not the user's to write: the decode log goes to the user's data folder.
  step "decode log folder: ~op/.local/share/kirav" log-folder \
    test -d "$root2/home/op/.local/share/kirav"
}

run_first && run_second
say "$(printf '%-62s %14s' "total" "$(duration $(($(date +%s) - started)))")"
if ((failed == 0)); then
  say "check-fresh: PASS (commit $commit)"
  exit 0
fi
say "check-fresh: FAIL (commit $commit; logs in $logs)"
exit 1
