# net_drop - the network game when one side goes. A client killed in the
# middle of a round while its player holds a direction: its seat is let go
# (its fighter stops and stands), and the host plays on. A host killed in
# the middle of a round, and one that ends as usual (ESC on the title):
# its client says so on its screen and ends within 2 s with status 0.
. "$E2E_LIB"

start_host

# joins_round NAME: a client joins, takes place 3 and the match starts
joins_round() {
    start_client "$1" --join "127.0.0.1:$PORT" --code K7Q2X9AB
    on_client wait_for "$1_title" 15 title_prompt
    client_to_round "$1"
}
fighter_at() { skin_x "$1" 0 385 630 "$FIGHTER_H"; }

# client_ends_alone NAME HOW: right after its host went, the client NAME
# says so on its screen and ends within 2 s, status 0
client_ends_alone() {
    local gone_at took
    gone_at=$(now_ms)
    # pictures of the client's screen while it lasts, looked at afterwards
    BURST=0
    while kill -0 "$CLIENT_PID" 2>/dev/null && [ $(( $(now_ms) - gone_at )) -lt 3000 ]; do
        BURST=$((BURST + 1))
        on_client snap "$1_gone$BURST" 2>/dev/null || BURST=$((BURST - 1))
        sleep 0.05
    done
    took=$(( $(now_ms) - gone_at ))
    wait_client 1
    on_client in_burst "$1_gone" 1 client_says
    [ "$CLIENT_STATUS" -eq 0 ] || fail "$1: status $CLIENT_STATUS, not 0"
    [ "$took" -le 2000 ] || fail "$1: the client took $took ms to end"
    grep -q "host has left" "$WORK/$1.out" || fail "$1: not told: $(cat "$WORK/$1.out")"
    note "the client ended $took ms after the host $2"
}

note "a client killed while its player holds left: its fighter stops"
joins_round first
shot start
start_x=$(fighter_at start)
on_client xdotool keydown Left
wait_for walking 5 walked_left "$start_x" 0 385 630 "$FIGHTER_H"
kill -9 "$CLIENT_PID"
on_client xdotool keyup Left
# the host lets the seat go once it has heard nothing for 1.5 s (and says
# so); the fighter, its step done, stands for good
within 10 grep -q "^Place 3 left" "$WORK/out" || fail "the host kept the seat: $(cat "$WORK/out")"
sleep 0.5
shot still
sleep 0.5
shot still2
sleep 1.5
shot later
x=$(fighter_at still)
[ "$x" -gt 0 ] && [ "$x" -lt "$start_x" ] || fail "the fighter is not left of its start: $x, from $start_x"
[ "$(fighter_at still2)" = "$x" ] && [ "$(fighter_at later)" = "$x" ] ||
    fail "the dropped client's fighter walks on: columns $x, $(fighter_at still2), $(fighter_at later)"
kill -0 "$GAME_PID" 2>/dev/null || fail "the host ended with its client"

note "a host killed mid-round: the client says so and ends within 2 s, status 0"
leave_round
packs_in
start_game
host_port
wait_for title 15 title_prompt
joins_round second
kill -9 "$GAME_PID"
GAME_PID=""
client_ends_alone second "was killed"

note "a host that ends as usual: its client says so too"
packs_in
start_game
host_port
wait_for title 15 title_prompt
start_client third --join "127.0.0.1:$PORT" --code K7Q2X9AB
on_client wait_for third_title 15 title_prompt
# the key held while the client's pictures are taken: its last words stand
# half a second, which a busy machine can spend on one press
press Escape 200 &
pressing=$!
client_ends_alone third "ended with ESC"
wait "$pressing"
wait_game 5
[ "$STATUS" -eq 0 ] || fail "the host's status $STATUS"
note "ok"
