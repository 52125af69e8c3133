#!/bin/sh
# Makes the Windows packages of a Windows build:   package.sh BUILD_DIR OUT_DIR
#   OUT_DIR/korvela-VERSION-windows-x64.zip        the portable folder Korvela\
#   OUT_DIR/korvela-VERSION-windows-x64-setup.exe  the installer
# and prints their paths.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

version=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$build/CMakeCache.txt")
zip=$out/korvela-$version-windows-x64.zip
setup=$out/korvela-$version-windows-x64-setup.exe
stage=$out/stage
rm -rf "$stage" "$zip" "$setup"

cmake --install "$build" --prefix "$stage/Korvela" >/dev/null
# The debugging information stays behind: the libraries shrink to a third.
strip=$(sed -n 's/^CMAKE_STRIP:FILEPATH=//p' "$build/CMakeCache.txt")
find "$stage/Korvela" -name '*.dll' -o -name '*.exe' | while read -r file; do
    "$strip" --strip-unneeded "$file"
done
(cd "$stage" && zip -q -r -X "$zip" Korvela)

# The installer's lists of files, from the folder: each folder made and its files put there,
# and for the uninstaller each file deleted and then each folder, the deepest first.
windows_path() { # ./a/b -> $INSTDIR\a\b
    printf '$INSTDIR%s' "${1#.}" | tr / '\\'
}
(
    cd "$stage/Korvela"
    find . -type d | sort | while read -r dir; do
        printf 'SetOutPath "%s"\n' "$(windows_path "$dir")"
        find "$dir" -maxdepth 1 -type f | sort | while read -r file; do
            printf 'File "%s"\n' "$stage/Korvela/${file#./}"
        done
    done >"$stage/install.nsh"
    find . -type f | sort | while read -r file; do
        printf 'Delete "%s"\n' "$(windows_path "$file")"
    done >"$stage/uninstall.nsh"
    find . -mindepth 1 -type d | sort -r | while read -r dir; do
        printf 'RMDir "%s"\n' "$(windows_path "$dir")"
    done >>"$stage/uninstall.nsh"
)
# The size of the installed folder in KiB, for the list of installed programs.
size=$(du -sk "$stage/Korvela" | cut -f1)
makensis -V2 -DVERSION="$version" -DINSTALL_LIST="$stage/install.nsh" \
    -DUNINSTALL_LIST="$stage/uninstall.nsh" -DOUTFILE="$setup" -DESTIMATED_SIZE="$size" \
    -DICON="$here/../resources/korvela.ico" "$here/korvela.nsi"

echo "$zip"
echo "$setup"
