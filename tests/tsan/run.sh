#!/bin/sh
# run.sh PROGRAM DATA_DIR SECONDS - runs the scene program on an X server of
# its own (Allegro's timer thread needs the X system driver).
set -eu
work=$(mktemp -d /tmp/detonix-tsan-XXXXXX)
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$work/display" 2>/dev/null &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || { echo "FAIL: Xvfb did not start" >&2; exit 1; }
DISPLAY=":$(cat "$work/display")"
export DISPLAY
# the two people play too: now and then a step and a bomb, through the X
# server as a keyboard would (the library's input thread sees them)
(
    sleep 2
    while :; do
        for k in Right Control_R Down t a Left Control_R w; do
            xdotool keydown "$k" 2>/dev/null || exit 0
            sleep 0.15
            xdotool keyup "$k" 2>/dev/null || exit 0
            sleep 0.4
        done
    done
) &
keys=$!
trap 'kill $keys $xvfb 2>/dev/null || true; rm -rf "$work"' EXIT
"$1" "$2" "$3"
