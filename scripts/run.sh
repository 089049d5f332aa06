#!/usr/bin/env bash
# Installs what is missing, builds Quillaby and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/deps.sh

BUILD_DIR="${BUILD_DIR:-build}"
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLABY_BENCH=OFF >/dev/null
cmake --build "$BUILD_DIR" -j "$(nproc)"

APP="$BUILD_DIR/src/app/quillaby"
if [ ! -x "$APP" ]; then
  echo "Quillaby: built; the window is not part of this build yet." >&2
  exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillaby: no display found (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session." >&2
  exit 1
fi
exec "$APP" "$@"
