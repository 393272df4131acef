# sound - what the mixer really plays, captured by SDL's disk driver, which
# writes the mix as raw samples (44100 Hz, 16-bit, stereo) as it plays it:
# the title music sounds all through the title menu, and a bomb laid in a
# round goes off with a loud burst 2.5 s after the key press.
. "$E2E_LIB"

CAPTURE="$WORK/mix.raw"

start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$CAPTURE"
packs_in
start_game

note "title music: every 20 ms of the last two seconds of the menu sound"
wait_for title 15 title_prompt
sleep 2.5
title_music_sounds

note "a round: fighter 0 lays a bomb with right Ctrl"
# the rest of the way from the title into the arena
title_to_round
sleep 1.5
bomb_goes_off round_levels
note "ok"
