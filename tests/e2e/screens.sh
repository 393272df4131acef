# screens - the game on X screens larger than 1024 x 768: its window covers
# the screen at the screen's own size, and its picture fills the largest
# 4 : 3 frame in the middle, black around it; it leads from the title into a
# round where a fighter walks, lays a bomb and is caught by its flame; ESC
# leads back out with status 0, leaving the screen as it found it. With
# --window it plays in a window of 1024 x 768 instead.
. "$E2E_LIB"

export SDL_AUDIODRIVER=dummy

# each screen with the frame the picture fills: the screen's height on a
# wide one, its width on a narrow one
for screen in 1920x1080:1440x1080+240+0 1280x1024:1280x960+0+32; do
    size=${screen%:*} frame=${screen#*:}
    note "a ${size} screen: the picture in $frame"
    start_display "${size}x24"
    before=$("$DISPLAY_STATE")
    packs_in
    start_game
    find_game_area "$frame"
    to_round
    area=$GAME_AREA
    GAME_AREA="" shot "screen_$size"
    GAME_AREA=$area
    # nothing but black around the game's picture, and none in it
    [ "$(histogram "screen_$size" | awk '$2 != "(0,0,0)" { n += $1 } END { print n + 0 }')" \
        -eq $((FRAME_W * FRAME_H)) ] || fail "the screen around the game is not black"
    sleep 1
    caught_by_own_bomb "_$size"
    leave_round
    after=$("$DISPLAY_STATE")
    [ "$after" = "$before" ] || fail "the display was '$before' and is '$after' after the game"
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    GAME_AREA=""
done

note "--window on a 1920x1080 screen: a window of 1024 x 768, the picture filling it"
start_display 1920x1080x24
before=$("$DISPLAY_STATE")
packs_in
GAME_ARGS=--window start_game
window_of() { xwininfo -root -tree | grep -q " $1+0+0 "; }
within 10 window_of 1024x768 || fail "no window of 1024 x 768: $(xwininfo -root -tree)"
if window_of 1920x1080; then
    fail "a window covers the screen with --window"
fi
in_frame 1024x768+0+0
wait_for window_title 15 title_prompt
press Escape 200
wait_game 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS after ESC in a window"
[ "$("$DISPLAY_STATE")" = "$before" ] || fail "the window left the display '$("$DISPLAY_STATE")'"
note "ok"
