# bad_packs - the real binary on damaged packs and a wrong password setting:
# each start ends on the file-error path (the "File Error" message, status 1),
# never in a crash. One damage per pack, of a different kind each time.
. "$E2E_LIB"

# flip FILE OFFSET MASK: the byte at OFFSET xor MASK, in place.
flip() {
    local old new
    old=$(od -An -tu1 -j "$2" -N1 "$1" | tr -d ' ')
    new=$(( old ^ $3 ))
    printf "\\$(printf %03o "$new")" | dd of="$1" bs=1 seek="$2" conv=notrunc 2>/dev/null
}

# cut FILE BYTES: the file cut short to BYTES.
cut_to() {
    head -c "$2" "$1" >"$1.cut"
    mv "$1.cut" "$1"
}

size_of() { wc -c <"$1" | tr -d ' '; }

# expect_file_error WHAT: starts the game on the packs in $GAME_DIR and
# checks the file-error path: the message, status 1, nothing else said (the
# library repeats the message on stderr when its window is closed by a kill,
# as answer_message closes it; a crash or a sanitizer would say more).
expect_file_error() {
    start_game
    answer_message "File Error"
    wait_game 15
    [ "$STATUS" -eq 1 ] || fail "$1: status $STATUS, not 1"
    if grep -v -x -e "File Error" -e "Please Reinstall Game " -e "Doysa hatasi! " \
        -e "Lutfen oyunu yeniden kurun\.\.\." -e "" "$WORK/out"; then
        fail "$1: the game wrote more than its message: $(head -c 2000 "$WORK/out")"
    fi
    note "$1: File Error, status 1"
}

start_display
export SDL_AUDIODRIVER=dummy

# Offsets in a pack: a 4-byte header, "ALL.", the count (bytes 8..11), then
# the first object: type (12..15), stored size (16..19, which the library
# never reads), size (20..23), and for a picture its depth (24, 25), width
# (26, 27) and height (28, 29).
packs_in; cut_to "$GAME_DIR/pack1.dat" 5000
expect_file_error "pack1.dat cut to 5000 bytes"

packs_in; cut_to "$GAME_DIR/pack2.dat" 13
expect_file_error "pack2.dat cut to 13 bytes"

packs_in; flip "$GAME_DIR/pack3.dat" 8 128
expect_file_error "pack3.dat with a count of over two thousand million objects"

packs_in; flip "$GAME_DIR/pack4.dat" 26 255
expect_file_error "pack4.dat whose first picture is 65 thousand pixels wide"

packs_in; : >"$GAME_DIR/pack5.dat"
expect_file_error "pack5.dat empty"

packs_in; rm "$GAME_DIR/pack6.dat"; mkdir "$GAME_DIR/pack6.dat"
expect_file_error "pack6.dat a folder"

packs_in; flip "$GAME_DIR/pack7.dat" 23 1
expect_file_error "pack7.dat with the first object's size one off"

packs_in; flip "$GAME_DIR/pack8.dat" 13 255
expect_file_error "pack8.dat with the first object of an unknown kind"

packs_in; cut_to "$GAME_DIR/pack9.dat" $(( $(size_of "$GAME_DIR/pack9.dat") - 1 ))
expect_file_error "pack9.dat without its last byte"

packs_in; cut_to "$GAME_DIR/sfx.dat" $(( $(size_of "$GAME_DIR/sfx.dat") / 2 ))
expect_file_error "sfx.dat cut in half"

packs_in; flip "$GAME_DIR/sfx.dat" 20 128
expect_file_error "sfx.dat whose first sound claims over two gigabytes"

packs_in; cp "$TEST_PACKS/wrongpass/pack1.dat" "$GAME_DIR/pack1.dat"
expect_file_error "pack1.dat written with another password"

packs_in
export DETONIX_PACK_PASSWORD=something-else
expect_file_error "the password setting wrong"
unset DETONIX_PACK_PASSWORD
note "ok"
