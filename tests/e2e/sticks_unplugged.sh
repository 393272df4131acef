# sticks_unplugged - two joysticks, and one pulled out in a round. The
# joystick places without a stick stay without a side and the game plays on
# with the two. A stick pushed along a run of floor and pulled out while its
# fighter takes the first step lets go at once: the fighter stops on the next
# cell instead of walking on to the run's end, and the pulled-out stick is no
# longer heard. The other stick, its seat unaffected, still plays. Plugged in
# again, the pulled-out stick takes its seat back and steers its fighter; ESC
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
# (stick 0) on (19, 13), slot 3 (stick 1) on (1, 13). A stick's walk is one
# of four: stick 0 left along row 13 or up column 19, stick 1 right along
# row 13 or up column 1; the cell it stands on is measured along the walk.
START_X="19 1" # the start column of stick 0's fighter, of stick 1's
floor_at() { between 300 100000 count "$1" "$FLOOR" $((30 * $2)) $((30 * $3)) 30 30; }
cell_column() { awk -v x="$1" 'BEGIN { printf "%d", x * 630 / 1024 / 30 }'; }
cell_row() { awk -v y="$1" 'BEGIN { printf "%d", y * 450 / 768 / 30 }'; }
# at NAME STICK WAY: the column (left, right) or row (up) of the stick's
# fighter, seen where no other fighter can stand
at() {
    case $2-$3 in
    0-left) cell_column "$(skin_x "$1" 90 385 540 "$FIGHTER_H")" ;;
    1-right) cell_column "$(skin_x "$1" 0 385 540 "$FIGHTER_H")" ;;
    0-up) cell_row "$(skin_y "$1" 560 90 70 340)" ;;
    1-up) cell_row "$(skin_y "$1" 0 90 80 340)" ;;
    esac
}
# run NAME STICK WAY: the cells of floor, up to 10, ahead of the fighter's
# start cell
run() {
    local x y dx=0 dy=0 n=0
    x=$(echo $START_X | cut -d' ' -f$(($2 + 1))) y=13
    case $3 in left) dx=-1 ;; right) dx=1 ;; up) dy=-1 ;; esac
    while [ $n -lt 10 ] && floor_at "$1" $((x + dx * (n + 1))) $((y + dy * (n + 1))); do
        n=$((n + 1))
    done
    echo $n
}

# The arena is random: the round is played again until a fighter has a run
# of at least three cells of floor ahead of it, so that walking on and
# stopping at once end on different cells.
best=0
for try in 1 2 3 4 5 6; do
    [ $try -eq 1 ] || {
        note "no run of three cells of floor: the match again"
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
    for walk in 0-left 0-up 1-right 1-up; do
        n=$(run round_start "${walk%-*}" "${walk#*-}")
        [ "$n" -gt $best ] && best=$n gone=${walk%-*} way=${walk#*-}
    done
    [ $best -ge 3 ] && break
done
[ $best -ge 3 ] || fail "no run of three cells of floor in six rounds"
stays=$((1 - gone))
case $way in left | up) sign=-1 ;; *) sign=1 ;; esac
from=$(at round_start $gone $way)

note "stick $gone pushed $way along $best cells of floor and pulled out: its fighter stops"
# held: once the game has read the push, a few control ticks (30 ms each)
# for the first step to start, far less than a cell's walk, then out
read_before=$(stick_read $gone)
case $way in left | right) axis=0 ;; up) axis=1 ;; esac
stick_event $gone axis $axis $((sign * 32767))
within 3 stick_read_past $gone "$read_before" || fail "the game did not read stick $gone's push"
sleep 0.1
unplug_stick $gone
stick_event $gone axis $axis 0
sleep $(awk -v n="$best" 'BEGIN { print 0.5 + n * 0.3 }')
shot unplugged
stopped=$(at unplugged $gone $way)
moved=$(((stopped - from) * sign))
note "it stands on $stopped, $moved cell(s) $way of $from; the run ends $best cells $way"
[ $moved -ge 1 ] && [ $moved -le 2 ] ||
    fail "the fighter of the pulled-out stick went $moved cells, not one (or two)"
# the stick, written to, is no longer heard
stick_event $gone axis 0 $((sign * 32767))
stick_event $gone axis 1 -32767
sleep 0.6
shot not_heard
[ "$(at not_heard $gone $way)" -eq "$stopped" ] || fail "the pulled-out stick still steers"
stick_event $gone axis 0 0
stick_event $gone axis 1 0

note "stick $stays plays on: a step, a bomb, caught by its flame"
# its first step is always onto floor: stick 0's left, stick 1's right; it
# is seen in the three cells next to its start
if [ $stays -eq 0 ]; then box="510 385 120" step=left; else box="0 385 120" step=right; fi
# shellcheck disable=SC2086
stays_x() { skin_x "$1" $box "$FIGHTER_H"; }
before=$(stays_x not_heard)
stick_push $stays $step 120
sleep 0.4
shot walked
after=$(stays_x walked)
[ "$before" -ge 0 ] && [ "$after" -ge 0 ] && [ $((after - before)) -ne 0 ] &&
    [ $(((after - before) * (after - before))) -ge 1225 ] ||
    fail "stick $stays's fighter went from column $before to $after, not a cell $step"
stick_button $stays 3 120
# shellcheck disable=SC2086
caught() { between 0 0 count "$1" "$SKIN" $box "$FIGHTER_H"; }
wait_for caught 8 caught

note "stick $gone plugged in again: its seat back, its fighter walks back"
plug_stick $gone
sleep 1.2
case $way in left) back=right ;; right) back=left ;; up) back=down ;; esac
stick_push $gone $back 120
sleep 0.6
shot back
[ "$(at back $gone $way)" -eq $((stopped - sign)) ] ||
    fail "stick $gone, plugged in again, did not walk its fighter a cell $back: $(at back $gone $way)"

leave_round
note "ok"
