# kept_sides - the sides kept from the last match are shown, never skipped:
# ENTER held on the title for 0.8 s (a player who holds it while the title
# fades does so) leads to the side selection, which shows the kept sides and
# waits until ENTER is let go and pressed again; the first stick's fourth
# button, held from the title the same way, waits as well. The press made
# on purpose confirms as ever.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
plug_sticks 1
packs_in
# places 1 and 2 on sides of their own: a roster that can play at once
mkdir -p "$XDG_CONFIG_HOME/detonix"
printf '%s\n' "winning-score 3" "start-positions regular" "sides 0 1 4 4 4 4 4 4" \
    "computers 0 0 0 0 0 0 0 0" >"$XDG_CONFIG_HOME/detonix/choices"
start_game env LD_PRELOAD="$STICKS"
palette

kept_sides_shown() { side_selection_open "$1" && slot_sided "$1" 0 && slot_sided "$1" 1; }
# still_kept NAME: the side selection with the kept sides, on every picture
# of the next 1.5 s (it would have been confirmed within 0.3 s)
still_kept() {
    for n in 1 2 3 4 5 6; do
        shot "$1$n"
        kept_sides_shown "$1$n" || fail "$1: the side selection went on by itself: $WHY"
        sleep 0.25
    done
}
enter_down() { xdotool keydown Return; }
enter_up() { xdotool keyup Return; }
button_down() { stick_event 0 button 3 1; }
button_up() { stick_event 0 button 3 0; }

for how in enter button; do
    note "$how held on the title for 0.8 s: the kept sides are shown, and stay"
    wait_for "title_$how" 15 title_prompt
    "${how}_down"
    sleep 0.8
    "${how}_up"
    wait_for "sides_$how" 3 kept_sides_shown
    still_kept "kept_$how"

    note "$how pressed on purpose confirms them"
    if [ "$how" = enter ]; then press Return 120; else stick_button 0 3 150; fi
    wait_for "score_$how" 5 score_screen
    press Return 200
    wait_for "arena_$how" 10 arena_up
    press Escape 200
done
wait_for title_again 10 title_prompt
press Escape 200
wait_game 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS after ESC on the title"
note "ok"
