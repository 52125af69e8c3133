#!/bin/sh
# Runs a program of the Windows build on Wine's own Windows platform, drawing on an X display of
# its own, in a Wine prefix of its own:   on-display.sh WINE_RUN PREFIX PROGRAM [ARGUMENTS...]
# WINE_RUN is the build's wine-run.sh. Wine ties its server to the display it starts with, so
# the prefix's server ends with the display.
set -eu
wine_run=$1 prefix=$2
shift 2

# Fonts to add to the prefix's own (KORVELA_WINE_FONTS, a folder), as a Windows has them.
if [ -n "${KORVELA_WINE_FONTS:-}" ]; then
    if ! ls "$KORVELA_WINE_FONTS"/*.ttf >/dev/null 2>&1; then
        echo "on-display.sh: no fonts in $KORVELA_WINE_FONTS (./dev windows-test unpacks fonts-wine there)" >&2
        exit 1
    fi
    mkdir -p "$prefix/drive_c/windows/Fonts"
    cp -f "$KORVELA_WINE_FONTS"/* "$prefix/drive_c/windows/Fonts/"
fi

# The X server picks a free display number itself and reports it.
number_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$number_file" 2>/dev/null &
xvfb=$!
stop() {
    WINEPREFIX=$prefix wineserver -k 2>/dev/null || true
    kill "$xvfb" 2>/dev/null || true
    rm -f "$number_file"
}
trap stop EXIT
for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    kill -0 "$xvfb" 2>/dev/null || { echo "on-display.sh: Xvfb did not start" >&2; exit 1; }
    sleep 0.1
done
[ -s "$number_file" ] || { echo "on-display.sh: Xvfb gave no display" >&2; exit 1; }

# Settings to add to the prefix's registry before the program starts (KORVELA_WINE_REGISTRY, a
# .reg file), such as a colour scheme.
if [ -n "${KORVELA_WINE_REGISTRY:-}" ]; then
    DISPLAY=:$(cat "$number_file") KORVELA_WINEPREFIX=$prefix \
        "$wine_run" regedit /S "Z:$(printf '%s' "$KORVELA_WINE_REGISTRY" | tr / '\\')"
fi

status=0
DISPLAY=:$(cat "$number_file") KORVELA_WINEPREFIX=$prefix QT_QPA_PLATFORM=windows \
    "$wine_run" "$@" || status=$?
exit "$status"
