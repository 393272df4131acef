# net_invite - friends join by invite across a small internet of network
# namespaces (tests/e2e/netlab: two homes behind routers that masquerade and
# map nothing, the internet between them at 100.63.0.0/24, where a meeting
# point and a coturn relay run; nothing leaves the namespaces):
# (a) both routers keep ports: the client joins through punched holes, and
#     the relay has no allocation; it passes the title, takes a side, walks
#     and lays a bomb;
# (b) the client's router changes ports for every peer: the client joins
#     through the relay, and plays the same;
#     a relay that refuses the meeting point's credentials: said, status 1;
# (c) a made-up invite; (d) the meeting point down; (e) the host has left:
#     its invite is refused at once. Each: said on the client's screen and
#     standard error, status 1, within 5 s.
. "$E2E_LIB"

[ "$(id -u)" -eq 0 ] || { note "skipped: network namespaces need root"; exit 77; }
for tool in ip nft turnserver; do
    command -v "$tool" >/dev/null || { note "skipped: no $tool"; exit 77; }
done
[ -x "${MEET:-}" ] || fail "no meeting point to run (MEET)"
LAB="$TOP/tests/e2e/netlab/lab.sh"
P="dv$$"
lab() { bash "$LAB" "$@" "$P" >/dev/null 2>&1; }
MEET_PID=""
TURN_PID=""
servers_down() {
    for pid in $MEET_PID $TURN_PID; do kill "$pid" 2>/dev/null || true; done
    for pid in $MEET_PID $TURN_PID; do wait "$pid" 2>/dev/null || true; done
    MEET_PID=""
    TURN_PID=""
}
trap 'cp -r "$WORK" /tmp/invite-last 2>/dev/null; cleanup; servers_down; lab down' EXIT

start_display
start_client_display
export SDL_AUDIODRIVER=dummy
packs_in
palette
WAN=100.63.0.1

# servers [SECRET]: the meeting point and the relay on the internet's side;
# the relay takes credentials of SECRET (the meeting point's, unless given)
servers() {
    printf 'lab-secret\n' >"$WORK/secret"
    ip netns exec "${P}net" turnserver -n --listening-ip=$WAN --relay-ip=$WAN \
        --use-auth-secret --static-auth-secret="${1:-lab-secret}" --realm=lab --no-tls \
        --no-dtls --no-cli --verbose --log-file=stdout --simple-log --pidfile="$WORK/turn.pid" >"$WORK/turn.log" 2>&1 &
    TURN_PID=$!
    ip netns exec "${P}net" "$MEET" --turn $WAN:3478 --turn-secret-file "$WORK/secret" \
        >"$WORK/meet.log" 2>&1 &
    MEET_PID=$!
    HELPER_PIDS="$HELPER_PIDS $TURN_PID $MEET_PID"
    until_listening 3478 && until_listening 24381 || fail "the servers did not start: $(cat "$WORK/meet.log" "$WORK/turn.log")"
}
until_listening() {
    for _ in $(seq 50); do
        ip netns exec "${P}net" ss -uln | grep -q ":$1 " && return 0
        sleep 0.1
    done
    return 1
}
allocations() { grep -c "ALLOCATE processed, success" "$WORK/turn.log" || true; }

# host_with_invite: the host in the first home; INVITE is its invite
host_with_invite() {
    GAME_ARGS="--host --no-router --meet $WAN"
    start_game ip netns exec "${P}homea"
    for _ in $(seq 60); do
        INVITE=$(sed -n "s/^Players join with: detonix --invite \([A-Z0-9-]*\) --meet $WAN:24381\$/\1/p" "$WORK/out")
        [ -n "$INVITE" ] && break
        sleep 0.1
    done
    [ -n "$INVITE" ] || fail "the host got no invite: $(cat "$WORK/out")"
    wait_for title 10 title_prompt
}

# joins_and_plays NAME HOW: a client in the second home joins by the invite
# through HOW within the time the player waits, passes the title, takes a
# side, walks and lays a bomb
joins_and_plays() {
    local began
    began=$(now_ms)
    CLIENT_WRAPPER="ip netns exec ${P}homeb" start_client "$1" --invite "$INVITE" --meet $WAN
    on_client wait_for "$1_title" 15 title_prompt
    note "$1: the title in $(( $(now_ms) - began )) ms: $(grep '^Found' "$WORK/$1.out")"
    grep -q "^Found the host of $INVITE through $2 in [0-9]* ms\$" "$WORK/$1.out" ||
        fail "$1: not through $2: $(cat "$WORK/$1.out")"
    client_to_round "$1"
    client_caught_by_own_bomb "$1"
    kill "$CLIENT_PID" 2>/dev/null || true
    press Escape 200
    wait_for "$1_title_again" 10 title_prompt
    press Escape 200
    wait_game 10
}

# not_met NAME WHY [INVITE]: a client with the invite ends with status 1
# within 5 s, having said WHY on standard error and on its screen
not_met() {
    local began seen=""
    began=$(now_ms)
    CLIENT_WRAPPER="ip netns exec ${P}homeb" start_client "$1" --invite "${3:-$INVITE}" --meet $WAN
    for _ in $(seq 60); do
        if grep -q "detonix: " "$WORK/$1.out"; then
            on_client shot "$1" && client_says "$1" && seen=yes && break
        fi
        kill -0 "$CLIENT_PID" 2>/dev/null || break
        sleep 0.1
    done
    [ -n "$seen" ] || fail "$1: its screen never said why: $(cat "$WORK/$1.out")"
    wait_client 10
    took=$(( $(now_ms) - began ))
    [ "$CLIENT_STATUS" -eq 1 ] || fail "$1: status $CLIENT_STATUS, not 1"
    grep -q "^detonix: $2" "$WORK/$1.out" || fail "$1: not told \"$2\": $(cat "$WORK/$1.out")"
    [ "$took" -le 5000 ] || fail "$1: ended after $took ms"
    note "$1 in $took ms: $(grep '^detonix:' "$WORK/$1.out")"
}

note "(a) both routers keep ports: holes punched"
lab up || fail "the lab did not come up"
servers
host_with_invite
joins_and_plays punched "the internet"
[ "$(allocations)" -eq 0 ] || fail "the relay was used where holes could be punched: $(grep ALLOCATE "$WORK/turn.log")"

note "(e) the host has left: its invite is refused at once"
not_met left "This invite is unknown, or its game has ended: $INVITE"

note "(c) a made-up invite"
not_met made_up "This invite is unknown, or its game has ended: 2345-6789-ABCD" 2345-6789-ABCD

note "(d) the meeting point down"
servers_down
not_met no_meet "The meeting point does not answer: $WAN:24381"

note "(b) the client's router changes ports for every peer: the relay"
lab down
bash "$LAB" up "$P" random >/dev/null 2>&1 || fail "the lab did not come up"
servers
host_with_invite
joins_and_plays relayed "the relay"
[ "$(allocations)" -ge 1 ] || fail "no allocation on the relay"

note "a relay that refuses the meeting point's credentials"
servers_down
servers other-secret
host_with_invite
not_met refused "The relay refused: the relay did not take the meeting point's credentials"
press Escape 200
wait_game 10
note "ok"
