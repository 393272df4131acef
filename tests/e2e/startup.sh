# startup - the real binary: its first screen under X, ESC, and the failures.
. "$E2E_LIB"

BACKGROUND="168,188,30"

note "no display at all: the graphics message and status 255"
packs_in
( cd "$GAME_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy "$DETONIX" ) >"$WORK/out" 2>&1 && st=0 || st=$?
[ "$st" -eq 255 ] || fail "status $st without a display"
grep -q "Gfx error!" "$WORK/out" || fail "no graphics message: $(cat "$WORK/out")"

start_display
export SDL_AUDIODRIVER=dummy

note "first screen under X, then ESC ends it with status 0"
start_game
wait_for_colour startup 5 5 "$BACKGROUND" 10
[ "$(identify -format %w,%h "$SHOTS/startup.png")" = "1024,768" ] || fail "screen is not 1024 x 768"
press Escape 200
wait_game 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS after ESC"

note "a colour pack missing: the file-error message, status 1, later packs untouched"
packs_in
rm "$GAME_DIR/pack2.dat"
start_game strace -f -e trace=openat -o "$WORK/trace"
answer_message "File Error"
wait_game 10
[ "$STATUS" -eq 1 ] || fail "status $STATUS after a missing pack"
grep -q 'pack1.dat' "$WORK/trace" || fail "pack1.dat was not opened"
if grep -E 'pack[3-9]\.dat|sfx\.dat' "$WORK/trace"; then
    fail "packs after the missing one were opened"
fi
note "ok"
