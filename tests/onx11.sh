#!/bin/sh
# Runs a test program on an X server of its own (Xvfb), with openbox as its window manager or
# with none, so that the windows meet a real X server: mapping, activation, focus and keys as
# the window system delivers them.
#
#   onx11.sh [--openbox] PROGRAM [ARGS...]
#
# Fails, never skips, when Xvfb (or openbox, when asked for) is missing.
set -eu
manager=
if [ "${1:-}" = --openbox ]; then
    manager=openbox
    shift
fi
for tool in Xvfb xprop $manager; do
    command -v "$tool" >/dev/null 2>&1 || { echo "$tool is not installed" >&2; exit 1; }
done
work=$(mktemp -d)
server=
wm=
cleanup() {
    [ -n "$wm" ] && kill "$wm" 2>/dev/null || true
    [ -n "$server" ] && kill "$server" 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT INT TERM
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >/dev/null 2>&1 &
server=$!
tries=0
while [ ! -s "$work/display" ]; do
    tries=$((tries + 1))
    [ "$tries" -le 100 ] || { echo "Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
DISPLAY=:$(cat "$work/display")
export DISPLAY
unset WAYLAND_DISPLAY
if [ -n "$manager" ]; then
    openbox >/dev/null 2>&1 &
    wm=$!
    # The window manager has taken the screen once it names itself on the root window.
    tries=0
    while ! xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q 'window id'; do
        tries=$((tries + 1))
        [ "$tries" -le 100 ] || { echo "openbox did not start" >&2; exit 1; }
        sleep 0.1
    done
fi
QT_QPA_PLATFORM=xcb "$@"
