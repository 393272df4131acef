# screens - the game on X screens larger than its 1024 x 768: it shows its
# picture whole in the middle of a black screen, leads from the title into a
# round where a fighter walks, lays a bomb and is caught by its flame; ESC
# leads back out with status 0, leaving the screen as it found it.
. "$E2E_LIB"

export SDL_AUDIODRIVER=dummy

# walked NAME: fighter 0 has left its start cell (1, 1) along the top row.
walked() {
    palette
    between 0 0 count "$1" "$SKIN" 25 25 "$FIGHTER_W" "$FIGHTER_H" &&
        between 20 100000 count "$1" "$SKIN" 25 25 300 "$FIGHTER_H"
}
# fighter 0 is gone from the top row: its own bomb went off under it
fighter_gone() { between 0 0 count "$1" "$SKIN" 0 25 300 "$FIGHTER_H"; }

for size in 1920x1080 1280x1024; do
    note "a ${size} screen"
    start_display "${size}x24"
    before=$("$DISPLAY_STATE")
    packs_in
    start_game
    find_game_area
    note "the game shows at $GAME_AREA"
    w=${size%x*} h=${size#*x}
    [ "$GAME_AREA" = "1024x768+$(((w - 1024) / 2))+$(((h - 768) / 2))" ] ||
        fail "the game is not in the middle of the screen: $GAME_AREA"
    to_round
    area=$GAME_AREA
    GAME_AREA="" shot "screen_$size"
    GAME_AREA=$area
    # nothing but black around the game's picture
    [ "$(histogram "screen_$size" | awk '$2 != "(0,0,0)" { n += $1 } END { print n + 0 }')" \
        -eq $((1024 * 768)) ] || fail "the screen around the game is not black"
    sleep 1
    press Right 150
    wait_for "walked_$size" 3 walked
    sleep 0.5
    # a bomb where it stands: the flame catches it there
    press Control_R 200
    wait_for "gone_$size" 8 fighter_gone
    press Escape 200
    wait_for "title_$size" 10 title_prompt
    press Escape 200
    wait_game 10
    [ "$STATUS" -eq 0 ] || fail "status $STATUS after ESC on a $size screen"
    after=$("$DISPLAY_STATE")
    [ "$after" = "$before" ] || fail "the display was '$before' and is '$after' after the game"
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    GAME_AREA=""
done
note "ok"
