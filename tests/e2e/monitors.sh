# monitors - full screen on a desktop of two monitors, on a real X.org
# server (the dummy video driver: two 1920 x 1080 monitors side by side
# through Xinerama, with the XF86VidMode extension that can switch modes).
# The game plays in a window over the first monitor, which keeps its mode;
# its picture fills that monitor's largest 4 : 3 frame (1440 x 1080 at
# +240+0), black at its sides; the keys reach it with no click first, the
# mouse cursor is hidden over it; the second monitor keeps its desktop. Every
# way out (ESC, SIGTERM, SIGINT, SIGHUP, SIGQUIT, SIGSEGV sent, a real fault)
# ends with the usual status and leaves the display as it found it: the
# first monitor at 1920 x 1080, no window left, both desktops as they were.
# X.org runs as root.
. "$E2E_LIB"

[ "$(id -u)" -eq 0 ] || { note "skipped: the X.org server needs root"; exit 77; }
Xorg -displayfd 3 -config "$TOP/tests/e2e/xorg-two-monitors.conf" -noreset -nolisten tcp \
    -novtswitch -sharevts -logfile "$WORK/xorg.log" 3>"$WORK/display" 2>/dev/null &
HELPER_PIDS=$!
within 10 test -s "$WORK/display" || fail "X.org did not start: $(tail -5 "$WORK/xorg.log")"
DISPLAY=":$(cat "$WORK/display")"
export DISPLAY SDL_AUDIODRIVER=dummy
within 5 xdpyinfo >/dev/null 2>&1 || true

# a desktop to keep: a pattern on both monitors
xsetroot -mod 16 16 -fg '#c03020' -bg '#2040a0'
FIRST=1920x1080+0+0 SECOND=1920x1080+1920+0 FRAME=1440x1080+240+0
BEFORE=$("$DISPLAY_STATE")
note "the display before: $BEFORE"
echo "$BEFORE" | grep -q "mode=1920x1080 monitors=$FIRST,$SECOND\$" ||
    fail "not the two monitors of the configuration: $BEFORE"
PLAYING=$(echo "$BEFORE" | sed 's/windows=0/windows=1/')
GAME_AREA=$FIRST snap desktop_first
GAME_AREA=$SECOND snap desktop_second
# same NAME DESKTOP: the raw picture NAME is the desktop's, pixel for pixel
same() { cmp -s "$WORK/$1.ppm" "$WORK/$2.ppm"; }

# the first monitor as the game shows it: the title fills the frame, black
# at its sides
picture_in_frame() {
    GAME_AREA=$FIRST shot first_monitor
    for side in 240x1080+0+0 240x1080+1680+0; do
        [ "$(convert "$SHOTS/first_monitor.png" -crop "$side" +repage -format %c histogram:info: |
            awk '$2 != "(0,0,0)" { n += $1 } END { print n + 0 }')" -eq 0 ] ||
            fail "the first monitor is not black at $side beside the picture"
    done
    # the title's background reaches each corner of the frame
    for corner in 240,0 1679,0 240,1079 1679,1079; do
        [ "$(colour_at first_monitor "${corner%,*}" "${corner#*,}")" = "$BACKGROUND" ] ||
            fail "the picture does not reach the frame's corner $corner"
    done
}

for way in ESC TERM:143 INT:130 HUP:129 QUIT:131 SEGV:139 FAULT:139; do
    expected=${way#*:} way=${way%:*}
    [ "$way" = ESC ] && expected=0
    note "$way"
    packs_in
    rm -f "$WORK/fault"
    mkfifo "$WORK/fault"
    start_game env LD_PRELOAD="$FAULT" FAULT_FIFO="$WORK/fault"
    in_frame "$FRAME"
    wait_for "title_$way" 20 title_prompt
    playing=$("$DISPLAY_STATE")
    [ "$playing" = "$PLAYING" ] || fail "$way: while the game plays the display is '$playing'"
    GAME_AREA=$SECOND snap "second_$way"
    same "second_$way" desktop_second || fail "$way: the second monitor lost its desktop"
    if [ "$way" = ESC ]; then
        picture_in_frame
        # over the game the cursor is hidden, beside it the desktop's shows
        xdotool mousemove 960 540
        [ "$("$DISPLAY_STATE" cursor)" = hidden ] || fail "a cursor shows over the game"
        xdotool mousemove 2880 540
        [ "$("$DISPLAY_STATE" cursor)" = shown ] || fail "no cursor over the second monitor"
    fi
    case $way in
    ESC) press Escape 200 ;;
    FAULT) echo x >"$WORK/fault" ;;
    *) kill -s "$way" "$GAME_PID" ;;
    esac
    wait_game 5
    [ "$STATUS" -eq "$expected" ] ||
        fail "$way: status $STATUS, not $expected: $(tail -3 "$WORK/out")"
    display_as_before "$way"
    after=$("$DISPLAY_STATE")
    GAME_AREA=$FIRST snap "first_after_$way"
    GAME_AREA=$SECOND snap "second_after_$way"
    same "first_after_$way" desktop_first || fail "$way: the first monitor's desktop is not back"
    same "second_after_$way" desktop_second || fail "$way: the second monitor lost its desktop"
    note "$way: status $STATUS; while playing: ${playing#*windows=}; after: ${after#*windows=}"
done
note "ok"
