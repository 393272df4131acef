# environment - the real binary where the machine lacks things: no sound
# device (the game plays on in silence) and no joystick (under Xvfb there is
# none: the whole round is played on the keyboard, both layouts).
. "$E2E_LIB"

start_display
# a driver that cannot open: SDL finds no sound device
export SDL_AUDIODRIVER=no-such-driver
packs_in
start_game

note "no sound device: the title and a round come up all the same"
to_round
shot start
x0=$(skin_x start 0 0 200 100)
x1=$(skin_x start 430 350 200 100)
[ "$x0" -ge 0 ] && [ "$x1" -ge 0 ] || fail "no fighters at the start cells ($x0, $x1)"

note "no joystick: the arrow keys walk fighter 0 right, A walks fighter 1 left"
press Right 400
press a 400
sleep 0.5
shot walked
w0=$(skin_x walked 0 0 200 100)
w1=$(skin_x walked 430 350 200 100)
note "fighter 0 face at screen x $x0 -> $w0, fighter 1 at $x1 -> $w1"
# a cell is 30 buffer pixels, 49 screen pixels
[ "$w0" -ge $(( x0 + 40 )) ] || fail "fighter 0 did not walk right: $x0 -> $w0"
[ "$w1" -ge 0 ] && [ "$w1" -le $(( x1 - 40 )) ] || fail "fighter 1 did not walk left: $x1 -> $w1"

note "ESC abandons the round, ESC on the title ends with status 0"
press Escape 120
wait_for title_again 10 title_prompt
press Escape 200
wait_game 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS without a sound device"
if grep -i -E "error|sanitizer|segmentation" "$WORK/out"; then
    fail "the game complained: $(head -c 2000 "$WORK/out")"
fi
note "ok"
