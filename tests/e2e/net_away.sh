# net_away - the host decides who plays. A client in the first joystick
# place holds its fourth button (right Ctrl) as the host's side selection
# ends: the winning-score screen waits for that button to be let go, and
# the host's ENTER does nothing meanwhile. K, then 3, on the host's
# keyboard sends that player away: the host notes it, the seat is let go at
# once (the screen goes on), the client says so and ends with status 1, and
# the same address cannot join again while the host's game runs.
. "$E2E_LIB"

start_host
start_client client --join "127.0.0.1:$PORT" --code K7Q2X9AB
on_client wait_for client_title 15 title_prompt
grep -q "^Place 3 joined: 127.0.0.1:" "$WORK/out" || fail "no join noted: $(cat "$WORK/out")"
press Return 120
wait_for select 5 side_selection_open
take_side 0 press Left 60
take_side 1 press d 60

note "the client holds its fourth button: the side selection ends, and the next screen waits"
on_client xdotool keydown Control_R
sleep 2
press Return 200
sleep 1.5
shot held
score_screen held && fail "the winning score showed while the button was held"

note "K, then 3: the client in place 3 is sent away"
press k 100
press 3 100
wait_for score 5 score_screen
grep -q "^Place 3 left: 127.0.0.1:[0-9]* (sent away)" "$WORK/out" ||
    fail "the host did not note it: $(cat "$WORK/out")"
wait_client 5
on_client xdotool keyup Control_R
[ "$CLIENT_STATUS" -eq 1 ] || fail "the client's status $CLIENT_STATUS, not 1"
grep -q "sent this game away" "$WORK/client.out" || fail "the client was not told: $(cat "$WORK/client.out")"

note "the same address does not get in again while the host's game runs"
start_client again --join "127.0.0.1:$PORT" --code K7Q2X9AB
wait_client 12
[ "$CLIENT_STATUS" -eq 1 ] || fail "the second try's status $CLIENT_STATUS"
grep -q "No game answers" "$WORK/again.out" || fail "the second try: $(cat "$WORK/again.out")"
grep -q "^Place 3 joined" "$WORK/out" && [ "$(grep -c "^Place 3 joined" "$WORK/out")" -eq 1 ] ||
    fail "it joined again: $(cat "$WORK/out")"

note "the host plays on"
press Return 200
wait_for arena 10 arena_up
leave_round
note "ok"
