# sticks_unplugged - two joysticks only, and one pulled out in a round. The
# joystick slots without a stick stay without a side and the game plays on
# with the two. A stick pulled out mid-round (its reads fail from then on, as
# a real one's do; the library does not look for sticks again) is frozen as
# it was last seen: its fighter, pushed right at that moment, walks on right
# as far as the floor goes and no longer hears the stick. The other stick
# still plays, and ESC leads out with status 0.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
plug_sticks 2
packs_in
start_game env LD_PRELOAD="$STICKS"
palette

note "side selection: the keyboard and the two sticks take sides"
wait_for title 15 title_prompt
press Return 120
wait_for select 5 side_selection_open
take_side 0 press Left 60
take_side 2 stick_push 0 right 60
take_side 3 stick_push 1 right 60
sleep 0.5
shot sides
for slot in 1 4 5 6 7; do
    slot_free sides $slot || fail "slot $slot moved without a control: $WHY"
done
press Return 120
wait_for score 5 score_screen
press Return 200
wait_for arena 10 arena_up
sleep 1

# Three fighters on the first three start cells: slot 0 on (1, 1), slot 2
# (stick 0) on (19, 13), slot 3 (stick 1) on (1, 13).
left_part() { skin_x "$1" 0 385 300 "$FIGHTER_H"; }
right_part() { skin_x "$1" 450 385 180 "$FIGHTER_H"; }
cell_column() { awk -v x="$1" 'BEGIN { printf "%d", x * 630 / 1024 / 30 }'; }
shot round_start
from=$(left_part round_start)
[ "$from" -ge 0 ] || fail "no fighter of stick 1 on (1, 13)"
# how far the floor goes right of (1, 13): the cell where a walk stops
reach=1
while [ $reach -lt 19 ] &&
    between 300 100000 count round_start "$FLOOR" $((30 * reach + 30)) 390 30 30; do
    reach=$((reach + 1))
done

note "stick 1 pushed right and pulled out: its fighter walks on to cell $reach"
stick_event 1 axis 0 32767
sleep 0.1
unplug_stick 1
stick_event 1 axis 0 0
sleep $(awk -v n="$reach" 'BEGIN { print 0.5 + n * 0.3 }')
shot unplugged
stopped=$(cell_column "$(left_part unplugged)")
note "the fighter of the pulled-out stick stands on column $stopped"
[ "$stopped" -eq "$reach" ] || fail "it stopped on column $stopped, not $reach, where the floor ends"
# the stick, written to, is no longer heard
stick_push 1 left 300
sleep 0.6
shot not_heard
[ "$(cell_column "$(left_part not_heard)")" -eq "$reach" ] || fail "the pulled-out stick still steers"

note "stick 0 plays on: a step, a bomb, caught by its flame"
from=$(right_part unplugged)
stick_push 0 left 120
sleep 0.4
shot walked
to=$(right_part walked)
[ $((from - to)) -ge 35 ] || fail "stick 0's fighter went from column $from to $to, not a cell left"
stick_button 0 3 120
caught() { between 0 0 count "$1" "$SKIN" 450 385 180 "$FIGHTER_H"; }
wait_for caught 8 caught

leave_round
note "ok"
