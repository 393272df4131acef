# startup - the real binary: its first screen under X, ESC, and the failures.
. "$E2E_LIB"

note "no display at all: the graphics message and status 255"
packs_in
( cd "$GAME_DIR" && env -u DISPLAY SDL_AUDIODRIVER=dummy "$DETONIX" ) >"$WORK/out" 2>&1 && st=0 || st=$?
[ "$st" -eq 255 ] || fail "status $st without a display"
grep -q "Gfx error!" "$WORK/out" || fail "no graphics message: $(cat "$WORK/out")"

note "--help: the usage and status 0, without a display; a wrong option: the usage on standard error, status 2"
( env -u DISPLAY "$DETONIX" --help ) >"$WORK/help" 2>"$WORK/help_err" && st=0 || st=$?
[ "$st" -eq 0 ] || fail "status $st after --help: $(cat "$WORK/help_err")"
[ ! -s "$WORK/help_err" ] || fail "--help wrote to standard error: $(cat "$WORK/help_err")"
grep -q '^Usage: detonix' "$WORK/help" || fail "no usage: $(cat "$WORK/help")"
( env -u DISPLAY "$DETONIX" --fullscreen ) >"$WORK/wrong" 2>"$WORK/wrong_err" && st=0 || st=$?
[ "$st" -eq 2 ] || fail "status $st after an unknown option"
[ ! -s "$WORK/wrong" ] || fail "an unknown option wrote to standard output: $(cat "$WORK/wrong")"
grep -q "unknown option '--fullscreen'" "$WORK/wrong_err" && grep -q '^Usage: detonix' "$WORK/wrong_err" ||
    fail "an unknown option is not told with the usage: $(cat "$WORK/wrong_err")"
# every option of the usage is in the manual page and the README
options=$(awk '$1 ~ /^--/ { print $1 }' "$WORK/help")
[ -n "$options" ] || fail "the usage lists no option"
for o in $options; do
    sed 's/\\-/-/g' "$TOP/packaging/detonix.6.in" | grep -q -- "^\.B $o" ||
        fail "the manual page does not describe $o"
    grep -q -- "\`$o[\` ]" "$TOP/README.md" || fail "the README does not describe $o"
done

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
