# net_router - a host in a home behind a router asks the router to open its
# port, in a small internet of network namespaces (tests/e2e/netlab: two
# homes behind routers that masquerade, the internet between them at
# 100.63.0.0/24; nothing leaves the namespaces):
# - a router that speaks UPnP: the host prints its public address within a
#   few seconds, the router forwards the port, a client in the other home
#   joins by that address and plays (its fighter walks and lays a bomb);
#   ESC removes the mapping; so do SIGTERM and the window closed; a short
#   lease is renewed;
# - one that speaks NAT-PMP only: the same through NAT-PMP;
# - one that maps nothing: one line says so and what to do;
# - one whose outer address is a carrier's shared one (100.64.0.0/10): the
#   host says that joining by address from the internet will not work.
# In every case the title shows as it does without a router.
. "$E2E_LIB"

[ "$(id -u)" -eq 0 ] || { note "skipped: network namespaces need root"; exit 77; }
for tool in ip nft miniupnpd; do
    command -v "$tool" >/dev/null || { note "skipped: no $tool"; exit 77; }
done
LAB="$TOP/tests/e2e/netlab/lab.sh"
P="dx$$"
lab() { bash "$LAB" "$@" "$P" >/dev/null 2>&1; }
lab_in() { local what=$1; shift; bash "$LAB" "$what" "$P" "$@" >/dev/null 2>&1; }
trap 'cleanup; lab down' EXIT

start_display
start_client_display
export SDL_AUDIODRIVER=dummy
packs_in
palette
PUBLIC=100.63.0.2

# mappings PORT: the rules the first router holds for the port
mappings() { ip netns exec "${P}rtra" nft list ruleset | grep -c "dport $1" || true; }
# host_in_home [ENV...]: the host in the first home (on port 24380)
host_in_home() {
    GAME_ARGS="--host --code K7Q2X9AB"
    start_game ip netns exec "${P}homea" env "$@"
    STARTED=$(date +%s%N)
}
# says PATTERN SECONDS: the host's output has a line of PATTERN within SECONDS;
# TOOK its milliseconds since the start
says() {
    within "$2" grep -q "$1" "$WORK/out" ||
        fail "the host did not say \"$1\" within $2 s: $(cat "$WORK/out")"
    TOOK=$((($(date +%s%N) - STARTED) / 1000000))
}
# ends_with KEYS|SIGTERM: the host ends that way; the router holds no mapping
ends_with() {
    if [ "$1" = SIGTERM ]; then
        kill -TERM "$GAME_PID"
    else
        press Escape 200
    fi
    wait_game 10
    [ "$(mappings 24380)" -eq 0 ] || fail "a mapping is left after $1: $(ip netns exec "${P}rtra" nft list ruleset | grep 24380)"
}

note "a router that speaks UPnP"
lab up || fail "the lab did not come up"
lab_in upnp || fail "miniupnpd did not start"
host_in_home
says "^Players on the internet join with: detonix --join $PUBLIC:24380 --code K7Q2-X9AB\$" 6
note "the public address and the mapping in $TOOK ms"
wait_for title 10 title_prompt
grep -q "^Players on this network join with: detonix --join 192.168.77.10:24380 " "$WORK/out" ||
    fail "no address for the same network: $(cat "$WORK/out")"
[ "$(mappings 24380)" -gt 0 ] || fail "the router forwards nothing"

note "a client in the other home joins by the public address and plays"
CLIENT_WRAPPER="ip netns exec ${P}homeb" start_client client --join "$PUBLIC:24380" --code k7q2-x9ab
on_client wait_for client_title 15 title_prompt
client_to_round client
client_caught_by_own_bomb client
press Escape 200
wait_for title_again 10 title_prompt
ends_with ESC
kill "$CLIENT_PID" 2>/dev/null || true

note "SIGTERM removes the mapping too"
host_in_home
says "^Players on the internet join with" 6
ends_with SIGTERM

note "the window closed (its connection to X cut): the game ends, the mapping goes"
host_in_home
says "^Players on the internet join with" 6
wait_for title_closed 10 title_prompt
xdotool windowkill "$(xdotool search --name Detonix | head -1)"
wait_game 10
[ "$STATUS" -eq 1 ] || fail "the game ended with status $STATUS: $(tail -3 "$WORK/out")"
[ "$(mappings 24380)" -eq 0 ] || fail "a mapping is left after the window closed"

note "a lease of 4 s is renewed: the mapping stands after 10 s"
host_in_home DETONIX_ROUTER_LEASE=4
says "^Players on the internet join with" 6
sleep 10
[ "$(mappings 24380)" -gt 0 ] || fail "the mapping ran out: the lease was not renewed"
ends_with ESC

note "a router that speaks NAT-PMP only"
lab down
lab up || fail "the lab did not come up"
lab_in upnp natpmp.conf || fail "miniupnpd did not start"
host_in_home
says "^The router (NAT-PMP) forwards UDP port 24380" 8
says "^Players on the internet join with: detonix --join $PUBLIC:24380 --code K7Q2-X9AB\$" 1
note "through NAT-PMP in $TOOK ms"
wait_for title_natpmp 10 title_prompt
[ "$(mappings 24380)" -gt 0 ] || fail "the router forwards nothing"
CLIENT_WRAPPER="ip netns exec ${P}homeb" start_client client2 --join "$PUBLIC:24380" --code K7Q2X9AB
on_client wait_for client_title2 15 title_prompt
grep -q "^Place 3 joined: 100.63.0.3:" "$WORK/out" || fail "no join from the other home: $(cat "$WORK/out")"
kill "$CLIENT_PID" 2>/dev/null || true
ends_with ESC

note "a router that maps nothing"
lab down
lab up || fail "the lab did not come up"
host_in_home
wait_for title_none 10 title_prompt
says "^No router answered (UPnP, NAT-PMP): players on the internet cannot join yet. Forward UDP port 24380 on the router to this machine (192.168.77.10)\.\?$" 12
grep -q "^Players on the internet" "$WORK/out" && fail "an internet address without a router"
ends_with ESC

note "a router whose outer address is a carrier's shared one"
lab down
A_WAN=100.64.0.2
export A_WAN
lab up || fail "the lab did not come up"
lab_in upnp || fail "miniupnpd did not start"
host_in_home
says "^The router's own outer address.* is private or shared" 12
grep -q "^Players on the internet" "$WORK/out" && fail "an internet address behind a carrier's NAT"
wait_for title_cgn 10 title_prompt
ends_with ESC
note "ok"
