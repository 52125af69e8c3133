#!/usr/bin/env bash
# Installs the Debian package as a user of a fresh Debian 12 would, and takes it away again:
#   tst_deb.sh DEB
# On a copy of a Debian 12 root made by debootstrap (once, kept in ~/.cache/korvela, or
# KORVELA_CACHE), `apt install ./korvela_*.deb` must pull in what the program needs and none of
# the tools that build it; the installed korvela then starts on an Xvfb display outside the root,
# is driven there with xdotool to save a playlist, and answers --version with the package's
# version; the installed desktop entry and metadata pass their validators; and
# `apt remove --purge korvela` leaves no file of it. The root's packages come from the machine's
# own Debian mirror, read from its apt configuration.
# Exits 77 (skipped) only without root or without debootstrap; `./dev deb-test` installs it.
set -euo pipefail

skip() {
    echo "SKIP: $*"
    exit 77
}
failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}
die() {
    echo "FAIL: $*"
    exit 1
}

[ $# -eq 1 ] || die "usage: tst_deb.sh DEB"
[ "$(id -u)" -eq 0 ] || skip "tst_deb needs root, for debootstrap, chroot and mount"
command -v debootstrap >/dev/null 2>&1 || skip "debootstrap is not installed"
for tool in Xvfb xdotool desktop-file-validate appstreamcli dpkg-deb flock; do
    command -v "$tool" >/dev/null 2>&1 || die "$tool is not installed"
done
deb=$(realpath "$1")
[ -f "$deb" ] || die "no package at $1"
version=$(dpkg-deb -f "$deb" Version)
arch=$(dpkg-deb -f "$deb" Architecture)
release=bookworm
started=$SECONDS
phase() {
    echo "--- $* ($((SECONDS - started)) s)"
}

# The machine's Debian entries for the release, its updates and its security updates.
entries=$("$(dirname "$0")/../windows/debian-entries.sh" "$release" deb)
# debootstrap takes the first address that serves the release itself.
mirror=$(printf '%s\n' "$entries" | awk -v release="$release" '
    /^URIs:/ { split($0, u, " "); uri = u[2] }
    /^Suites:/ { for (i = 2; i <= NF; i++) if ($i == release) { print uri; exit } }')
[ -n "$mirror" ] || die "no Debian $release entry in /etc/apt/sources.list(.d) to install from"

# --- the fresh root, made once --------------------------------------------------------------
cache=${KORVELA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvela}/debootstrap
base=$cache/$release-$arch
archives=$cache/archives
mkdir -p "$cache" "$archives/partial"
exec 9>"$cache/$release.lock"
flock 9 # one debootstrap at a time; a second run waits and then finds the root made
if [ ! -f "$base.complete" ]; then
    phase "debootstrap $release (kept in $cache for later runs)"
    rm -rf "$base" "$base.partial"
    if ! debootstrap --arch="$arch" --cache-dir="$archives" "$release" "$base.partial" "$mirror" \
        >"$cache/debootstrap.log" 2>&1; then
        tail -n 30 "$cache/debootstrap.log"
        die "debootstrap failed: see $cache/debootstrap.log"
    fi
    mv "$base.partial" "$base"
    touch "$base.complete"
fi
flock -u 9

# --- a copy of it for this run ----------------------------------------------------------------
# An overlay over the kept root, or a copy of it where overlays cannot be mounted.
work=$(mktemp -d "${TMPDIR:-/tmp}/korvela-deb-test.XXXXXX")
root=$work/root
mkdir -p "$root" "$work/upper" "$work/overlay-work"
xvfb_pid= korvela_pid=
cleanup() {
    [ -n "$korvela_pid" ] && kill "$korvela_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    # Every mount under the root, the deepest first, then the root itself.
    awk -v root="$root" '$2 == root || index($2, root "/") == 1 { print $2 }' /proc/mounts |
        sort -r | while read -r point; do
        umount "$point" 2>/dev/null || umount -l "$point"
    done
    if awk -v work="$work" 'index($2, work) == 1 { found = 1 } END { exit !found }' \
        /proc/mounts; then
        echo "tst_deb: $work is still mounted; left as it is"
    else
        rm -rf "$work"
    fi
}
trap cleanup EXIT
if ! mount -t overlay overlay \
    -o "lowerdir=$base,upperdir=$work/upper,workdir=$work/overlay-work" "$root" 2>/dev/null; then
    cp -a "$base/." "$root/"
fi
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
mount --bind /dev/pts "$root/dev/pts"
# The downloads are kept beside the root, so that later runs fetch only what changed.
mount --bind "$archives" "$root/var/cache/apt/archives"
cp /etc/resolv.conf "$root/etc/resolv.conf"
: >"$root/etc/apt/sources.list"
printf '%s\n' "$entries" >"$root/etc/apt/sources.list.d/debian.sources"

in_root() {
    chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin LANG=C.UTF-8 \
        DEBIAN_FRONTEND=noninteractive "$@"
}
# apt in the root, one run's at a time: the roots of runs side by side share the downloads, and
# apt gives up at once when another apt holds them.
apt_in_root() {
    (
        flock --wait 900 8 || die "another run's apt held the downloads for 15 minutes"
        in_root "$@"
    ) 8>"$cache/archives.lock"
}
installed_packages() {
    in_root dpkg-query -W -f '${db:Status-Abbrev} ${Package}\n' |
        awk '$1 == "ii" { print $2 }' | sort
}

# --- apt install ./korvela_VERSION_amd64.deb --------------------------------------------------
phase "apt install ./$(basename "$deb")"
installed_packages >"$work/before.txt"
install -m 644 "$deb" "$root/tmp/"
# apt itself, unlike apt-get, deletes what it downloaded once it is installed; kept, the next run
# downloads nothing that has not changed.
install_command="cd /tmp && apt install -y -o APT::Keep-Downloaded-Packages=true ./${deb##*/}"
if ! apt_in_root apt-get update >"$work/apt.log" 2>&1 ||
    ! apt_in_root sh -c "$install_command" >>"$work/apt.log" 2>&1; then
    tail -n 40 "$work/apt.log"
    die "apt could not install the package"
fi
installed_packages >"$work/after.txt"
added=$(comm -13 "$work/before.txt" "$work/after.txt")
echo "apt added $(printf '%s\n' "$added" | wc -l) packages:" $added
printf '%s\n' "$added" | grep -qx korvela || fail "korvela is not installed"
# What the windows need: the Arabic fonts, Qt's Arabic translation and the platform plugin.
for needed in fonts-noto-core fonts-hosny-amiri qt6-translations-l10n fonts-noto-color-emoji \
    libqt6widgets6; do
    printf '%s\n' "$added" | grep -qx "$needed" || fail "apt did not install $needed"
done
# Nothing of what builds it: no compiler, build system, packaging tool or headers.
tools='gcc|g\+\+|cpp|clang|binutils|make|cmake|ninja-build|pkgconf|pkg-config|debhelper|dh-.*'
tools="$tools|dpkg-dev|devscripts|lintian|qt6-base-dev.*|.*-dev"
built_with=$(printf '%s\n' "$added" | grep -E "^($tools)(-[0-9.]+)?\$" || true)
[ -z "$built_with" ] || fail "apt installed build tools:" $built_with

# --- korvela started and a playlist saved -----------------------------------------------------
phase "korvela on Xvfb"
in_root useradd --create-home --shell /bin/sh listener
uid=$(in_root id -u listener)
gid=$(in_root id -g listener)
music=/home/listener/music
in_root install -d -o listener -g listener "$music"
for name in b.mp3 a.mp3 c.mp3; do
    in_root install -m 644 -o listener -g listener /dev/null "$music/$name"
done
mkdir -p "$root/tmp/.X11-unix"
mount --bind /tmp/.X11-unix "$root/tmp/.X11-unix"
Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
[ -s "$work/display" ] || die "Xvfb did not start: $(cat "$work/xvfb.log")"
export DISPLAY=:$(cat "$work/display")
chroot --userspec="$uid:$gid" "$root" env -i PATH=/usr/bin:/bin HOME=/home/listener \
    USER=listener LOGNAME=listener LANG=C.UTF-8 DISPLAY="$DISPLAY" \
    sh -c "cd $music && exec korvela" >"$work/korvela.log" 2>&1 &
korvela_pid=$!
screenshot() {
    if command -v import >/dev/null 2>&1; then
        import -window root "$(dirname "$deb")/tst_deb-$1.png" 2>/dev/null &&
            echo "the screen: $(dirname "$deb")/tst_deb-$1.png"
    fi
}
if ! window=$(timeout 60 xdotool search --sync --onlyvisible --name '^Korvela$' | head -n 1) ||
    [ -z "$window" ]; then
    cat "$work/korvela.log"
    die "the installed korvela showed no main window"
fi
xdotool windowfocus "$window"
# Tab goes from the folder tree to the file list, Execute, the chosen files and Select all,
# which chooses the three files; Shift+Tab goes back to Execute, which opens the save dialog
# with the focus in its name box. Each action waits for the one before it.
xdotool key --delay 100 Tab Tab Tab Tab space shift+Tab shift+Tab space
if ! dialog=$(timeout 30 xdotool search --sync --onlyvisible --name 'حفظ قائمة التشغيل' |
    head -n 1) || [ -z "$dialog" ]; then
    screenshot no-save-dialog
    cat "$work/korvela.log"
    die "Execute opened no save dialog"
fi
xdotool windowfocus "$dialog"
xdotool type --delay 20 "$music/list"
xdotool key Return
playlist=$root$music/list.m3u
for _ in $(seq 300); do
    [ -s "$playlist" ] && break
    sleep 0.1
done
expected=$(printf '%s\r\n%s\r\n%s' "$music/a.mp3" "$music/b.mp3" "$music/c.mp3")
if [ ! -f "$playlist" ]; then
    screenshot no-playlist
    cat "$work/korvela.log"
    fail "no playlist was saved at $music/list.m3u"
elif [ "$(cat "$playlist")" != "$expected" ]; then
    fail "the playlist holds $(od -c "$playlist" | head -n 5), not the three files' paths"
else
    echo "korvela started, chose the three files and saved $music/list.m3u"
fi
if kill -0 "$korvela_pid" 2>/dev/null; then
    kill "$korvela_pid"
    wait "$korvela_pid" 2>/dev/null || true
else
    fail "korvela ended by itself: $(cat "$work/korvela.log")"
fi
korvela_pid=
answer=$(in_root korvela --version)
[ "$answer" = "Korvela $version" ] ||
    fail "the installed korvela --version says \"$answer\", not Korvela $version"

# --- the installed desktop files, validated --------------------------------------------------
phase "validators"
desktop=$root/usr/share/applications/org.example.korvela.desktop
metainfo=$root/usr/share/metainfo/org.example.korvela.metainfo.xml
if output=$(desktop-file-validate "$desktop" 2>&1); then status=0; else status=$?; fi
if [ "$status" -ne 0 ] || [ -n "$output" ]; then
    fail "desktop-file-validate exited $status: $output"
fi
appstreamcli validate --no-net --pedantic "$metainfo" || fail "appstreamcli validate exited $?"

# --- apt remove --purge korvela ---------------------------------------------------------------
phase "apt remove --purge korvela"
in_root dpkg-query -L korvela >"$work/files.txt"
if ! apt_in_root apt remove --purge -y korvela >"$work/remove.log" 2>&1; then
    cat "$work/remove.log"
    die "apt could not remove the package"
fi
in_root dpkg-query -W korvela >/dev/null 2>&1 && fail "dpkg still knows korvela after the purge"
# A file of the package must be gone, and so must a folder of it unless another package has it.
while read -r path; do
    if [ -L "$root$path" ] || [ -f "$root$path" ]; then
        fail "left after the purge: $path"
    elif [ -d "$root$path" ] && ! in_root dpkg-query -S "$path" >/dev/null 2>&1 &&
        [ -z "$(ls -A "$root$path")" ]; then
        fail "left after the purge: the empty folder $path"
    fi
done <"$work/files.txt"
leftovers=$(cd "$root" && find etc usr var -iname '*korvela*' 2>/dev/null || true)
[ -z "$leftovers" ] || fail "left after the purge:" $leftovers

phase "done"
if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "installed, started, saved a playlist and purged: $(basename "$deb")"
