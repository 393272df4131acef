# depth - the game on desktops of 16 and 15 bits shows the colours it shows
# at 32 bits (an X server of depth 24 keeps 32 bits a pixel), within what
# the depth can hold: the title and the side selection pixel for pixel
# against a run at 32 bits rounded to the depth, and in a round the arena,
# the fighters, a bomb's fuse and its explosion in the colours of that run.
. "$E2E_LIB"
palette

# at DEPTH "r,g,b": the colour as a desktop of that depth shows it: each
# channel cut to the depth's bits, then read back as grab reads it
at() {
    echo "$2" | awk -F, -v d="$1" '
        function cut(c, bits) { if (bits >= 8) return c; v = int(c / 2 ^ (8 - bits));
            return int(v * 255 / (2 ^ bits - 1)) }
        BEGIN { r = g = b = 8 } d == 16 { r = b = 5; g = 6 } d == 15 { r = g = b = 5 }
        { printf "%d,%d,%d", cut($1, r), cut($2, g), cut($3, b) }'
}
# raw NAME OUT: the screenshot's bytes, red, green, blue, one a line
raw() {
    developed "$1"
    convert "$SHOTS/$1.png" -depth 8 "rgb:$WORK/raw.rgb" &&
        [ "$(wc -c <"$WORK/raw.rgb")" -eq $((1024 * 768 * 3)) ] ||
        fail "cannot read the pixels of $1"
    od -An -tu1 -v "$WORK/raw.rgb" | awk '{ for (i = 1; i <= NF; i++) print $i }' >"$2"
}
# differing NAME REF DEPTH FROM_ROW: pixels of screenshot NAME, from screen
# row FROM_ROW down, that are not what REF (taken at 32 bits) shows at DEPTH
differing() {
    raw "$1" "$WORK/got"
    raw "$2" "$WORK/ref"
    awk -v d="$3" '
        function cut(c, bits) { if (bits >= 8) return c; v = int(c / 2 ^ (8 - bits));
            return int(v * 255 / (2 ^ bits - 1)) }
        BEGIN { bits[0] = bits[1] = bits[2] = 8
            if (d == 16) { bits[0] = bits[2] = 5; bits[1] = 6 }
            if (d == 15) bits[0] = bits[1] = bits[2] = 5 }
        { print cut($1, bits[(NR - 1) % 3]) }' "$WORK/ref" |
        paste -d' ' "$WORK/got" - | awk -v from=$(( $4 * 1024 * 3 )) '
            NR > from && $1 != $2 { bad[int((NR - 1) / 3)] = 1 } END { print length(bad) }'
}
# fiery NAME X Y W H: pixels of the box in the flames' reds, oranges and yellows
fiery() { histogram "$1" "$2" "$3" "$4" "$5" | tr -d '()' | tr ',' ' ' |
    awk '$2 >= 200 && $3 >= 90 && $4 <= 140 { n += $1 } END { print n + 0 }'; }
# near A B PERCENT: A within PERCENT % of B
near() { awk -v a="$1" -v b="$2" -v p="$3" 'BEGIN { exit !(b > 0 && a >= b * (1 - p / 100) && a <= b * (1 + p / 100)) }'; }

# what each screen must show at the depth of the run (colours in $C_...)
title_shows() { between 2000 100000 count "$1" "$C_PROMPT" 210 275 210 28; }
sides_show() { between 2000 100000 count "$1" "$C_HINT" 70 420 500 20; }
score_shows() { between 300 5000 count "$1" "$C_SELECTED" 250 120 130 18; }
arena_shows() { between 40 100 share "$1" "$C_WALL" 0 0 630 30; }

