#!/usr/bin/env bash
# Installs the build into a temporary prefix and checks what a desktop and a shell find there.
# Usage: check_install.sh BUILD_DIR DESKTOP_FILE_VALIDATE VERSION
set -uo pipefail
build=$1 validate=$2 version=$3

prefix=$(mktemp -d /tmp/kirav-install.XXXXXX)
trap 'rm -rf "$prefix"' EXIT
failed=0
fail() { echo "install: FAIL: $*" >&2; failed=1; }

cmake --install "$build" --prefix "$prefix" >"$prefix.log" 2>&1 ||
  { cat "$prefix.log" >&2; rm -f "$prefix.log"; echo "install: FAIL: cmake --install" >&2; exit 1; }
rm -f "$prefix.log"

for program in kirav kirav-decode nconvert; do
  [[ -f "$prefix/bin/$program" && -x "$prefix/bin/$program" ]] || fail "bin/$program"
done
# Nothing but the three programs goes into bin (no test or build tool).
extra=$(find "$prefix/bin" -mindepth 1 -not -name kirav -not -name kirav-decode -not -name nconvert)
[[ -z "$extra" ]] || fail "more in bin: $extra"

out=$("$prefix/bin/kirav-decode" --version) || fail "the installed kirav-decode runs"
[[ "$out" == "kirav-decode $version" ]] || fail "kirav-decode --version says '$out'"

desktop="$prefix/share/applications/kirav.desktop"
if [[ -f "$desktop" ]]; then
  report=$("$validate" "$desktop" 2>&1) || fail "desktop-file-validate: $report"
  [[ -z "$report" ]] || fail "desktop-file-validate reports: $report"
  grep -qx 'Exec=kirav' "$desktop" || fail "the desktop entry starts kirav"
  grep -qx 'Icon=kirav' "$desktop" || fail "the desktop entry names the icon kirav"
else
  fail "share/applications/kirav.desktop"
fi

# Every size a PNG of that size: the signature, then width and height in the IHDR chunk.
for size in 16 22 24 32 48 64 128 256; do
  png="$prefix/share/icons/hicolor/${size}x${size}/apps/kirav.png"
  if [[ ! -f "$png" ]]; then
    fail "icon ${size}x$size"
    continue
  fi
  read -r -a head <<<"$(od -An -tu1 -N24 "$png" | tr '\n' ' ')"
  width=$(((head[16] << 24) | (head[17] << 16) | (head[18] << 8) | head[19]))
  height=$(((head[20] << 24) | (head[21] << 16) | (head[22] << 8) | head[23]))
  [[ "${head[*]:0:8}" == "137 80 78 71 13 10 26 10" && $width == "$size" && $height == "$size" ]] ||
    fail "icon ${size}x$size is a PNG of ${width}x$height"
done

man="$prefix/share/man/man1/kirav-decode.1"
if [[ -f "$man" ]]; then
  head -n 1 "$man" | grep -q "^\.TH KIRAV-DECODE 1 .*\"kirav $version\"" || fail "man page header"
  ! grep -q '@[A-Z_]*@' "$man" || fail "man page has unfilled fields"
else
  fail "share/man/man1/kirav-decode.1"
fi

((failed == 0)) && echo "install: ok: programs, desktop entry, icons and man page in $prefix"
exit $failed
