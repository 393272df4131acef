# front_end - the real binary through the whole loop: title menu, two people
# choosing sides, winning score, the first round, ESC back to the title, ESC.
# Every screen is looked at: its background, pictures and texts where they
# must be (boxes in buffer pixels, 630 x 450).
. "$E2E_LIB"

BACKGROUND="168,188,30"
LOGO_RED="213,52,43"      # the logo's blast, drawn at opacity 250
PROMPT_BLUE="47,84,167"   # "Press ENTER" plate
SIDE_MARKER="252,196,44"  # a slot with a side
NONE_MARKER="176,178,170" # a person without a side
HINT_GREEN="0,100,0"
TEXT_BLUE="0,0,100"
SELECTED="250,150,0"
OTHER="0,150,0"
PANEL="250,246,232"
WALL="122,130,156"        # the wall tile's face
FLOOR="96,152,72"
BRICK="198,96,60"
SKIN="250,204,164"        # every fighter's face

# --- what each screen must show; each sets WHY when it does not

# The front-end background fills most of the screen.
front_end_screen() { between 80 100 share "$1" "$BACKGROUND"; }

# The logo stands complete at its place (150, 60), none of it lower down.
logo_in_place() {
    between 8000 100000 count "$1" "$LOGO_RED" 150 60 330 120 &&
        between 0 0 count "$1" "$LOGO_RED" 0 180 630 270
}

# The logo still at its start (150, 150): above it only background (its top
# rows are clear, so this holds until it has slid some 10 pixels).
logo_not_moved() { between 100 100 share "$1" "$BACKGROUND" 150 60 330 90; }

# Title menu ready for ENTER: the prompt shows only once the logo has arrived.
title_ready() {
    front_end_screen "$1" && logo_in_place "$1" &&
        between 2000 100000 count "$1" "$PROMPT_BLUE" 210 275 210 28
}

# Side selection: the hint, and every slot's marker in its row (y = 90 + 40 i);
# slots named in $SIDED hold a side (a marker off the no-side column at 310),
# the others are people without one.
SIDED=""
side_selection() {
    front_end_screen "$1" &&
        between 2000 100000 count "$1" "$HINT_GREEN" 70 420 500 20 &&
        between 200 100000 count "$1" "$TEXT_BLUE" 180 7 250 40 || return 1
    for slot in 0 1 2 3 4 5 6 7; do
        y=$(( 90 + 40 * slot ))
        case " $SIDED " in
        *" $slot "*)
            between 120 1000 count "$1" "$SIDE_MARKER" 145 "$y" 360 20 &&
                between 0 0 count "$1" "$SIDE_MARKER" 310 "$y" 20 20 &&
                between 0 0 count "$1" "$NONE_MARKER" 145 "$y" 360 20 || return 1 ;;
        *)
            between 40 1000 count "$1" "$NONE_MARKER" 310 "$y" 20 20 &&
                between 0 0 count "$1" "$SIDE_MARKER" 145 "$y" 360 20 || return 1 ;;
        esac
    done
}

# Winning score: "Wining Score" selected (orange), "Position" not (green),
# the score and the mode in dark blue on their panels.
winning_score() {
    front_end_screen "$1" &&
        between 300 5000 count "$1" "$SELECTED" 250 120 130 18 &&
        between 0 0 count "$1" "$OTHER" 250 120 130 18 &&
        between 200 5000 count "$1" "$OTHER" 275 220 100 18 &&
        between 0 0 count "$1" "$SELECTED" 275 220 100 18 &&
        between 30 1000 count "$1" "$TEXT_BLUE" 295 140 30 18 &&
        between 200 5000 count "$1" "$TEXT_BLUE" 275 240 100 18
}

# After the confirmation: the whole screen in the background colour.
cleared() { between 100 100 share "$1" "$BACKGROUND"; }

# Round card: the panel with its text, and the two people who play (slots 0
# and 1 at x = 20 + 70 i, y = 360), nobody in slot 2's place.
round_card() {
    front_end_screen "$1" &&
        between 5000 100000 count "$1" "$PANEL" 250 187 140 44 &&
        between 200 5000 count "$1" "$TEXT_BLUE" 250 187 140 44 &&
        between 50 1000 count "$1" "$SKIN" 20 360 40 40 &&
        between 50 1000 count "$1" "$SKIN" 90 360 40 40 &&
        between 100 100 share "$1" "$BACKGROUND" 160 360 40 40
}

# The arena: no background anywhere, a wall on every border cell, the two
# fighters on the first two start cells (1, 1) and (19, 13).
arena() {
    between 0 0 count "$1" "$BACKGROUND" || return 1
    for strip in "0 0 630 30" "0 420 630 30" "0 0 30 450" "600 0 30 450"; do
        # shellcheck disable=SC2086
        between 40 100 share "$1" "$WALL" $strip &&
            between 0 0 count "$1" "$FLOOR" $strip &&
            between 0 0 count "$1" "$BRICK" $strip || return 1
    done
    between 20 100 share "$1" "$FLOOR" 30 30 570 390 &&
        between 50 1000 count "$1" "$SKIN" 20 20 50 50 &&
        between 50 1000 count "$1" "$SKIN" 560 380 50 50
}

not_front_end() { between 0 0 count "$1" "$BACKGROUND"; }

start_display
export SDL_AUDIODRIVER=dummy
packs_in
start_game

note "title: fades in; ENTER before the logo has arrived is ignored"
# ENTER right after each picture until one shows the menu with the logo not
# yet moving (it fades 1.25 s, then slides 0.7 s): that ENTER came early
for _ in $(seq 50); do
    snap title_fading
    press Return 120
    front_end_screen title_fading && break
done
front_end_screen title_fading || fail "no title menu: $WHY"
logo_not_moved title_fading || fail "the logo had moved before ENTER: $WHY"
develop title_fading
wait_for title 5 title_ready
logo_in_place title || fail "title: $WHY"

note "ENTER: side selection; two people take sides"
press Return 120
wait_for select 5 side_selection
press Right 120
SIDED="0"
wait_for select_right 3 side_selection
press d 120
SIDED="0 1"
wait_for select_two 3 side_selection

note "ENTER: winning score, opened on 3 and Regular"
press Return 120
wait_for score 5 winning_score

note "ENTER: the screen is cleared, then the round card, then the arena"
# held over a whole 160 ms frame, so it is seen; the cleared screen stands a
# second and the round card 2.5 s, so both are looked at in a burst
xdotool keydown Return
burst confirm 2600
xdotool keyup Return
in_burst confirm 1 cleared
mv "$SHOTS/confirm$FOUND.png" "$SHOTS/score_cleared.png"
in_burst confirm $((FOUND + 1)) round_card
mv "$SHOTS/confirm$FOUND.png" "$SHOTS/round_card.png"
rm -f "$WORK"/confirm*.ppm "$SHOTS"/confirm*.png
wait_for arena 6 arena

note "ESC abandons the match; the title comes back complete"
press Escape 120
shot after_esc
not_front_end after_esc || fail "the round's last picture should stay a second: $WHY"
wait_for title_again 5 front_end_screen
logo_in_place title_again || fail "second title visit: $WHY"

note "ESC on the title ends the program with status 0"
press Escape 200
wait_game 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS after ESC on the title"
note "ok"
