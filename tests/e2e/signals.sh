# signals - SIGTERM and SIGINT end the game within 2 s on every screen: the
# start-up message, the title, the side selection, the winning score, the
# round card and the round; so do SIGHUP, SIGQUIT and a crash (SIGSEGV) on
# the start-up message and in a round. It ends by the signal (status 128 +
# its number) and leaves the display as it found it: no window of its own or
# of its message left, the keyboard's auto-repeat and the screen's size
# unchanged.
. "$E2E_LIB"

start_display
export SDL_AUDIODRIVER=dummy
BEFORE=$("$DISPLAY_STATE")
note "the display before: $BEFORE"

# on_screen STATE: a fresh game brought to that screen (no choices kept from
# the last: each step of the way starts from where a first start does).
on_screen() {
    packs_in
    rm -rf "$XDG_CONFIG_HOME"
    if [ "$1" = message ]; then
        rm "$GAME_DIR/pack5.dat"
        start_game
        within 10 message_says . || fail "no start-up message"
        sleep 0.5 # its window up
        return
    fi
    start_game
    wait_for title 15 title_prompt
    [ "$1" = title ] && return
    press Return 120
    wait_for select 5 side_selection_open
    [ "$1" = sides ] && return
    take_side 0 press Right 60
    take_side 1 press d 60
    wait_for sides 5 sides_taken
    press Return 120
    wait_for score 5 score_screen
    [ "$1" = score ] && return
    press Return 200
    if [ "$1" = card ]; then
        # past the cleared screen (a second), early in the round card's 2.5 s
        wait_for card 5 front_end_card
        return
    fi
    wait_for arena 10 arena_up
    sleep 0.5
}
front_end_card() { palette; between 1000 100000 count "$1" "$PANEL" 250 187 "$PANEL_W" "$PANEL_H"; }

for state in message title sides score card round; do
    signals="TERM:15 INT:2"
    case $state in message | round) signals="$signals HUP:1 QUIT:3 SEGV:11" ;; esac
    for signal in $signals; do
        number=${signal#*:} signal=${signal%:*}
        on_screen $state
        sent=$(now_ms)
        kill -s $signal "$GAME_PID"
        within 2 gone "$GAME_PID" ||
            fail "SIG$signal on the $state screen: the game still runs 2 s later"
        took=$(($(now_ms) - sent))
        wait_game 1
        expected=$((128 + number))
        [ "$STATUS" -eq "$expected" ] ||
            fail "SIG$signal on the $state screen: status $STATUS, not $expected: $(tail -3 "$WORK/out")"
        display_as_before "SIG$signal on the $state screen"
        note "SIG$signal on the $state screen: ended in $took ms, status $STATUS, display as before"
    done
done
note "ok"
