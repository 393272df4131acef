# net_screens - a host and a client on 1920 x 1080 screens: on both the
# game's picture fills the 4 : 3 frame in the middle, the client's showing
# the host's title, side selection and round, with its own lines over the
# first two where they stand on a 1024 x 768 screen (net_play): its keys and
# place under the host's banner, and "you" beside its own row.
. "$E2E_LIB"

FRAME=1440x1080+240+0
start_host 1920x1080x24 "$FRAME"

note "a client joins at the title: the host's frame, and its own lines over it"
start_client client --join "127.0.0.1:$PORT" --code K7Q2X9AB
on_client find_game_area "$FRAME"
on_client wait_for client_title 15 title_prompt
client_lines_on_title 700 9000 250 4000

note "the side selection: its place, and \"you\" beside place 3's row"
on_client press Control_R 150
wait_for select 5 side_selection_open
on_client wait_for client_select 5 side_selection_open
take_side 2 on_client press Right 60
take_side 0 press Left 60
# shellcheck disable=SC2046
same_on_both sides 0 20 630 70 $(you_box 2)
# shellcheck disable=SC2046,SC2086
{ blue client_sides 250 4000 $PLACE_LINE && blue client_sides 90 2000 $(you_box 2) &&
    blue client_sides 0 0 $(you_box 3); } || fail "the client's side selection: $WHY"
# shellcheck disable=SC2046
blue host_sides 0 0 $(you_box 2) || fail "\"you\" on the host's screen: $WHY"
# the whole of the client's screen: black beside the frame, its lines within
area=$GAME_AREA
GAME_AREA=""
on_client shot client_sides_screen
GAME_AREA=$area
[ "$(histogram client_sides_screen | awk '$2 == "(0,0,0)" { n += $1 } END { print n + 0 }')" \
    -ge $((1920 * 1080 - 1440 * 1080)) ] || fail "the client's screen is not black beside the frame"

note "the round: the host's frame alone"
press Return 120
wait_for score 5 score_screen
press Return 200
wait_for arena 10 arena_up
on_client wait_for client_arena 5 arena_up
same_on_both round

on_client press Escape 200
wait_client 5
[ "$CLIENT_STATUS" -eq 0 ] || fail "the client ended with status $CLIENT_STATUS"
leave_round
note "ok"
