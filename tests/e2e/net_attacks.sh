# net_attacks - a host in a round with a client joined, under each attack of
# the hostile peer in turn (from strangers' addresses of 127/8, each as fast
# as it goes): empty commands held ahead of what the host has, from a peer
# that has not joined and from one that has; the smallest datagrams there
# are; handshakes from ever new ports left half-open; handshakes without a
# ticket from ever new addresses; join codes guessed. Under each, the
# client keeps playing (its fighter walks, on both screens), a new player
# joins within 3 s, and afterwards the host's memory has not grown by more
# than a few MB, and its standard output sums each flood up in a few lines.
. "$E2E_LIB"

start_host
start_client client --join "127.0.0.1:$PORT" --code K7Q2X9AB
on_client wait_for client_title 15 title_prompt
client_to_round client
rss() { awk '/VmRSS/ { print $2 }' "/proc/$GAME_PID/status"; }
before=$(rss)

# the client's fighter walks left and back right again, one way each time
# (client_walked_right NAME X0: its face right of X0 by more than 20 pixels)
client_walked_right() {
    local x
    x=$(client_fighter_x "$1")
    [ "$x" -gt $(($2 + 20)) ] && return 0
    WHY="its face at column $x, from $2"
    return 1
}
way=Left
client_walks() {
    on_client shot "$1_from"
    local x0
    x0=$(client_fighter_x "$1_from")
    [ "$x0" -gt 0 ] || fail "$1: the client's fighter is not on its screen"
    on_client press "$way" 150
    if [ "$way" = Left ]; then
        on_client wait_for "$1_client" 3 walked_left "$x0" 300 385 330 "$FIGHTER_H"
        wait_for "$1_host" 3 walked_left "$x0" 300 385 330 "$FIGHTER_H"
        way=Right
    else
        on_client wait_for "$1_client" 3 client_walked_right "$x0"
        wait_for "$1_host" 3 client_walked_right "$x0"
        way=Left
    fi
}

for attack in held held-joined tiny half-open forged guess; do
    note "$attack"
    lines=$(grep -c . "$WORK/out")
    (cd "$GAME_DIR" && exec "$NET_NOISE" "$PORT" K7Q2X9AB --attack "$attack" 6) \
        >"$WORK/$attack.out" 2>&1 &
    attacker=$!
    HELPER_PIDS="$HELPER_PIDS $attacker"
    sleep 1.5
    (cd "$GAME_DIR" && exec "$NET_NOISE" "$PORT" K7Q2X9AB --join-time) >"$WORK/$attack.join" 2>&1 ||
        fail "$attack: no new player joined: $(cat "$WORK/$attack.join")"
    took=$(awk '/joined in/ { print $3 }' "$WORK/$attack.join")
    [ "$took" -lt 3000 ] || fail "$attack: a new player took $took ms to join"
    client_walks "$attack"
    wait "$attacker" || fail "$attack: the attack did not run: $(cat "$WORK/$attack.out")"
    kill -0 "$GAME_PID" 2>/dev/null || fail "$attack: the host ended: $(tail -5 "$WORK/out")"
    kill -0 "$CLIENT_PID" 2>/dev/null || fail "$attack: the client ended: $(cat "$WORK/client.out")"
    said=$(($(grep -c . "$WORK/out") - lines))
    note "$attack: $(cat "$WORK/$attack.out"); a new player joined in $took ms; the host wrote $said lines"
    [ "$said" -le 20 ] || fail "$attack: the host wrote $said lines: $(tail -20 "$WORK/out")"
done
# the guesses are refused one by one, then their address is ignored
refused=$(grep -c "^Refused a join from 127.0.0.3" "$WORK/out")
[ "$refused" -ge 1 ] && [ "$refused" -le 6 ] || fail "$refused guesses refused: $(cat "$WORK/out")"
grep -q "^Ignoring 127.0.0.3 for 10 min" "$WORK/out" || fail "the guesses go on: $(cat "$WORK/out")"
after=$(rss)
note "the host's resident memory: $before kB before, $after kB after"
[ $((after - before)) -lt 4096 ] || fail "the host grew by $((after - before)) kB"
leave_round
note "ok"
