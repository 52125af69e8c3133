#!/bin/sh
# Installs the build into a fresh prefix and checks what a desktop needs to list and start
# Korvela: the program, its desktop entry, its icon at every size of the hicolor theme and its
# AppStream metadata are installed, name one another, and pass Debian's validators; its manual
# page is installed and formats without a warning. Exits 77 (skipped) only when a validator or
# groff is not installed; `./dev test` installs them.
#   tst_install.sh CMAKE BUILD_DIR PREFIX
set -eu
cmake=$1
build=$2
prefix=$3
id=org.example.korvela

for tool in desktop-file-validate appstreamcli groff; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

rm -rf "$prefix"
"$cmake" --install "$build" --prefix "$prefix"

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

desktop=$prefix/share/applications/$id.desktop
metainfo=$prefix/share/metainfo/$id.metainfo.xml
icons=$prefix/share/icons/hicolor
[ -x "$prefix/bin/korvela" ] || fail "no program at bin/korvela"
[ -f "$desktop" ] || fail "no desktop entry at ${desktop#"$prefix"/}"
[ -f "$metainfo" ] || fail "no metadata at ${metainfo#"$prefix"/}"

# A PNG starts with \211PNG; its width and height are the big-endian words at bytes 16 to 23.
png_size() {
    od -An -tu1 -N24 "$1" | tr -s ' \n' ' ' | awk '{
        if ($2 != 80 || $3 != 78 || $4 != 71) { print "not a PNG"; exit }
        printf "%dx%d\n", (($17 * 256 + $18) * 256 + $19) * 256 + $20,
                          (($21 * 256 + $22) * 256 + $23) * 256 + $24 }'
}
for size in 16 22 24 32 48 64 128 256; do
    icon=$icons/${size}x$size/apps/$id.png
    if [ ! -f "$icon" ]; then
        fail "no icon at ${icon#"$prefix"/}"
        continue
    fi
    actual=$(png_size "$icon")
    [ "$actual" = "${size}x$size" ] || fail "${icon#"$prefix"/} is $actual, not ${size}x$size"
done
grep -q '<svg' "$icons/scalable/apps/$id.svg" 2>/dev/null || fail "no scalable SVG icon"
manual=$prefix/share/man/man1/korvela.1
if [ ! -f "$manual" ]; then
    fail "no manual page at ${manual#"$prefix"/}"
else
    # groff's warnings as lintian asks for them: a clean page prints none.
    if output=$(LC_ALL=C.UTF-8 groff -man -Tutf8 -ww -z "$manual" 2>&1); then :; else
        fail "groff exited $? on the manual page"
    fi
    [ -z "$output" ] || fail "the manual page has warnings: $output"
fi

if [ "$failures" -eq 0 ]; then
    # The entry starts the installed program and shows the installed icon; the metadata
    # launches that entry.
    exec_key=$(sed -n 's/^Exec=//p' "$desktop")
    [ -x "$prefix/bin/${exec_key%% *}" ] || fail "Exec=$exec_key is not the installed program"
    icon_key=$(sed -n 's/^Icon=//p' "$desktop")
    [ "$icon_key" = "$id" ] || fail "Icon=$icon_key is not the installed icon $id"
    grep -q "<id>$id</id>" "$metainfo" || fail "the metadata's id is not $id"
    grep -q "<launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" ||
        fail "the metadata does not launch $id.desktop"

    # desktop-file-validate prints nothing for a clean entry, hints included.
    if output=$(desktop-file-validate "$desktop" 2>&1); then status=0; else status=$?; fi
    if [ "$status" -ne 0 ] || [ -n "$output" ]; then
        fail "desktop-file-validate exited $status:"
        echo "$output"
    fi

    # Pedantic notes are printed for the log; only a warning or an error fails.
    if appstreamcli validate --no-net --pedantic "$metainfo"; then :; else
        fail "appstreamcli validate exited $?"
    fi
    # validate-tree also reads the metadata beside the desktop entry it launches.
    if output=$(appstreamcli validate-tree --no-net "$prefix" 2>&1); then :; else
        fail "appstreamcli validate-tree exited $?:"
        echo "$output"
    fi
fi

if [ "$failures" -ne 0 ]; then
    echo "$failures failed"
    exit 1
fi
echo "installed and valid: $prefix"
