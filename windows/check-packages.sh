#!/bin/sh
# Tries the Windows packages of a Windows build under Wine, in the Arabic locale, in a Wine
# prefix of its own under WORK_DIR:   check-packages.sh BUILD_DIR WORK_DIR
# The zip is unpacked and its program started and closed; the installer is run silently, the
# installed program started and closed, the uninstaller run silently, and then the files of
# drive C: and the list of installed programs must be as they were before the installer ran.
# Wine draws the windows on an X display: without one, the check starts its own Xvfb.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1280x800x24" sh "$0" "$@"
fi
build=$(cd "$1" && pwd)
mkdir -p "$2"
work=$(cd "$2" && pwd)

fail() {
    echo "check-packages: $*" >&2
    exit 1
}

# A prefix of its own, made with the display set, so that Wine's X11 driver loads.
export WINEPREFIX="$work/wineprefix" WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml,winemenubuilder.exe="
export LANG=ar_SA.UTF-8 LC_ALL=ar_SA.UTF-8
locale -a | grep -qix ar_SA.utf8 || fail "the locale ar_SA.UTF-8 is missing"
unset QT_QPA_PLATFORM
rm -rf "$WINEPREFIX"
trap 'wineserver -k 2>/dev/null || true' EXIT
wineboot --init
wineserver -w

set -- $("$here/package.sh" "$build" "$work")
zip=$1 setup=$2
drive_c=$WINEPREFIX/drive_c
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall\Korvela'

# Starts a korvela.exe in the current folder, waits for its main window, closes it as Windows
# does (WM_CLOSE) and expects the program to end by itself with exit code 0.
start_and_close() { # windows path of korvela.exe
    wine "$1" &
    pid=$!
    if ! timeout 120 xdotool search --sync --onlyvisible --name '^Korvela$' >/dev/null; then
        kill "$pid" 2>/dev/null || true
        fail "$1: no main window"
    fi
    # The first paint and the start folder's listing come next; a fault there ends the program
    # before it is closed.
    sleep 3
    wine taskkill /im korvela.exe >/dev/null
    for _ in $(seq 60); do
        kill -0 "$pid" 2>/dev/null || break
        sleep 0.5
    done
    if kill -0 "$pid" 2>/dev/null; then
        wine taskkill /f /im korvela.exe >/dev/null 2>&1 || true
        fail "$1: still running 30 s after closing"
    fi
    status=0
    wait "$pid" || status=$?
    [ "$status" -eq 0 ] || fail "$1: exit code $status after closing"
}

snapshot() {
    (cd "$drive_c" && find . -path ./windows -prune -o -print | sort)
}

# The program file: its manifest, its version information in English and Arabic, and its icon
# in every size Windows asks for.
python3 - "$work/stage/Korvela/korvela.exe" <<'PYTHON' || fail "korvela.exe lacks the resources above"
import struct, sys
data = open(sys.argv[1], "rb").read()
missing = [text for text in (
    b'level="asInvoker"', b"{8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a}", b">PerMonitorV2<",
    b">true</longPathAware>") if text not in data]
for text in ("040904B0", "040104B0", "CompanyName", "LegalCopyright", "ProductName",
             "The Korvela developers", "\u0641\u0631\u064a\u0642 \u0643\u0648\u0631\u0641\u064a\u0644\u0627"):
    if text.encode("utf-16-le") not in data:
        missing.append(text)
# The icon group: a header (0, 1, count) and 14 bytes for each picture, its width first (0 for 256).
header = struct.pack("<HHH", 0, 1, 8)
at = data.find(header)
sizes = sorted(data[at + 6 + 14 * i] or 256 for i in range(8)) if at >= 0 else []
if sizes != [16, 20, 24, 32, 40, 48, 64, 256]:
    missing.append("icon sizes %s" % sizes)
for what in missing:
    print("check-packages: not in korvela.exe:", what, file=sys.stderr)
sys.exit(1 if missing else 0)
PYTHON
echo "check-packages: korvela.exe has its manifest, version information and icon sizes"

