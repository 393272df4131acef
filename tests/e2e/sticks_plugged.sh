# sticks_plugged - sticks plugged in while the game runs. The game starts
# with stick 1 alone: stick 0 missing hides no later stick, and stick 1
# takes the first seat (place 3). Stick 3 is plugged in at the title and
# steers place 4 in the side selection; stick 0, plugged in during the side
# selection itself, takes the lowest seat still free (place 5) and steers it
# at once. Every other place stays without a side; the three sticks and the
# keyboard play a round, and ESC leads out with status 0.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
plug_sticks 0 # the sticks' folder, with no stick yet
plug_stick 1
packs_in
start_game env LD_PRELOAD="$STICKS"
palette

wait_for title 15 title_prompt
note "stick 3 plugged in at the title"
plug_stick 3
sleep 1.2 # the game looks for sticks twice a second
press Return 120
wait_for select 5 side_selection_open

note "side selection: stick 1 steers place 3, stick 3 place 4"
take_side 0 press Left 60
take_side 2 stick_push 1 right 60
slot_free slot2 3 || fail "place 4 moved with stick 1: $WHY"
take_side 3 stick_push 3 right 60

note "stick 0 plugged in now: place 5, the lowest seat free"
plug_stick 0
sleep 1.2
take_side 4 stick_push 0 right 60
sleep 0.5
shot sides
for slot in 0 2 3 4; do
    slot_sided sides $slot || fail "place $((slot + 1)) lost its side: $WHY"
done
for slot in 1 5 6 7; do
    slot_free sides $slot || fail "place $((slot + 1)) moved without a control: $WHY"
done

note "a round: the fighter of stick 0 (place 5, on (19, 1)) walks a cell left"
sides_to_round
sleep 1
shot round_start
# the fourth fighter starts on (19, 1); a cell left of it is always floor
at_19_1() { skin_x "$1" 480 25 150 "$FIGHTER_H"; }
from=$(at_19_1 round_start)
[ "$from" -ge 0 ] || fail "no fighter on (19, 1)"
stick_push 0 left 120
sleep 0.5
shot walked
to=$(at_19_1 walked)
[ $((from - to)) -ge 35 ] || fail "stick 0's fighter went from column $from to $to, not a cell left"

leave_round
note "ok"
