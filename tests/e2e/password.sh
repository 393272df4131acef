# password - the pack password never shows: not in what the game prints, not
# in its message window, not in anything it writes anywhere (every write the
# process and its children make is traced), on the good path, on the
# file-error paths and without a display; nor in what its command line
# prints (the usage of --help, a refused option).
. "$E2E_LIB"

SECRET="$PACK_PASSWORD"
unset PACK_PASSWORD
[ ${#SECRET} -ge 8 ] || fail "the build's password is not known to the test"

# every write of the game's process tree logged, as a wrapper of start_game
TRACE="$WORK/writes"
set -- strace -f -qq -s 65536 -e trace=write,writev,pwrite64,sendto,sendmsg -o "$TRACE.log"

# clean WHAT FILE...: none of the files holds the password.
clean() {
    local what=$1
    shift
    if grep -a -l -F "$SECRET" "$@"; then
        fail "$what: the password shows in the files above"
    fi
    note "$what: the password shows nowhere"
}

start_display
export SDL_AUDIODRIVER=dummy

note "the good path: title, ESC"
packs_in
start_game "$@"
wait_for title 20 title_prompt
press Escape 200
wait_game 20
[ "$STATUS" -eq 0 ] || fail "status $STATUS on the good path"
[ -s "$TRACE.log" ] || fail "nothing traced"
clean "good path" "$WORK/out" "$TRACE".*
rm -f "$TRACE".*

note "a damaged pack: the file-error message"
packs_in
head -c 1000 "$DATA_DIR/pack3.dat" >"$GAME_DIR/pack3.dat"
start_game "$@"
answer_message "File Error"
wait_game 15
[ "$STATUS" -eq 1 ] || fail "status $STATUS after a damaged pack"
# the trace sees what the game says: the message, repeated on stderr
grep -a -q "File Error" "$TRACE.log" || fail "the trace missed the game's own message"
clean "damaged pack" "$WORK/out" "$WORK/msg" "$TRACE".*
rm -f "$TRACE".*

note "another password set: the file-error message"
packs_in
export DETONIX_PACK_PASSWORD=another7pass9xy
start_game "$@"
answer_message "File Error"
wait_game 15
[ "$STATUS" -eq 1 ] || fail "status $STATUS with another password"
clean "another password" "$WORK/out" "$WORK/msg" "$TRACE".*
if grep -a -l -F "another7pass9xy" "$WORK/out" "$WORK/msg" "$TRACE".*; then
    fail "the password setting shows in the game's output, message or writes"
fi
unset DETONIX_PACK_PASSWORD
rm -f "$TRACE".*

note "no display: the graphics message"
packs_in
( cd "$GAME_DIR" && env -u DISPLAY "$@" "$DETONIX" ) >"$WORK/out" 2>&1 && st=0 || st=$?
[ "$st" -eq 255 ] || fail "status $st without a display"
clean "no display" "$WORK/out" "$TRACE".*
rm -f "$TRACE".*

note "the command line: --help, and --version that it refuses"
for arg in --help:0 --version:2; do
    expected=${arg#*:} arg=${arg%:*}
    ( cd "$GAME_DIR" && exec "$@" "$DETONIX" "$arg" ) >"$WORK/out" 2>&1 && st=0 || st=$?
    [ "$st" -eq "$expected" ] || fail "status $st with $arg, not $expected"
    grep -q '^Usage: detonix' "$WORK/out" || fail "no usage with $arg: $(head -c 500 "$WORK/out")"
    clean "$arg" "$WORK/out" "$TRACE".*
    rm -f "$TRACE".*
done
note "ok"
