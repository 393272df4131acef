# sound - what the mixer really plays, captured by SDL's disk driver, which
# writes the mix as raw samples (44100 Hz, 16-bit, stereo) as it plays it:
# the title music sounds all through the title menu, and a bomb laid in a
# round goes off with a loud burst 2.5 s after the key press.
. "$E2E_LIB"

RATE=176400 # bytes a second: 44100 frames of two 16-bit samples
CAPTURE="$WORK/mix.raw"

now_ms() { echo $(( $(date +%s%N) / 1000000 )); }
captured() { wc -c <"$CAPTURE" | tr -d ' '; }

# levels FROM TO: "seconds rms peak" lines of 20 ms windows between two
# byte offsets of the capture (kept with the screenshots, to look at).
levels() { "$AUDIO_LEVEL" "$CAPTURE" "$1" "$2" 20; }

start_display
export SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$CAPTURE"
packs_in
start_game

note "title music: every 20 ms of the last two seconds of the menu sound"
wait_for title 15 title_prompt
sleep 2.5
end=$(captured)
levels $(( end - 2 * RATE )) "$end" >"$WORK/title_levels"
awk '{ n++; sum += $2; if (min == "" || $2 < min) min = $2 }
     END { printf "-- title music: %d windows, mean rms %d, quietest window %d\n", n, sum / n, min }' \
    "$WORK/title_levels"
awk 'END { exit !(NR >= 95) }' "$WORK/title_levels" || fail "less than two seconds captured"
# sustained: no silent window, and loud on the whole (of 32768)
awk '{ sum += $2; if ($2 < 100) quiet++ } END { exit !(quiet == 0 && sum / NR > 1000) }' \
    "$WORK/title_levels" || fail "the title music is not playing: $(head -5 "$WORK/title_levels")"

note "a round: fighter 0 lays a bomb with right Ctrl"
# the rest of the way from the title into the arena
press Return 120
wait_for select 5 side_selection_open
press Right 120
press d 120
wait_for sides 5 sides_taken
press Return 120
wait_for score 5 score_screen
press Return 200
wait_for arena 10 arena_up
sleep 1.5
pressed_at=$(now_ms)
pressed=$(captured)
press Control_R 200
sleep 5.5
ended_at=$(now_ms)
ended=$(captured)

# the capture's own pace against the wall clock over the same stretch
pace=$(awk -v b=$(( ended - pressed )) -v ms=$(( ended_at - pressed_at )) \
    'BEGIN { printf "%.0f", b * 1000 / ms }')
note "capture at byte $pressed when the key went down; it grew $pace bytes/s (real time: $RATE)"
awk -v p="$pace" -v r="$RATE" 'BEGIN { exit !(p > 0.85 * r && p < 1.05 * r) }' ||
    fail "the capture does not run in real time: $pace bytes/s"

levels $(( pressed - RATE * 3 / 2 )) $(( pressed + RATE * 5 )) >"$SHOTS/round_levels.txt"
# times relative to the key press; the round music alone before it
awk -v pace="$pace" -v r="$RATE" '
    { t = ($1 - 1.5) * r / pace; rms[NR] = $2; at[NR] = t }
    t < 0 { music += $2; m++ }
    t >= 0 && t < 0.3 && $2 > click { click = $2 }
    END {
        music /= m
        for (i = 1; i <= NR; i++)
            if (at[i] > 1.5 && rms[i] > 2.5 * music && rms[i] > 2000) {
                onset = at[i]
                break
            }
        loudest = 0
        for (i = 1; i <= NR; i++)
            if (at[i] >= onset && at[i] < onset + 0.5 && rms[i] > loudest)
                loudest = rms[i]
        printf "music %d click %d onset %.3f burst %d\n", music, click, onset, loudest
    }' "$SHOTS/round_levels.txt" >"$WORK/burst"
read -r _ music _ click _ onset _ burst <"$WORK/burst"
note "round music alone: rms $music; within 0.3 s of the key: rms up to $click;" \
    "burst from ${onset} s after the key at rms up to $burst"
awk -v o="$onset" 'BEGIN { exit !(o >= 2.3 && o <= 3.0) }' ||
    fail "no loud burst 2.3..3.0 s after the bomb was laid (onset $onset s; see round_levels.txt)"
note "ok"
