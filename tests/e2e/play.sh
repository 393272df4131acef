# play - the README's ./play on this checkout: it sets up what is missing
# (nothing, here), starts the game from the folder of packs, full screen at
# 1024 x 768, and ESC on the title ends it with status 0.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
( cd "$TOP" && exec ./play ) >"$WORK/out" 2>&1 &
GAME_PID=$!
wait_for_colour play 5 5 "$BACKGROUND" 120
[ "$(identify -format %w,%h "$SHOTS/play.png")" = "1024,768" ] || fail "screen is not 1024 x 768"
press Escape 200
wait_game 20
[ "$STATUS" -eq 0 ] || fail "./play ended with status $STATUS: $(tail -5 "$WORK/out")"
note "ok"
