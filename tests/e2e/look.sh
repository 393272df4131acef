# look - the waits' colour counter against what it stands in for: a small
# picture whose pixels are known, counted whole, in a box and in a box the
# picture's edge cuts, each histogram the same as ImageMagick's of the same
# box; the face finder's sums counted from the box's corner.
. "$(dirname "$E2E_LIB")/waits"
WORK=$(mktemp -d /tmp/detonix-look-XXXXXX)
trap 'rm -rf "$WORK"' EXIT

# 4 x 3 pixels: R R G B / R G G B / B B B B
R='\377\000\000' G='\000\377\000' B='\000\000\377'
# shellcheck disable=SC2059
printf "P6\n4 3\n255\n$R$R$G$B$R$G$G$B$B$B$B$B" >"$WORK/p.ppm"

sorted() { sort -t' ' -k2; }
for box in "" 2x2+1+0 10x10+2+1 1x1+3+2; do
    got=$("$LOOK" "$WORK/p.ppm" histogram $box | sorted)
    if [ -n "$box" ]; then
        want=$(convert "$WORK/p.ppm" -crop "$box" +repage -format %c histogram:info:)
    else
        want=$(convert "$WORK/p.ppm" -format %c histogram:info:)
    fi
    want=$(echo "$want" | awk '{ sub(":", "", $1); print $1, $2 }' | sorted)
    [ "$got" = "$want" ] || fail "histogram ${box:-whole}: '$got', not '$want'"
done
# the same through a pipe, as the PNGs come
[ "$("$LOOK" - histogram 2x2+1+0 <"$WORK/p.ppm" | sorted)" = "$(printf '1 (255,0,0)\n3 (0,255,0)\n' | sorted)" ] ||
    fail "histogram of the input differs"

# case: box colour -> "pixels, sum of columns, sum of rows" from its corner
while read -r box colour want; do
    got=$("$LOOK" "$WORK/p.ppm" at "$colour" "$box")
    [ "$got" = "$want" ] || fail "at $colour in $box: '$got', not '$want'"
done <<'CASES'
3x2+1+0 0,255,0 3 2 2
4x3+0+0 255,0,0 3 1 1
10x10+2+1 0,0,255 3 2 2
2x1+0+2 0,255,0 0 0 0
CASES

# what it cannot read it says so
printf "P6\n4 3\n255\n$R" >"$WORK/short.ppm"
! "$LOOK" "$WORK/short.ppm" histogram 2>/dev/null || fail "a picture cut short was counted"
! "$LOOK" "$WORK/p.ppm" at 0,255,0 2>/dev/null || fail "a look without its box was taken"
note "ok"
