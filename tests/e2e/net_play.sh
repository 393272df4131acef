# net_play - a network game: a host and a client, two games on two displays
# of this machine, over 127.0.0.1 only. The host prints where and how to
# join and shows it on its title; the client's player passes the title with
# right Ctrl, takes a side with the arrow keys beside the host's keyboard
# player, and plays a round: walks, lays a bomb and is caught by it, so the
# host's player wins. Both screens show the same frames, but for the
# client's own lines over the title and the side selection: its keys and its
# place under the host's banner, and "you" beside its own row. ESC on the
# client leaves the game (status 0); the host plays on.
. "$E2E_LIB"

start_host

note "the host says where to join"
grep -q "join code K7Q2-X9AB" "$WORK/out" || fail "no join code on standard output: $(cat "$WORK/out")"
grep -q -- "--join .*:$PORT --code K7Q2-X9AB" "$WORK/out" || fail "no address: $(cat "$WORK/out")"
# the banner in the title's top left corner: its text colour there
between 200 5000 count title "0,0,100" 0 0 170 36 || fail "no banner on the title: $WHY"

note "a client joins at the title and shows it"
start_client client --join "127.0.0.1:$PORT" --code K7Q2X9AB
on_client wait_for client_title 15 title_prompt
grep -q "joystick place 3" "$WORK/client.out" || fail "the client took no seat: $(cat "$WORK/client.out")"
note "the host's title on the client, with its own lines: its keys and its place, under the banner, on its screen alone"
client_lines_on_title 400 5000 150 2000

note "the client's right Ctrl (its fourth button) passes the title"
on_client press Control_R 150
wait_for select 5 side_selection_open
on_client wait_for client_select 5 side_selection_open

note "sides: the client's arrows move place 3, the host's arrows place 1"
take_side 2 on_client press Right 60
take_side 0 press Left 60
slot_free slot0 1 || fail "place 2 moved: $WHY"
on_client shot client_sides
slot_sided client_sides 2 && slot_sided client_sides 0 || fail "the client shows other sides: $WHY"

note "the client's place under the banner, and \"you\" beside its row (place 3's) alone"
# (the bubble and the walking row above the rows change by themselves: left out)
# shellcheck disable=SC2086,SC2046
same_on_both sides 0 20 630 70 $(you_box 2)
# shellcheck disable=SC2086
blue client_sides 150 2000 $PLACE_LINE || fail "no place on the client's side selection: $WHY"
for slot in 0 1 2 3 4 5 6 7; do
    if [ $slot -eq 2 ]; then min=50 max=1000; else min=0 max=0; fi
    # shellcheck disable=SC2046
    blue client_sides $min $max $(you_box $slot) || fail "\"you\" in row $slot: $WHY"
    # shellcheck disable=SC2046
    blue host_sides 0 0 $(you_box $slot) || fail "\"you\" on the host's screen: $WHY"
done
# shellcheck disable=SC2086
blue host_sides 0 0 $PLACE_LINE || fail "the client's place on the host's screen: $WHY"

note "the winning score and the round card, the same on both"
press Return 120
wait_for score 5 score_screen
same_on_both score
note "the winning score stands still for 3 s: the host sends no new frame, and the client stays"
# (over four times the 0.7 s of silence after which a client takes its host
# for gone: only the host's keep-alive holds it)
sleep 3
kill -0 "$CLIENT_PID" 2>/dev/null || fail "the client left a still screen: $(cat "$WORK/client.out")"
same_on_both still_score
press Return 200
card() { between 50 100 share "$1" "$BACKGROUND" && between 300 100000 count "$1" "0,0,100"; }
wait_for card 3 card
same_on_both card

note "the round: the client's fighter (bottom right) walks left"
wait_for arena 10 arena_up
on_client wait_for client_arena 5 arena_up
on_client shot client_start
start_x=$(client_fighter_x client_start)
[ "$start_x" -gt 0 ] || fail "the client's fighter is not on the client's screen"
on_client press Left 150
on_client wait_for client_walked 3 walked_left "$start_x" 300 385 330 "$FIGHTER_H"
wait_for host_walked 3 walked_left "$start_x" 300 385 330 "$FIGHTER_H"

note "it lays a bomb where it stands and is caught: the host's player wins"
on_client press Control_R 150
on_client wait_for client_caught 8 client_fighter_gone
wait_for won 10 between_rounds
on_client wait_for client_won 5 between_rounds

note "ESC on the client: it leaves, status 0; the host plays on"
wait_for arena2 15 arena_up
on_client press Escape 200
wait_client 5
[ "$CLIENT_STATUS" -eq 0 ] || fail "the client ended with status $CLIENT_STATUS"
sleep 2
kill -0 "$GAME_PID" 2>/dev/null || fail "the host ended with its client: $(tail -5 "$WORK/out")"
leave_round
note "ok"
