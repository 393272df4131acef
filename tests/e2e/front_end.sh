# front_end - the real binary through the whole loop: title menu, two people
# choosing sides, winning score, the first round, ESC back to the title, ESC.
# Every screen is looked at: its background, pictures and texts where they
# must be (boxes in buffer pixels, BUFFER_W x BUFFER_H).
. "$E2E_LIB"

HINT_GREEN="0,100,0"
TEXT_BLUE="0,0,100"
SELECTED="250,150,0"
OTHER="0,150,0"
# The colours of the pictures as they land on the screen, and how many
# pixels of each picture have them, read off the packs under test: LOGO,
# PROMPT, SIDE_MARKER, NONE_MARKER, PANEL, WALL, BRICK, FLOOR, SKIN (a colour
# of every fighter standing), their sizes and the texts' pixel counts.
eval "$("$PALETTE" "$DATA_DIR")" || fail "palette cannot read the packs"

# about PERCENT % of the screen pixels that N buffer pixels become (each
# buffer pixel is stretched over 1024 x 768 / (BUFFER_W x BUFFER_H) screen pixels)
about() {
    awk -v n="$1" -v p="$2" -v b=$((BUFFER_W * BUFFER_H)) 'BEGIN { print int(n * p / 100 * 1024 * 768 / b) }'
}
# once N count NAME COLOUR BOX: a picture with N pixels of the colour is
# shown once in the box: at least half of them seen, clearly fewer than two
# pictures' worth
once() {
    local n=$1
    shift
    between "$(about "$n" 50)" "$(about "$n" 150)" "$@"
}

# --- what each screen must show; each sets WHY when it does not

# Mostly background: a front-end screen, not the arena.
front_end_screen() { between 50 100 share "$1" "$BACKGROUND"; }

# The logo stands complete at its place (150, 60), none of it lower down.
logo_in_place() {
    once "$LOGO_N" count "$1" "$LOGO" 150 60 "$LOGO_W" "$LOGO_H" &&
        between 0 0 count "$1" "$LOGO" 0 $((60 + LOGO_H)) 630 $((390 - LOGO_H))
}

# The logo still far from its place: only background in the 60 rows below
# y = 60, so it is 20 ticks (0.5 s) or more from arriving there (it starts at
# y = 150, fades in 1.25 s, then slides 3 pixels a tick).
logo_far_off() { between 100 100 share "$1" "$BACKGROUND" 150 60 "$LOGO_W" 60; }

# Title menu ready for ENTER: the prompt shows only once the logo has arrived.
title_ready() {
    front_end_screen "$1" && logo_in_place "$1" &&
        once "$PROMPT_N" count "$1" "$PROMPT" 210 275 "$PROMPT_W" "$PROMPT_H"
}

# Side selection: the heading and the hint, and every slot's marker in its
# row (row_y, columns from column_x 0); slots named in $SIDED hold a side
# (a marker off the no-side column), the others are people without one.
SIDED=""
side_selection() {
    front_end_screen "$1" &&
        once "$TEXT_HINT_N" count "$1" "$HINT_GREEN" 70 420 "$TEXT_HINT_W" "$TEXT_H" &&
        once "$TEXT_HEADING_N" count "$1" "$TEXT_BLUE" 180 7 250 40 || return 1
    for slot in 0 1 2 3 4 5 6 7; do
        y=$(row_y $slot)
        case " $SIDED " in
        *" $slot "*)
            once "$SIDE_MARKER_N" count "$1" "$SIDE_MARKER" "$(column_x 0)" "$y" 360 "$MARKER_H" &&
                between 0 0 count "$1" "$SIDE_MARKER" "$NO_SIDE_X" "$y" "$MARKER_W" "$MARKER_H" &&
                between 0 0 count "$1" "$NONE_MARKER" "$(column_x 0)" "$y" 360 "$MARKER_H" || return 1 ;;
        *)
            once "$NONE_MARKER_N" count "$1" "$NONE_MARKER" "$NO_SIDE_X" "$y" "$MARKER_W" "$MARKER_H" &&
                between 0 0 count "$1" "$SIDE_MARKER" "$(column_x 0)" "$y" 360 "$MARKER_H" || return 1 ;;
        esac
    done
}

