#!/bin/bash
# The real program under a display: a second start is refused while the first runs, and Close asks and
# ends the process (exit code 255, the low byte of 0xFFFFFFFF). Arguments: varazi, x11_close_window.
set -u
VARAZI=$1
CLOSE_WINDOW=$2
if [ -z "${DISPLAY:-}" ]; then echo "no display: skipped"; exit 0; fi
export XDG_CONFIG_HOME=$(mktemp -d)
TITLE="Quorin MS Access Varazi v17.0"
fail() { echo "FAIL: $*"; kill $FIRST ${SECOND:-} 2>/dev/null; exit 1; }

# Waits until n windows carry the title; prints the ids.
wait_windows() {
  for _ in $(seq 1 100); do
    ids=$(xdotool search --onlyvisible --name "^$TITLE\$" 2>/dev/null)
    if [ "$(echo "$ids" | grep -c .)" -ge "$1" ]; then echo "$ids"; return 0; fi
    sleep 0.1
  done
  return 1
}
press_return_on() {
  xdotool windowfocus --sync "$1" 2>/dev/null || xdotool windowfocus "$1"
  sleep 0.3
  xdotool key --clearmodifiers Return
}

"$VARAZI" &
FIRST=$!
MAIN=$(wait_windows 1) || fail "the main window did not appear"
sleep 2.5  # the splash goes after 2000 ms

"$VARAZI" &
SECOND=$!
BOTH=$(wait_windows 2) || fail "the second start showed no message"
BOX=$(echo "$BOTH" | grep -vx "$MAIN" | tail -1)
kill -0 $FIRST || fail "the first instance ended"
press_return_on "$BOX"
for _ in $(seq 1 50); do kill -0 $SECOND 2>/dev/null || break; sleep 0.1; done
kill -0 $SECOND 2>/dev/null && fail "the second instance did not end"
wait $SECOND; CODE=$?
[ $CODE -eq 0 ] || fail "the refused start ended with $CODE"
kill -0 $FIRST || fail "the first instance ended with the second"

"$CLOSE_WINDOW" "$MAIN"
BOTH=$(wait_windows 2) || fail "Close asked nothing"
QUESTION=$(echo "$BOTH" | grep -vx "$MAIN" | tail -1)
press_return_on "$QUESTION"   # Yes is the default answer
for _ in $(seq 1 50); do kill -0 $FIRST 2>/dev/null || break; sleep 0.1; done
kill -0 $FIRST 2>/dev/null && fail "Close did not end the process"
wait $FIRST; CODE=$?
[ $CODE -eq 255 ] || fail "Close ended with $CODE"
rm -rf "$XDG_CONFIG_HOME"
echo "PASS"
