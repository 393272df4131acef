# net_refused - a client the host turns away says why, on its screen and on
# standard error, and ends with status 1: a wrong join code, packs other than
# the host's, a host whose six joystick places are all taken. A client with
# no host at its address says so too. The host plays on through all of it.
. "$E2E_LIB"

start_host

# the text in the first line of the client's last words
first_line() { count "$1" "0,0,100" 0 205 "$BUFFER_W" 20; }
# says_why NAME: the client said why on standard error, and its screen (a
# screenshot NAME) says it in lines other than those it joined with
says_why() {
    grep -q "detonix: " "$WORK/$1.out" && on_client shot "$1" && client_says "$1" &&
        [ "$(first_line "$1")" != "$JOINING" ]
}

# refused NAME WHY: the client NAME showed why on its screen and ended
# with status 1, saying WHY (a client that finds no host waits 5 s for an
# answer first). It says it on standard error, then on the screen.
refused() {
    within 15 says_why "$1" || fail "$1: its screen never said why ($WHY, first line" \
        "$(first_line "$1"), joining $JOINING): $(cat "$WORK/$1.out")"
    wait_client 10
    [ "$CLIENT_STATUS" -eq 1 ] || fail "$1: status $CLIENT_STATUS, not 1"
    grep -q "$2" "$WORK/$1.out" || fail "$1: not told why: $(cat "$WORK/$1.out")"
    if grep -q K7Q2X9AB "$WORK/$1.out"; then fail "$1: the join code was printed"; fi
    note "$1: $(cat "$WORK/$1.out")"
}

note "no host at all on a port: the client says it is joining, then that no game answers"
# (a relay that loses everything: a port where nothing answers)
start_relay "$PORT" 0 0 100 30
start_client nobody --join "127.0.0.1:$RELAY_PORT" --code K7Q2X9AB
on_client wait_for joining 5 client_says
grep -q "detonix: " "$WORK/nobody.out" && fail "an answer from nobody: $(cat "$WORK/nobody.out")"
JOINING=$(first_line joining)
refused nobody "No game answers"

note "a wrong join code"
start_client wrong --join "127.0.0.1:$PORT" --code K7Q2Y9AB
refused wrong "join code is wrong"

note "packs that load but are not the host's (written another way)"
CLIENT_PACKS="$TEST_PACKS/objects/pack1.dat" start_client packs --join "127.0.0.1:$PORT" --code K7Q2X9AB
refused packs "packs differ"

note "six quiet peers hold every joystick place: the host is full"
(cd "$GAME_DIR" && exec "$NET_NOISE" "$PORT" K7Q2X9AB --hold 6 15) >"$WORK/hold.out" 2>&1 &
HELPER_PIDS="$HELPER_PIDS $!"
within 5 grep -q "holding 6 seats" "$WORK/hold.out" ||
    fail "the peers took no seats: $(cat "$WORK/hold.out")"
start_client full --join "127.0.0.1:$PORT" --code K7Q2X9AB
refused full "no joystick place is free"

note "the host played on"
kill -0 "$GAME_PID" 2>/dev/null || fail "the host ended: $(tail -5 "$WORK/out")"
press Return 120
wait_for select 5 side_selection_open
note "ok"
