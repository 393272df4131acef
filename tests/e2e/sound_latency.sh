# sound_latency - how soon an effect sounds after its cause, through a sound
# server of the kind a desktop runs: from a bomb key (the bomb-laid effect
# plays at once) to the effect's onset in the server's recording, beside the
# way there itself in the same recording: a click played by another client
# of the server (paplay) started 0.5 s before the key. The game's music is
# silence here (a sound pack of the tests'), so each onset stands alone. Each round both fighters lay a bomb where they stand (and so
# end it without a winner). Prints the figures; fails only when the game's
# own part is far beyond what a control tick and a mixer buffer or two take.
. "$E2E_LIB"

start_sound_server
start_display
export SDL_AUDIODRIVER=pulseaudio
packs_in
cp "$TEST_PACKS/quietmusic/sfx.dat" "$GAME_DIR/"
start_game

# sounds FROM: "start length" in ms (from byte FROM of the recording) of each
# sound recorded in the next second: each run of milliseconds with a sample
# of an eighth of full scale, 20 ms of quieter ones ending it
sounds() {
    levels "$1" $(($1 + RATE)) 1 | awk '
        $3 > 4096 { if (quiet >= 20) { if (on != "") print on, last - on + 1; on = $1 * 1000 }
                    last = $1 * 1000; quiet = 0; next }
        { quiet++ }
        END { if (on != "") print on, last - on + 1 }'
}
now_ns() { date +%s%N; }

# heard KEY: another client's click, then 0.5 s later the bomb KEY; appends
# to $WORK/heard how much later the game's effect followed the click than
# the key the click's start: the game's own part of the way to the ear
heard() {
    local bomb=$1 from clicked pressed click effect
    from=$(captured)
    clicked=$(now_ns)
    paplay --latency-msec=10 "$TEST_PACKS/click.wav" &
    sleep 0.5
    pressed=$(now_ns)
    press "$bomb" 120
    sleep 0.6
    wait $!
    sounds "$from" >"$WORK/sounds"
    # the click is the first sound, the effect the first one from 0.25 s
    # later on (a busy server may split either)
    click=$(awk '{ print $1; exit }' "$WORK/sounds")
    effect=$(awk -v c="$click" '$1 >= c + 250 { print $1; exit }' "$WORK/sounds")
    [ -n "$click" ] && [ -n "$effect" ] ||
        fail "not the click and the effect after $bomb, but sounds at: $(tr '\n' ' ' <"$WORK/sounds")"
    echo $((effect - click - (pressed - clicked) / 1000000)) >>"$WORK/heard"
}

: >"$WORK/heard"
to_round
for round in 1 2 3; do
    sleep 1
    heard Control_R
    heard t
    note "round $round: the game's effect after its key, later than the click after its start by" \
        "$(tail -2 "$WORK/heard" | tr '\n' ' ')ms"
    [ "$round" -eq 3 ] && break
    wait_for "between$round" 15 between_rounds
    wait_for "arena$round" 15 arena_up
done

own=$(sort -n "$WORK/heard" | awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }')
note "the game's own part: median $own ms ($(sort -n "$WORK/heard" | tr '\n' ' ')ms)"
# a control tick (30 ms) and two mixer buffers of 1024 frames (46 ms), with
# room for a busy machine
[ "$own" -le 150 ] || fail "the effect sounds $own ms later than another client's click"
leave_round
note "ok"
