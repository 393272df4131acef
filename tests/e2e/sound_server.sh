# sound_server - the game's sound through a sound server of the kind a
# desktop runs: a PulseAudio server of the test's own (private runtime
# folder) with a null sink whose monitor is recorded. The title music sounds,
# a bomb laid in a round goes off 2.5 s later; when the server is killed in
# the middle of the next round the game plays on in silence and ESC still leads out
# with status 0.
. "$E2E_LIB"

start_sound_server
start_display
export SDL_AUDIODRIVER=pulseaudio
packs_in
start_game

note "title music through the server"
wait_for title 15 title_prompt
sleep 2.5
# a busy machine can starve the stream for a moment: the server then plays
# silence in its place
title_music_sounds 10
pactl list short clients >"$WORK/clients"
grep -q detonix "$WORK/clients" || fail "the game is no client of the server: $(cat "$WORK/clients")"

note "a round: fighter 0 lays a bomb with right Ctrl"
title_to_round
sleep 1.5
bomb_goes_off round_levels

# fighter 0 stood on its bomb: fighter 1 wins the round; on to the next
wait_for between 10 between_rounds
wait_for arena2 15 arena_up
sleep 1

note "the server killed mid-round: the game plays on in silence"
kill -9 "$SERVER"
sleep 1
kill -0 "$GAME_PID" 2>/dev/null || fail "the game ended with the server: $(tail -5 "$WORK/out")"
# fighter 0 walks right, lays a bomb where it stands and is caught by it
caught_by_own_bomb
leave_round
note "ok"
