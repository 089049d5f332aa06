#!/usr/bin/env bash
# Installs what is missing, builds the application and quillaby-cli, and
# starts the window. One short line per step; the full output of each step
# goes to a log file named on the first line.
set -euo pipefail
cd "$(dirname "$0")/.."

# Without a display there is nothing to start: say so before any work.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "Quillaby: no display (DISPLAY and WAYLAND_DISPLAY are unset); start it from a desktop session." >&2
  exit 1
fi

BUILD_DIR="${BUILD_DIR:-build}"
mkdir -p "$BUILD_DIR"
LOG="$BUILD_DIR/run.log"
: >"$LOG"
echo "Quillaby: the full log is $LOG"

# Runs one step with its output in the log; on failure shows the log's end.
step() {
  local what="$1"
  shift
  printf '%s… ' "$what"
  if "$@" >>"$LOG" 2>&1; then
    echo "done"
  else
    echo "failed. The end of $LOG:"
    tail -n 20 "$LOG" >&2
    exit 1
  fi
}

step "Checking the Debian packages it needs" bash scripts/deps.sh
step "Configuring" cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQUILLABY_BENCH=OFF
step "Building Quillaby and quillaby-cli (several minutes the first time)" \
  cmake --build "$BUILD_DIR" -j "$(nproc)" --target quillaby quillaby-cli

echo "Starting Quillaby"
exec "$BUILD_DIR/src/app/quillaby" "$@"
