#!/bin/sh
# The one version, project()'s in CMakeLists.txt, wherever a user reads it on Linux: korvela
# --version, the AppStream release and the Debian changelog (the Windows program's version
# information and its installer take it from the build, and tst_windows_packages reads it back).
# --help and --version answer without a display; any other argument still opens the window.
#   tst_version.sh KORVELA VERSION SOURCE_DIR
set -eu
korvela=$1
version=$2
source=$3

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# --version and --help, with no display to open.
if answer=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$korvela" --version 2>&1); then
    [ "$answer" = "Korvela $version" ] ||
        fail "korvela --version says \"$answer\", not Korvela $version"
else
    fail "korvela --version exited $?: $answer"
fi
if help=$(env -u DISPLAY -u WAYLAND_DISPLAY QT_QPA_PLATFORM=xcb "$korvela" --help 2>&1); then
    for option in "-h, --help" "-v, --version"; do
        printf '%s\n' "$help" | grep -qF -- "$option" || fail "korvela --help does not list $option"
    done
else
    fail "korvela --help exited $?: $help"
fi

# The newest entry of the Debian changelog, and the newest release of the AppStream metadata
# (the first one listed).
changelog=$(sed -n '1s/^korvela (\([^)]*\)).*/\1/p' "$source/debian/changelog")
[ "$changelog" = "$version" ] ||
    fail "debian/changelog's newest entry is \"$changelog\", not $version"
release=$(sed -n 's/.*<release version="\([^"]*\)".*/\1/p' \
    "$source/resources/org.example.korvela.metainfo.xml" | head -n 1)
[ "$release" = "$version" ] || fail "the metadata's newest release is \"$release\", not $version"

# Any other argument, an option unknown to Korvela and one of Qt's own among them, leaves the
# program as it was: the window opens. -reverse would be -r -e -v, a request for the version,
# were single-dash words read as short options.
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null 2>&1 || fail "$tool is not installed"
done
if [ "$failures" -eq 0 ]; then
    work=$(mktemp -d)
    Xvfb -displayfd 5 -screen 0 1280x800x24 -nolisten tcp 5>"$work/display" 2>/dev/null &
    xvfb=$! program=
    trap 'kill $xvfb $program 2>/dev/null; rm -rf "$work"' EXIT
    for _ in $(seq 100); do
        [ -s "$work/display" ] && break
        sleep 0.1
    done
    DISPLAY=:$(cat "$work/display")
    export DISPLAY
    (cd "$work" && exec env QT_QPA_PLATFORM=xcb "$korvela" --unknown -reverse playlist.m3u) \
        >"$work/log" 2>&1 &
    program=$!
    if ! timeout 30 xdotool search --sync --onlyvisible --name '^Korvela$' >/dev/null; then
        fail "korvela --unknown -reverse playlist.m3u opened no window: $(cat "$work/log")"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "version $version everywhere; other arguments open the window"
