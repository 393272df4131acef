# sticks_unplugged - two joysticks, and stick 0 pulled out in a round. The
# joystick places without a stick stay without a side and the game plays on
# with the two. Stick 0, pushed along a run of floor and pulled out while its
# fighter takes the first step, lets go at once: the fighter stops on the
# next cell instead of walking on to the run's end, and the pulled-out stick
# is no longer heard. Stick 1, its number and seat unaffected, still plays.
# Plugged in again, stick 0 takes its seat back and steers its fighter; ESC
# leads out with status 0.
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

# Three fighters on the first three start cells: slot 0 on (1, 1), slot 2
# (stick 0) on (19, 13), slot 3 (stick 1) on (1, 13).
floor_at() { between 300 100000 count "$1" "$FLOOR" $((30 * $2)) $((30 * $3)) 30 30; }
cell_column() { awk -v x="$1" 'BEGIN { printf "%d", x * 630 / 1024 / 30 }'; }
cell_row() { awk -v y="$1" 'BEGIN { printf "%d", y * 450 / 768 / 30 }'; }
# where stick 0's fighter stands: its column in row 13 (left of (19, 13)),
# or its row in column 19 (above it)
stick0_at() {
    case $2 in
    left) cell_column "$(skin_x "$1" 90 385 540 "$FIGHTER_H")" ;;
    up) cell_row "$(skin_y "$1" 560 30 70 400)" ;;
    esac
}

# The arena is random: the round is played again until stick 0's fighter has
# a run of at least three cells of floor to its left or above it, so that
# walking on and stopping at once end on different cells.
run=0
for try in 1 2 3 4 5 6 7 8 9 10; do
    [ $try -eq 1 ] || {
        note "no long run of floor from (19, 13): the match again"
        press Escape 200
        wait_for title_again 10 title_prompt
        press Return 120
        wait_for select 5 side_selection_open
        shot sides_again
        for slot in 0 2 3; do
            slot_sided sides_again $slot || fail "slot $slot's side was not offered again: $WHY"
        done
    }
    sides_to_round
    sleep 1
    shot round_start
    left=0
    while [ $left -lt 16 ] && floor_at round_start $((18 - left)) 13; do left=$((left + 1)); done
    up=0
    while [ $up -lt 12 ] && floor_at round_start 19 $((12 - up)); do up=$((up + 1)); done
    if [ $left -ge $up ]; then way=left run=$left; else way=up run=$up; fi
    [ $run -ge 3 ] && break
done
[ $run -ge 3 ] || fail "no run of three cells of floor from (19, 13) in ten rounds"
from=$(stick0_at round_start $way)
[ "$from" -eq 19 ] || [ "$from" -eq 13 ] || fail "stick 0's fighter is not on (19, 13): $from"

note "stick 0 pushed $way along $run cells of floor and pulled out: its fighter stops"
stick_push 0 "$way" 100 &
pushing=$!
sleep 0.05
unplug_stick 0
wait $pushing
sleep $(awk -v n="$run" 'BEGIN { print 0.5 + n * 0.3 }')
shot unplugged
stopped=$(stick0_at unplugged $way)
note "it stands on $stopped, $((from - stopped)) cells $way of its start; the run ends $run cells $way"
[ $((from - stopped)) -ge 1 ] && [ $((from - stopped)) -le 2 ] ||
    fail "the fighter of the pulled-out stick went $((from - stopped)) cells, not one (or two)"
# the stick, written to, is no longer heard
stick_event 0 axis 0 -32767
stick_event 0 axis 1 -32767
sleep 0.6
shot not_heard
[ "$(stick0_at not_heard $way)" -eq "$stopped" ] || fail "the pulled-out stick still steers"
stick_event 0 axis 0 0
stick_event 0 axis 1 0

note "stick 1 plays on: a step right, a bomb, caught by its flame"
from1=$(skin_x not_heard 0 385 90 "$FIGHTER_H")
stick_push 1 right 120
sleep 0.4
shot walked
to1=$(skin_x walked 0 385 90 "$FIGHTER_H")
[ $((to1 - from1)) -ge 35 ] || fail "stick 1's fighter went from column $from1 to $to1, not a cell right"
stick_button 1 3 120
caught() { between 0 0 count "$1" "$SKIN" 0 385 90 "$FIGHTER_H"; }
wait_for caught 8 caught

note "stick 0 plugged in again: its seat back, its fighter walks back"
plug_stick 0
sleep 1.2
back=left
[ $way = left ] && back=right
[ $way = up ] && back=down
stick_push 0 $back 120
sleep 0.6
shot back
[ "$(stick0_at back $way)" -eq $((stopped + 1)) ] ||
    fail "stick 0, plugged in again, did not walk its fighter a cell $back: $(stick0_at back $way)"

leave_round
note "ok"
