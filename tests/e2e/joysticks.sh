# joysticks - six joysticks beside both keyboard layouts, read by the
# game's joystick driver from sticks the test feeds (sticks.cpp):
# stick 0's fourth button passes the title; each stick moves its own slot's
# marker in the side selection; stick 0 confirms it, sets the winning score
# and the item with its axes, and confirms that; in the round every joystick
# fighter walks a cell with its stick, lays a bomb with its fourth button and
# is caught by the flame, while the keyboard fighters stand.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
plug_sticks 6
packs_in
start_game env LD_PRELOAD="$STICKS"
palette

arrow() { case $1 in left) press Left 60 ;; right) press Right 60 ;; esac; }
wasd() { case $1 in left) press a 60 ;; right) press d 60 ;; esac; }
joy() { stick_push "$STICK" "$1" 60; }

note "title: stick 0's fourth button leads on"
wait_for title 15 title_prompt
stick_button 0 3 150
wait_for select 5 side_selection_open

note "side selection: each slot's own control gives it a side"
take_side 0 arrow left
take_side 1 wasd left
for STICK in 0 1 2 3 4 5; do
    slot=$((STICK + 2))
    # the slots after it have not moved
    for later in $(seq $((slot + 1)) 7); do
        slot_free "slot$((slot - 1))" "$later" || fail "slot $later moved before its stick: $WHY"
    done
    if [ $STICK -lt 2 ]; then dir=left; else dir=right; fi
    take_side "$slot" joy $dir
done
for slot in 0 1 2 3 4 5 6; do
    slot_sided slot7 "$slot" || fail "slot $slot lost its side: $WHY"
done

note "stick 0's fourth button confirms; the winning score is set with stick 0"
stick_button 0 3 150
wait_for score 5 score_screen
sleep 0.5
shot score_before
# right: the winning score counts up; the score's text changes
stick_push 0 right 250
sleep 0.5
shot score_up
box=$(screen_box 300 140 40 "$TEXT_H")
changed=$(compare -metric AE -crop "$box" "$SHOTS/score_before.png" "$SHOTS/score_up.png" null: 2>&1 || true)
[ "${changed%% *}" -gt 0 ] || fail "stick 0 pushed right did not change the winning score"
# up: the other item, "Position", is selected (orange), then down: back
position_selected() {
    between 300 5000 count "$1" "250,150,0" 275 220 110 18 &&
        between 0 0 count "$1" "250,150,0" 250 120 130 18
}
stick_push 0 up 250
wait_for score_position 3 position_selected
stick_push 0 down 250
wait_for score_back 3 score_screen

note "stick 0's fourth button confirms: the round with eight people"
stick_button 0 3 200
wait_for arena 10 arena_up
sleep 1

# The joystick fighters' start cells (slots 2 .. 7) and the way each walks.
CELLS="1,13,right 19,1,left 9,7,right 9,1,right 9,13,right 19,7,left"
# strip NAME X Y: the mean screen column of the fighter in the strip of three
# cells around cell (X, Y)
strip() { skin_x "$1" $((30 * $2 - 30)) $((30 * $3 - 5)) 90 "$FIGHTER_H"; }
shot round_start
STICK=0
for cell in $CELLS; do
    x=${cell%%,*} rest=${cell#*,}
    y=${rest%%,*} dir=${rest#*,}
    from=$(strip round_start "$x" "$y")
    [ "$from" -ge 0 ] || fail "no fighter of stick $STICK on cell ($x, $y)"
    stick_push $STICK "$dir" 120
    sleep 0.4
    shot "walked$STICK"
    to=$(strip "walked$STICK" "$x" "$y")
    moved=$((to - from))
    [ "$dir" = left ] && moved=$((-moved))
    [ "$moved" -ge 35 ] || fail "stick $STICK: its fighter went from column $from to $to, not a cell $dir"
    stick_button $STICK 3 120
    STICK=$((STICK + 1))
done
# every joystick fighter stood on its own bomb: all six caught, the two
# keyboard fighters stand
all_caught() {
    for cell in $CELLS; do
        x=${cell%%,*} rest=${cell#*,}
        y=${rest%%,*}
        left=$((30 * x - 65))
        [ $left -ge 0 ] || left=0
        between 0 0 count "$1" "$SKIN" $left $((30 * y - 5)) 160 "$FIGHTER_H" || return 1
    done
    between 20 100000 count "$1" "$SKIN" 25 25 "$FIGHTER_W" "$FIGHTER_H" &&
        between 20 100000 count "$1" "$SKIN" 565 385 "$FIGHTER_W" "$FIGHTER_H"
}
wait_for caught 10 all_caught

leave_round
note "ok"
