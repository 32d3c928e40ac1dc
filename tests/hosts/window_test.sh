#!/usr/bin/env bash
# A real window under Xvfb: start the game, click Play now with real X events, and check that the
# frame the game captures at exit shows a board (the dump of the same moment holds the game view).
# Usage: window_test.sh GLYPHMAZE_BINARY RESOURCE_DIR
set -euo pipefail
bin=$1
res=$2
if ! command -v xvfb-run >/dev/null || ! command -v xdotool >/dev/null; then
  echo "window test: xvfb-run or xdotool missing"
  exit 77
fi
# The X11, D-Bus and driver libraries keep allocations until exit; leak checks of our own code run in
# the headless tests, so a sanitizer build checks everything here but leaks.
export ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
work=$(mktemp -d)
trap '[ -n "${KEEP_WINDOW_TEST:-}" ] || rm -rf "$work"' EXIT

# 360 x 640 window; Play now sits at design (200, 800) of 720 x 1280, i.e. pixel (100, 240).
xvfb-run -a -s "-screen 0 480x800x24" bash -c '
  set -euo pipefail
  "$0" --size 360x640 --resources "$1" --data-dir "$2/data" --frames 360 \
       --shot "$2/shot.png" --dump "$2/tree.json" > "$2/game.log" 2>&1 &
  game=$!
  wid=$(timeout 20 xdotool search --sync --name "^Glyphmaze$" | head -n 1)
  # Click Play now for three seconds: the first clicks may land on the loading screen.
  for i in $(seq 1 12); do
    xdotool mousemove --window "$wid" 100 240 click 1 || true
    sleep 0.25
  done
  wait "$game"
' "$bin" "$res" "$work"

test -s "$work/shot.png"
grep -q '"tag": 1110' "$work/tree.json" || { echo "window test: no game view in the dump"; cat "$work/game.log"; exit 1; }
python3 - "$work/shot.png" <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], "rb").read()
assert data[:8] == b"\x89PNG\r\n\x1a\n", "not a PNG"
w, h = struct.unpack(">II", data[16:24])
assert (w, h) == (360, 640), f"frame is {w}x{h}"
print(f"window test: board captured at {w}x{h}")
PY
