#!/usr/bin/env bash
# Installs what is missing, builds a release build and opens the window.
set -euo pipefail
cd "$(dirname "$0")/.."

scripts/deps.sh run
cmake -S . -B build/release -DCMAKE_BUILD_TYPE=Release -DKIRAV_BUILD_TESTS=OFF \
  -DKIRAV_BUILD_BENCH=OFF >/dev/null
cmake --build build/release -j"$(nproc 2>/dev/null || echo 2)"

if [[ -z "${DISPLAY:-}" && -z "${WAYLAND_DISPLAY:-}" && -z "${QT_QPA_PLATFORM:-}" ]]; then
  echo "kirav: no display to open the window on; for text, use build/release/bin/kirav-decode FILE" >&2
  exit 1
fi
exec build/release/bin/kirav "$@"
