# net_lossy - a client behind a bad network: a relay between it and the
# host holds every datagram either way back 100 ms, give or take 20, and
# loses 5 % of them. The client still joins, passes the title, takes a side
# and plays a round beside the host's player and two computer players: its
# picture never stands still for more than 0.5 s while the host's moves,
# and its fighter answers its keys.
. "$E2E_LIB"

start_host
start_relay "$PORT" 100 20 5 200

note "the client joins through the relay and passes the title"
start_client client --join "127.0.0.1:$RELAY_PORT" --code K7Q2X9AB
on_client wait_for client_title 15 title_prompt
on_client press Control_R 250
wait_for select 5 side_selection_open
take_side 2 on_client press Right 100
take_side 0 press Left 60
press F1 100
press F2 100
press Return 120
wait_for score 5 score_screen
press Return 200
wait_for arena 10 arena_up
on_client wait_for client_arena 5 arena_up

# first, while the computer players' bombs have caught nobody yet
note "the client's fighter answers its keys"
box() { skin_x "$1" 450 385 180 "$FIGHTER_H"; }
on_client shot at_rest
x0=$(box at_rest)
[ "$x0" -gt 0 ] || fail "the client's fighter is not in its corner"
on_client press Left 300
on_client wait_for answered 3 walked_left "$x0" 450 385 180 "$FIGHTER_H"

note "for 8 s and 40 pairs of snaps at least, host and client side by side: the client keeps up"
start=$(now_ms)
n=0
: >"$WORK/changes"
# a busy machine snaps slowly: on until there are pairs enough, within 30 s
while [ $(( $(now_ms) - start )) -lt 8000 ] || { [ $n -lt 40 ] && [ $(( $(now_ms) - start )) -lt 30000 ]; }; do
    n=$((n + 1))
    snap "h$n"
    on_client snap "c$n"
    t=$(( $(now_ms) - start ))
    if [ $n -gt 1 ]; then
        hc=1; cmp -s "$WORK/h$n.ppm" "$WORK/h$((n - 1)).ppm" && hc=0
        cc=1; cmp -s "$WORK/c$n.ppm" "$WORK/c$((n - 1)).ppm" && cc=0
        echo "$t $hc $cc" >>"$WORK/changes"
        rm -f "$WORK/h$((n - 1)).ppm" "$WORK/c$((n - 1)).ppm"
    fi
done
cp "$WORK/changes" "$SHOTS/changes.txt"
# a stall: the client's picture unchanged while the host's changed at least
# once more than 200 ms before the stall's end (time for it to arrive)
awk '
    { t = $1 }
    NR == 1 { since = t; hosts = "" }
    $3 == 1 { since = t; hosts = ""; next }
    $2 == 1 { hosts = hosts " " t }
    {
        n = split(hosts, h, " ")
        for (i = 1; i <= n; i++)
            if (h[i] < t - 200 && t - since > worst) worst = t - since
    }
    END { printf "%d snaps, longest stall %d ms\n", NR, worst; exit worst > 500 }
' "$WORK/changes" >"$WORK/stall" || fail "the client stalled: $(cat "$WORK/stall")"
note "$(cat "$WORK/stall")"
host_moves=$(awk '{ n += $2 } END { print n + 0 }' "$WORK/changes")
[ "$host_moves" -gt 20 ] || fail "the host's picture hardly moved ($host_moves changes): no test"

note "ok"