# one run of the game on a desktop of the depth; pictures named after it
run_at() {
    local d=$1 tag=-at$2 n f
    C_PROMPT=$(at "$d" "$PROMPT") C_HINT=$(at "$d" 0,100,0)
    C_SELECTED=$(at "$d" 250,150,0) C_WALL=$(at "$d" "$WALL")
    start_display "1024x768x$d"
    packs_in
    # every run a first start, with nothing kept: the same screens to compare
    rm -rf "$XDG_CONFIG_HOME"
    start_game env SDL_AUDIODRIVER=dummy
    wait_for "depth_title$tag" 15 title_shows
    press Return 120
    wait_for "depth_select$tag" 5 sides_show
    press Right 120
    press d 120
    press Return 120
    wait_for "depth_score$tag" 5 score_shows
    press Return 200
    wait_for "depth_arena$tag" 10 arena_shows
    sleep 0.5
    shot "depth_before$tag"
    laid=$(( $(date +%s%N) / 1000000 ))
    press Control_R 150
    burst "depth_fuse$tag" 600
    fuse_snaps=$BURST
    # the fuse burns 2.5 s: the explosion's first frames come then
    sleep "$(awk -v ms=$(( laid + 2300 - $(date +%s%N) / 1000000 )) 'BEGIN { print (ms > 0 ? ms / 1000 : 0) }')"
    burst "depth_boom$tag" 1200
    # the fighter stands over its bomb: the fuse's sparks above show it
    SPARKS=0
    n=1
    while [ "$n" -le "$fuse_snaps" ]; do
        develop "depth_fuse$tag$n"
        f=$(( $(fiery "depth_fuse$tag$n" 40 15 45 25) - $(fiery "depth_before$tag" 40 15 45 25) ))
        [ "$f" -gt "$SPARKS" ] && SPARKS=$f
        n=$((n + 1))
    done
    FIERY=0
    n=1
    while [ "$n" -le "$BURST" ]; do
        develop "depth_boom$tag$n"
        f=$(( $(fiery "depth_boom$tag$n" 30 30 60 30) + $(fiery "depth_boom$tag$n" 30 60 30 30) ))
        [ "$f" -gt "$FIERY" ] && FIERY=$f
        n=$((n + 1))
    done
    SKIN_SEEN=$(count "depth_arena$tag" "$(at "$d" "$SKIN")")
    kill "$GAME_PID" 2>/dev/null || true
    wait "$GAME_PID" 2>/dev/null || true
    GAME_PID=""
    kill "$XVFB_PID"
    wait "$XVFB_PID" 2>/dev/null || true
    XVFB_PID=""
    note "depth $d: fuse sparks $SPARKS pixels at most, flames $FIERY fiery pixels at most, skin $SKIN_SEEN pixels"
}

run_at 24 32
ref_sparks=$SPARKS ref_fiery=$FIERY ref_skin=$SKIN_SEEN
[ "$ref_sparks" -gt 20 ] || fail "at 32 bits the fuse shows only $ref_sparks spark pixels"
[ "$ref_fiery" -gt 1000 ] || fail "at 32 bits the flames show only $ref_fiery fiery pixels"
[ "$ref_skin" -gt 50 ] || fail "at 32 bits the fighters' faces show only $ref_skin pixels"

for d in 16 15; do
    run_at "$d" "$d"
    # the title pixel for pixel; the side selection below its walking row
    bad=$(differing "depth_title-at$d" depth_title-at32 "$d" 0)
    [ "$bad" -eq 0 ] || fail "depth $d: $bad title pixels are not the 32-bit title's"
    bad=$(differing "depth_select-at$d" depth_select-at32 "$d" 158)
    [ "$bad" -eq 0 ] || fail "depth $d: $bad side-selection pixels are not the 32-bit screen's"
    near "$SKIN_SEEN" "$ref_skin" 10 || fail "depth $d: fighters' faces $SKIN_SEEN pixels, $ref_skin at 32 bits"
    near "$SPARKS" "$ref_sparks" 50 || fail "depth $d: the fuse $SPARKS spark pixels, $ref_sparks at 32 bits"
    near "$FIERY" "$ref_fiery" 35 || fail "depth $d: the flames $FIERY fiery pixels, $ref_fiery at 32 bits"
done
note "ok"
