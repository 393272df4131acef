# sound_latency - how soon an effect sounds after its cause, through a sound
# server of the kind a desktop runs: from a bomb key (the bomb-laid effect
# plays at once) to the effect's onset in the server's recording, beside the
# way there itself measured the same way in the same recording: a click
# sent to another client of the server (pacat, its stream open) 0.5 s
# before the key. The game's music is silence here (a sound pack of the
# tests'), so each onset stands alone. Each round both fighters lay a bomb
# where they stand (and so end it without a winner). Prints the figures;
# fails only when the game's own part is far beyond what a control tick and
# a mixer buffer or two take.
. "$E2E_LIB"

start_sound_server
start_display
export SDL_AUDIODRIVER=pulseaudio
packs_in
cp "$TEST_PACKS/quietmusic/sfx.dat" "$GAME_DIR/"
start_game
# another client, its stream open, playing what is written to it
mkfifo "$WORK/clicks"
tail -c +45 "$TEST_PACKS/click.wav" >"$WORK/click.raw"
pacat --playback --latency-msec=10 --format=s16le --rate=44100 --channels=2 <"$WORK/clicks" &
HELPER_PIDS="$HELPER_PIDS $!"
exec 9>"$WORK/clicks"

# sounds FROM: "start length" in ms (from byte FROM of the recording) of each
# sound recorded in the next 2 s: each run of milliseconds with a sample
# of an eighth of full scale, 20 ms of quieter ones ending it
sounds() {
    levels "$1" $(($1 + RATE * 2)) 1 | awk '
        BEGIN { quiet = 20 }
        $3 > 4096 { if (quiet >= 20) { if (on != "") print on, last - on + 1; on = $1 * 1000 }
                    last = $1 * 1000; quiet = 0; next }
        { quiet++ }
        END { if (on != "") print on, last - on + 1 }'
}
now_ns() { date +%s%N; }

# heard KEY: another client's click, then 0.5 s later the bomb KEY; appends
# to $WORK/heard how much later the effect followed the key than the click
# followed its sending (the game's own part of the way to the ear), then
# each of the two, in ms after the recording's end when the click was sent
heard() {
    local bomb=$1 from clicked pressed click effect key
    from=$(captured)
    clicked=$(now_ns)
    cat "$WORK/click.raw" >&9
    sleep 0.5
    pressed=$(now_ns)
    press "$bomb" 120
    # a busy machine records late: until 2 s are recorded from then on
    within 10 recorded_past $((from + RATE * 2)) || true
    sounds "$from" >"$WORK/sounds"
    # the click is the first sound, the effect the first one from 0.25 s
    # later on (a busy server may split either)
    click=$(awk '{ print $1; exit }' "$WORK/sounds")
    effect=$(awk -v c="$click" '$1 >= c + 250 { print $1; exit }' "$WORK/sounds")
    [ -n "$click" ] && [ -n "$effect" ] ||
        fail "not the click and the effect after $bomb, but sounds at: $(tr '\n' ' ' <"$WORK/sounds")"
    key=$((effect - (pressed - clicked) / 1000000))
    echo "$((key - click)) $key $click" >>"$WORK/heard"
}

: >"$WORK/heard"
to_round
for round in 1 2 3; do
    sleep 1
    heard Control_R
    heard t
    tail -2 "$WORK/heard" | while read -r own key click; do
        note "round $round: key to effect $key ms, click sent to click $click ms: the game's part $own ms"
    done
    [ "$round" -eq 3 ] && break
    wait_for "between$round" 15 between_rounds
    wait_for "arena$round" 15 arena_up
done

median() { awk -v c="$1" '{ print $c }' "$WORK/heard" | sort -n |
    awk '{ v[NR] = $1 } END { print NR % 2 ? v[(NR + 1) / 2] : int((v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
own=$(median 1)
note "medians: key to effect $(median 2) ms, click sent to click $(median 3) ms; the game's own part $own ms"
# a control tick (30 ms) and two mixer buffers of 1024 frames (46 ms), with
# room for a busy machine
[ "$own" -le 150 ] || fail "the effect sounds $own ms later than another client's click"
leave_round
note "ok"
