# choices - the choices of a match are offered at the next start. The first
# start offers the defaults (nobody on a side, 3, "Regular") and says in one
# line that no choices are kept yet. Two people take sides, place 8 becomes a
# computer player, the winning score goes up and the start positions become
# "Random"; the match starts, ESC ends it and the game. The second start
# offers all of it again, and says nothing. A garbled file in its place gives
# the defaults again, one line on standard error, and a game that plays on.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
palette
KEPT="$XDG_CONFIG_HOME/detonix/choices"

# told NAME: the lines of the game's output about its choices file
told() { grep -c "detonix/choices" "$WORK/out" || true; }
# marker_at NAME SLOT X: a side's marker stands in the slot's row at buffer x
# X (a computer player's at NO_SIDE_X, the no-side column)
marker_at() {
    between 120 2000 count "$1" "$SIDE_MARKER" "$3" "$(row_y "$2")" "$MARKER_W" "$MARKER_H"
}
# same_box A B X Y W H: the two screenshots show the same in the buffer box
same_box() {
    local diff
    developed "$1"
    developed "$2"
    diff=$(compare -metric AE -crop "$(screen_box "$3" "$4" "$5" "$6")" \
        "$SHOTS/$1.png" "$SHOTS/$2.png" null: 2>&1 || true)
    WHY="$1 and $2 differ in $diff pixels at ($3, $4)"
    [ "${diff%% *}" -eq 0 ]
}
SCORE_BOX="300 140 40 $TEXT_H"
MODE_BOX="275 240 110 $TEXT_H"
all_free() {
    for slot in 0 1 2 3 4 5 6 7; do
        slot_free "$1" $slot || return 1
    done
}
# right_until_changed NAME X Y W H: Right pressed briefly, again and again,
# until the buffer box of the winning-score screen shows other than it did
# at first (score_default)
right_until_changed() {
    for _ in 1 2 3 4 5 6; do
        press Right 100
        sleep 0.4
        shot "$1"
        same_box score_default "$@" || return 0
    done
    fail "$1: Right changes nothing at ($2, $3)"
}
# start_to_sides LINES NAME: the game started, LINES lines about its choices
# said by the title, then the side selection, seen as NAME
start_to_sides() {
    start_game
    wait_for title 15 title_prompt
    [ "$(told)" -eq "$1" ] || fail "not $1 lines about the choices: $(cat "$WORK/out")"
    [ "$1" -eq 0 ] || note "it said: $(grep "detonix/choices" "$WORK/out")"
    press Return 120
    wait_for select 5 side_selection_open
    sleep 0.3
    shot "$2"
}
position_selected() { between 300 5000 count "$1" "250,150,0" 275 220 110 18; }

note "the first start: the defaults, and one line"
packs_in
start_to_sides 1 select_first
all_free select_first || fail "the first side selection is not empty: $WHY"

note "choosing: places 1 and 2 take sides, place 8 becomes a computer player"
take_side 0 press Left 60
take_side 1 press a 60
press F1 120
sleep 0.4
shot chosen_sides
marker_at chosen_sides 7 "$NO_SIDE_X" || fail "place 8 is no computer player: $WHY"
press Return 120
wait_for score 5 score_screen
sleep 0.4
shot score_default
note "the winning score up by one or more, the start positions Random"
# shellcheck disable=SC2086
right_until_changed score_up $SCORE_BOX
press Up 150
wait_for position 3 position_selected
# shellcheck disable=SC2086
right_until_changed chosen $MODE_BOX
press Return 200
wait_for arena 10 arena_up
[ -s "$KEPT" ] || fail "nothing kept in $KEPT"
leave_round

note "the second start: every choice offered again, and nothing said"
start_to_sides 0 select_again
# the rows of the eight places as they were chosen
same_box chosen_sides select_again 145 90 365 310 || fail "the sides were not offered again: $WHY"
slot_sided select_again 0 && slot_sided select_again 1 && marker_at select_again 7 "$NO_SIDE_X" ||
    fail "the sides were not offered again: $WHY"
for slot in 2 3 4 5 6; do
    slot_free select_again $slot || fail "place $((slot + 1)) came with a side: $WHY"
done
press Return 120
wait_for score_again 5 score_screen
sleep 0.4
shot score_again
# shellcheck disable=SC2086
same_box chosen score_again $SCORE_BOX && same_box chosen score_again $MODE_BOX ||
    fail "the winning score and start positions were not offered again: $WHY"
press Return 200
wait_for arena 10 arena_up
leave_round

note "a garbled file: the defaults, one line, and the game plays on"
head -c 3000 /dev/urandom >"$KEPT"
start_to_sides 1 select_garbled
all_free select_garbled || fail "the garbled file's side selection is not empty: $WHY"
take_side 0 press Right 60
take_side 1 press d 60
press Return 120
wait_for score_garbled 5 score_screen
sleep 0.4
shot score_garbled
# shellcheck disable=SC2086
same_box score_default score_garbled $SCORE_BOX && same_box score_default score_garbled $MODE_BOX ||
    fail "not the default winning score and start positions: $WHY"
press Return 200
wait_for arena 10 arena_up
leave_round
note "ok"
