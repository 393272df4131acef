# net_noise - a host under fire over 127.0.0.1: more than ten thousand
# messages from strangers on other addresses of 127/8 (random datagrams;
# peers that send anything but a join; wrong, damaged and other-protocol
# joins; a joined peer's damaged controls and random messages on both
# channels) and a flood of connection attempts without a ticket, all in the
# middle of a round. The host stops hearing each sender that goes on past
# its share, and says so in a line or two; its match plays on (its keyboard
# player walks), its memory stays within a few MB, and a real client still
# joins and shows the round.
. "$E2E_LIB"

start_host
title_to_round
rss() { awk '/VmRSS/ { print $2 }' "/proc/$GAME_PID/status"; }
before=$(rss)

note "the noise, mid-round"
(cd "$GAME_DIR" && exec "$NET_NOISE" "$PORT" K7Q2X9AB 12000 5000) >"$WORK/noise.out" 2>&1 ||
    fail "the noise did not run: $(cat "$WORK/noise.out")"
note "sent: $(cat "$WORK/noise.out")"
total=$(awk '/total/ { print $NF }' "$WORK/noise.out")
[ "$total" -ge 10000 ] || fail "only $total messages went out"
kill -0 "$GAME_PID" 2>/dev/null || fail "the host ended: $(tail -5 "$WORK/out")"
note "the host says: $(grep -c Ignoring "$WORK/out") lines of senders ignored"
grep -q "^Ignoring" "$WORK/out" || fail "no sender was ignored: $(cat "$WORK/out")"
[ "$(grep -c . "$WORK/out")" -lt 200 ] || fail "the host wrote $(grep -c . "$WORK/out") lines"
sleep 2 # the joined peer, silent now, is let go
after=$(rss)
note "the host's resident memory: $before kB before, $after kB after"
[ $((after - before)) -lt 4096 ] || fail "the host grew by $((after - before)) kB"

note "the round plays on: player 1 walks right"
shot before_walk
x0=$(skin_x before_walk 0 25 200 "$FIGHTER_H")
press Right 150
walked() { [ "$(skin_x "$1" 0 25 200 "$FIGHTER_H")" -gt $((x0 + 20)) ]; }
wait_for walked 3 walked

note "a real client still joins and shows the round"
start_client client --join "127.0.0.1:$PORT" --code K7Q2X9AB
on_client wait_for client_arena 15 arena_up
leave_round
note "ok"
