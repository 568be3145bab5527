#!/usr/bin/env bash
# Installs the Debian packages the project needs, only those that are missing. Every package
# a build, test or tool below uses is named here: nothing is left to "Recommends" or to what a
# machine happens to have installed.
# Usage: scripts/deps.sh build|run|bench|package|test
#   build, run  the window program, kirav-decode and nconvert
#   bench       and the benchmarks (scripts/perf-record.sh)
#   package     and what `cpack -G DEB` needs (dpkg-shlibdeps, file)
#   test        and everything the test command uses (test suites, end-to-end run, fuzzers)
set -euo pipefail

# Qt Charts' CMake package needs Qt OpenGL's, which qt6-base-dev only recommends.
build_pkgs=(g++ cmake make pkg-config libgl-dev qt6-base-dev qt6-charts-dev libqt6opengl6-dev
            qt6-multimedia-dev libpulse-dev libsndfile1-dev libfftw3-dev fonts-dejavu-core fonts-liberation)
bench_pkgs=(libbenchmark-dev)
package_pkgs=(dpkg-dev file)
# The suites (GoogleTest), the install check (desktop-file-validate), the end-to-end run in a
# private X server (Xvfb, xdotool, xclip, xwd, ImageMagick, sox, and python3 for a window's
# close box) and the fuzzers (Clang with its libFuzzer and sanitizer runtimes, following the
# default Clang), the listening run's private sound server (pulseaudio, with paplay and pactl
# from pulseaudio-utils), and the audio corpus's keyers (ebook2cw, unixcw's cw, morse's
# morseALSA) and multimon-ng.
test_pkgs=(libgtest-dev libgmock-dev "${bench_pkgs[@]}" desktop-file-utils python3
           xvfb xauth xdotool xclip x11-apps imagemagick clang libclang-rt-dev
           ebook2cw sox libsox-fmt-all multimon-ng pulseaudio pulseaudio-utils cw morse)

case "${1:-build}" in
  build|run) wanted=("${build_pkgs[@]}") ;;
  bench) wanted=("${build_pkgs[@]}" "${bench_pkgs[@]}") ;;
  package) wanted=("${build_pkgs[@]}" "${package_pkgs[@]}") ;;
  test) wanted=("${build_pkgs[@]}" "${test_pkgs[@]}") ;;
  *) echo "usage: $0 build|run|bench|package|test" >&2; exit 2 ;;
esac

missing=()
for pkg in "${wanted[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$pkg")
done
[[ ${#missing[@]} -eq 0 ]] && exit 0

echo "Installing: ${missing[*]}"
sudo=()
if [[ $(id -u) -ne 0 ]]; then
  command -v sudo >/dev/null || { echo "Need root or sudo to install: ${missing[*]}" >&2; exit 1; }
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