# Winning score: "Wining Score" selected (orange), "Position" not (green),
# the score and the mode in dark blue on their panels.
winning_score() {
    front_end_screen "$1" &&
        once "$TEXT_WINING_N" count "$1" "$SELECTED" 250 120 "$TEXT_WINING_W" "$TEXT_H" &&
        between 0 0 count "$1" "$OTHER" 250 120 "$TEXT_WINING_W" "$TEXT_H" &&
        once "$TEXT_POSITION_N" count "$1" "$OTHER" 275 220 "$TEXT_POSITION_W" "$TEXT_H" &&
        between 0 0 count "$1" "$SELECTED" 275 220 "$TEXT_POSITION_W" "$TEXT_H" &&
        once "$TEXT_SCORE_N" count "$1" "$TEXT_BLUE" 300 140 "$TEXT_SCORE_W" "$TEXT_H" &&
        once "$TEXT_REGULAR_N" count "$1" "$TEXT_BLUE" 275 240 "$TEXT_REGULAR_W" "$TEXT_H"
}

# After the confirmation: the whole screen in the background colour.
cleared() { between 100 100 share "$1" "$BACKGROUND"; }

# Round card: the panel with its text, and the two people who play (slots 0
# and 1 at x = 20 + 70 i, y = 360), nobody in slot 2's place.
round_card() {
    front_end_screen "$1" &&
        once "$PANEL_N" count "$1" "$PANEL" 250 187 "$PANEL_W" "$PANEL_H" &&
        once "$TEXT_ROUND_N" count "$1" "$TEXT_BLUE" 250 187 "$PANEL_W" "$PANEL_H" &&
        once "$SKIN_N" count "$1" "$SKIN" 20 360 "$FIGHTER_W" "$FIGHTER_H" &&
        once "$SKIN_N" count "$1" "$SKIN" 90 360 "$FIGHTER_W" "$FIGHTER_H" &&
        between 100 100 share "$1" "$BACKGROUND" 160 360 40 40
}

# The arena: no background anywhere, a wall on every border cell and no
# floor or brick there, floor on the cells the fighters were given room on,
# a pillar at (2, 2), the two fighters on the first two start cells (1, 1)
# and (19, 13), drawn 5 pixels up and left of their cells.
arena() {
    between 0 0 count "$1" "$BACKGROUND" || return 1
    for strip in "0 0 630 30 21" "0 420 630 30 21" "0 0 30 450 15" "600 0 30 450 15"; do
        # shellcheck disable=SC2086
        set -- "$1" $strip
        once $(($6 * WALL_N)) count "$1" "$WALL" "$2" "$3" "$4" "$5" &&
            between 0 0 count "$1" "$FLOOR" "$2" "$3" "$4" "$5" &&
            between 0 0 count "$1" "$BRICK" "$2" "$3" "$4" "$5" || return 1
    done
    for cell in "60 30" "30 60" "540 390" "570 360"; do
        # shellcheck disable=SC2086
        once "$FLOOR_N" count "$1" "$FLOOR" $cell 30 30 || return 1
    done
    once "$WALL_N" count "$1" "$WALL" 60 60 30 30 &&
        once "$SKIN_N" count "$1" "$SKIN" 25 25 "$FIGHTER_W" "$FIGHTER_H" &&
        once "$SKIN_N" count "$1" "$SKIN" 565 385 "$FIGHTER_W" "$FIGHTER_H"
}

not_front_end() { between 0 0 count "$1" "$BACKGROUND"; }

start_display
export SDL_AUDIODRIVER=dummy
packs_in
start_game

note "title: fades in; ENTER before the logo has arrived is ignored"
# ENTER right after the first picture that shows the menu, with the logo
# still far from its place (it fades 1.25 s, then slides 0.7 s): that ENTER
# came early. Between two pictures only one pixel is looked at, so they come
# close together even on a busy machine; the picture is looked at whole after.
title_showing() { snap title_fading && [ "$(raw_colour title_fading 5 5)" = "$BACKGROUND" ]; }
within 30 title_showing || true
press Return 120
front_end_screen title_fading || fail "no title menu: $WHY"
logo_far_off title_fading || fail "the logo was about to arrive at ENTER: $WHY"
develop title_fading
wait_for title_logo 10 logo_in_place
# the prompt blinks, 0.8 s shown and 0.2 s hidden: pictures over two blinks,
# taken in a burst so that a slow look cannot keep step with the blinking
burst title 2100
in_burst title 1 title_ready
mv "$SHOTS/title$FOUND.png" "$SHOTS/title.png"
rm -f "$WORK"/title[0-9]*.ppm "$SHOTS"/title[0-9]*.png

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