# The version of the build (project()'s) in the program's and the installer's version
# information: the numbers Windows compares and the texts that Properties shows.
version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
python3 - "$version" "$work/stage/Korvela/korvela.exe" "$setup" <<'PYTHON' ||
import re, struct, sys
version = sys.argv[1]
numbers = [int(n) for n in version.split(".")] + [0, 0, 0]
wanted = ((numbers[0] << 16) | numbers[1], (numbers[2] << 16) | numbers[3])
failed = False
for path in sys.argv[2:]:
    data = open(path, "rb").read()
    # VS_FIXEDFILEINFO: its signature, its structure's version, then the file's and the
    # product's version, each as two 32-bit words.
    at = data.find(struct.pack("<I", 0xFEEF04BD))
    fixed = struct.unpack_from("<6I", data, at)[2:] if at >= 0 else ()
    if fixed[:2] != wanted or fixed[2:] != wanted:
        print("check-packages: %s: version numbers %s, not %s" % (path, fixed, version),
              file=sys.stderr)
        failed = True
    for key in ("FileVersion", "ProductVersion"):
        text = re.escape(key.encode("utf-16-le")) + b"\0\0(?:\0\0)?" + \
            re.escape(version.encode("utf-16-le")) + b"\0\0"
        if not re.search(text, data):
            print("check-packages: %s: no %s %s" % (path, key, version), file=sys.stderr)
            failed = True
sys.exit(1 if failed else 0)
PYTHON
    fail "the version information is not $version"
echo "check-packages: korvela.exe and the installer are version $version"

# The portable zip, unpacked and run where it lies, and once more started in a folder of names
# with emoji that only a colour emoji font has, which the program lists as it starts.
mkdir -p "$drive_c/Portable"
(cd "$drive_c/Portable" && cmake -E tar xf "$zip")
start_and_close 'C:\Portable\Korvela\korvela.exe'
mkdir -p "$work/names"
touch "$work/names/flag 🇸🇦.mp3" "$work/names/note 🎵.mp3" "$work/names/نشيد.mp3"
(cd "$work/names" && start_and_close 'C:\Portable\Korvela\korvela.exe')
echo "check-packages: the zip's program started and closed, also in a folder of emoji names"

# The installer, silently.
snapshot >"$work/before.txt"
wine "$setup" /S
wineserver -w
installed="$drive_c/Program Files/Korvela"
[ -f "$installed/korvela.exe" ] || fail "no korvela.exe in C:\\Program Files\\Korvela"
[ -f "$installed/platforms/qwindows.dll" ] || fail "the platform plugin was not installed"
[ -f "$drive_c/ProgramData/Microsoft/Windows/Start Menu/Programs/Korvela.lnk" ] ||
    fail "no Start-menu shortcut"
wine reg query "$uninstall_key" >/dev/null 2>&1 || fail "not in the list of installed programs"
for value in DisplayName DisplayVersion DisplayIcon Publisher EstimatedSize URLInfoAbout; do
    wine reg query "$uninstall_key" /v "$value" >/dev/null 2>&1 ||
        fail "no $value in the list of installed programs"
done
wine reg query "$uninstall_key" /v DisplayVersion 2>/dev/null | tr -d '\r' |
    grep -q "REG_SZ[[:space:]]*$version\$" ||
    fail "the list of installed programs does not say version $version"
# No image format plugins: the program's pictures need none.
[ ! -e "$installed/imageformats" ] || fail "image format plugins were installed"
start_and_close 'C:\Program Files\Korvela\korvela.exe'
echo "check-packages: the installed program started and closed"

# The uninstaller, silently: it runs a copy of itself from the temporary folder, so wait for
# every program of the prefix. That copy is deleted at the next start of Windows, as the
# uninstaller arranges; a restart of the prefix stands for it.
wine 'C:\Program Files\Korvela\uninstall.exe' /S
wineserver -w
wineboot --restart
wineserver -w
snapshot >"$work/after.txt"
diff -u "$work/before.txt" "$work/after.txt" || fail "the uninstaller left the files above"
if wine reg query "$uninstall_key" >/dev/null 2>&1; then
    fail "still in the list of installed programs"
fi
echo "check-packages: the uninstaller left nothing behind"
