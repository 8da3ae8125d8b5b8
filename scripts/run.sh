#!/usr/bin/env bash
# Sets up, builds and starts the application. It needs a display; without one it runs under xvfb-run.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build build -j "$(nproc)" --target varazi export_tables
if [ -n "${DISPLAY:-}" ]; then
  exec ./build/app/wx/varazi "$@"
else
  echo "No display: starting under xvfb-run (the window is not visible)." >&2
  exec xvfb-run -a -s "-screen 0 1600x1000x24" ./build/app/wx/varazi "$@"
fi
