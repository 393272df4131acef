# package - the Debian package: made by the build's package target, what it
# holds, lintian and the desktop and AppStream validators on it; then, as
# root, installed with apt-get, started from its menu entry in a folder
# without packs, ended with ESC, and purged without leaving a file behind.
# Expects BUILD (the build folder) besides what the end-to-end lib needs.
. "$E2E_LIB"

note "making the package"
cmake --build "$BUILD" --target package >"$WORK/cpack.log" 2>&1 ||
    fail "the package target failed: $(tail -n 30 "$WORK/cpack.log")"
made=$(sed -n 's/^CPack: - package: \(.*\.deb\) generated\.$/\1/p' "$WORK/cpack.log")
[ -f "$made" ] || fail "no package named in what CPack said: $(tail -n 5 "$WORK/cpack.log")"
mkdir -p "$WORK/pkg"
chmod 755 "$WORK" "$WORK/pkg" # apt reads the file as its own user
cp "$made" "$WORK/pkg/"
DEB="$WORK/pkg/$(basename "$made")"
note "$(basename "$DEB"): $(wc -c <"$DEB") bytes"

note "what it holds"
ROOT="$WORK/root"
dpkg-deb -x "$DEB" "$ROOT"
[ "$(dpkg-deb -f "$DEB" Section)" = "games" ] || fail "section is not games"
for pack in pack1 pack2 pack3 pack4 pack5 pack6 pack7 pack8 pack9 sfx; do
    cmp -s "$ROOT/usr/share/games/detonix/$pack.dat" "$DATA_DIR/$pack.dat" ||
        fail "$pack.dat is not the build's"
done
[ -x "$ROOT/usr/games/detonix" ] || fail "no command /usr/games/detonix"
DESKTOP="$ROOT/usr/share/applications/detonix.desktop"
[ -f "$DESKTOP" ] || fail "no desktop entry"
grep -q '^Categories=.*Game;' "$DESKTOP" || fail "the desktop entry is not in the Game category"
# its action: "Host a network game", which starts the game as a host
action=$(awk '/^\[Desktop Action / { group = $0 } group != "" && /^Name=Host a network game$/ { print group }' "$DESKTOP")
[ -n "$action" ] || fail "no action \"Host a network game\" in the desktop entry"
awk -v g="$action" '$0 == g { on = 1; next } /^\[/ { on = 0 } on && /^Exec=.*detonix --host$/ { found = 1 }
    END { exit !found }' "$DESKTOP" || fail "the action does not start the game as a host"
icon=$(sed -n 's/^Icon=//p' "$DESKTOP")
for size in 16 32 48 256; do
    file="$ROOT/usr/share/icons/hicolor/${size}x$size/apps/$icon.png"
    [ "$(identify -format %w,%h "$file" 2>/dev/null)" = "$size,$size" ] ||
        fail "icon '$icon' has no $size px picture"
done
set -- "$ROOT"/usr/share/metainfo/*.metainfo.xml
[ $# -eq 1 ] && [ -f "$1" ] || fail "not one metainfo file: $*"
METAINFO=$1
[ -f "$ROOT/usr/share/man/man6/detonix.6.gz" ] || fail "no man page in section 6"
zcat "$ROOT/usr/share/man/man6/detonix.6.gz" >"$WORK/man"
for what in DETONIX_PACK_PASSWORD "EXIT STATUS" CONTROLS; do
    grep -q "$what" "$WORK/man" || fail "the man page says nothing of $what"
done

# the meeting point: its program, its man page, its systemd unit
[ -x "$ROOT/usr/sbin/detonix-meet" ] || fail "no program /usr/sbin/detonix-meet"
"$ROOT/usr/sbin/detonix-meet" --help | grep -q -- --turn-secret-file || fail "detonix-meet --help says nothing of --turn-secret-file"
zcat "$ROOT/usr/share/man/man8/detonix-meet.8.gz" 2>/dev/null | grep -q LoadCredential ||
    fail "no man page of detonix-meet in section 8, or it says nothing of the relay's secret"
UNIT="$ROOT/usr/lib/systemd/system/detonix-meet.service"
for what in '^ExecStart=/usr/sbin/detonix-meet ' '^DynamicUser=yes' '^Restart=on-failure' '^WantedBy='; do
    grep -q "$what" "$UNIT" 2>/dev/null || fail "the meeting point's unit has no $what"
done
dpkg-deb -f "$DEB" Depends | grep -q libssl3 || fail "the package does not depend on libssl3 (libcrypto)"

note "lintian"
lintian --fail-on error --display-info "$DEB" >"$WORK/lintian" 2>&1 && st=0 || st=$?
grep -v "running with root privileges" "$WORK/lintian" || true
[ "$st" -eq 0 ] || fail "lintian found errors"

note "desktop-file-validate, appstreamcli validate"
desktop-file-validate "$DESKTOP" || fail "desktop-file-validate"
appstreamcli validate --no-net "$METAINFO" || fail "appstreamcli validate"

if [ "$(id -u)" -ne 0 ]; then
    note "not root: installing the package is skipped"
    note "ok"
    exit 0
fi
installed() { [ "$(dpkg-query -W -f '${db:Status-Status}' detonix 2>/dev/null)" = installed ]; }
if installed; then
    note "detonix is installed on this machine already: installing the package is skipped"
    note "ok"
    exit 0
fi

# Whatever happens below, the machine is left without the package.
INSTALLED=""
finish() {
    cleanup
    [ -z "$INSTALLED" ] || apt-get purge -y -q detonix >/dev/null 2>&1 || true
}
trap finish EXIT
apt_get() {
    DEBIAN_FRONTEND=noninteractive apt-get -y -q -o DPkg::Lock::Timeout=300 "$@"
}

note "apt-get install ./$(basename "$DEB")"
INSTALLED=yes
(cd "$WORK/pkg" && apt_get install "./$(basename "$DEB")") >"$WORK/apt" 2>&1 ||
    fail "apt-get install failed: $(tail -n 20 "$WORK/apt")"
dpkg-query -L detonix >"$WORK/files"
# a player's PATH on Debian
on_path=$(env PATH=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games sh -c 'command -v detonix')
[ "$on_path" = /usr/games/detonix ] || fail "detonix is not on a player's PATH: '$on_path'"

note "the desktop entry's Exec line, started from a folder without packs"
# (the entry's own, the first: its actions have theirs)
exec_line=$(sed -n 's/^Exec=//p' /usr/share/applications/detonix.desktop | head -n 1 |
    sed 's/ *%[fFuUick]//g')
[ -n "$exec_line" ] || fail "the installed desktop entry has no Exec line"
GAME_DIR="$WORK/elsewhere"
mkdir -p "$GAME_DIR"
DETONIX=$exec_line
DATA_DIR=/usr/share/games/detonix # the colours the title must show
start_display
export SDL_AUDIODRIVER=dummy
start_game
wait_for title 20 title_prompt
[ "$(readlink "/proc/$GAME_PID/cwd")" = /usr/share/games/detonix ] ||
    fail "the game runs in $(readlink "/proc/$GAME_PID/cwd"), not with its packs"
press Escape 200
wait_game 10
[ "$STATUS" -eq 0 ] || fail "status $STATUS after ESC"

note "apt-get purge detonix"
apt_get purge detonix >"$WORK/apt" 2>&1 || fail "apt-get purge failed: $(tail -n 20 "$WORK/apt")"
INSTALLED=""
! installed || fail "still installed after the purge"
left=""
while read -r path; do
    # folders others share (/usr/share/icons/hicolor/...) may stay; ours go
    case "$path" in
    *detonix*) if [ -e "$path" ]; then left="$left $path"; fi ;;
    *) if [ -e "$path" ] && [ ! -d "$path" ]; then left="$left $path"; fi ;;
    esac
done <"$WORK/files"
# and nothing its scripts could have made where a game keeps things
for dir in /usr/games /usr/lib/games /usr/share/games /usr/share/applications /usr/share/metainfo \
    /usr/share/icons /usr/share/man /usr/share/doc /etc /var/games /var/lib/dpkg/info; do
    found=$(find "$dir" -name '*detonix*' 2>/dev/null | tr '\n' ' ')
    [ -z "$found" ] || left="$left $found"
done
[ -z "$left" ] || fail "left behind:$left"
note "nothing left behind of $(wc -l <"$WORK/files") paths"
note "ok"
