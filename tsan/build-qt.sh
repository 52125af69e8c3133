#!/usr/bin/env bash
# Builds Qt's base module for this machine with ThreadSanitizer, from Debian's qt6-base source
# package (the one windows/build-qt.sh fetches), once, into a cache outside the clone, and
# prints its prefix. Debian's own Qt is not instrumented: every lock and atomic inside it is
# hidden from ThreadSanitizer, which then reports its thread hand-offs as races by the thousand.
#
# Like the Windows build, the prefix is named after the Qt version and a hash of the options, a
# finished prefix is reused, and the cache is KORVELA_CACHE, by default ~/.cache/korvela.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

QT_VERSION=6.4.2
cache=${KORVELA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvela}

QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_sanitize_thread=ON
  # What the program and its tests use: Core, Gui, Widgets, Concurrent, Test, and the offscreen
  # platform. No window system (the tests run offscreen), no D-Bus (its accessibility bridge is
  # tried by the screen-reader tests, against Debian's Qt). As in Debian's Qt, names are
  # compared by ICU and the event loop is GLib's.
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_opengl=OFF
  -DFEATURE_xcb=OFF
  -DFEATURE_glib=ON
  -DFEATURE_icu=ON
  # Fonts come from fontconfig, as in Debian's Qt, which needs the system's FreeType; the
  # other third-party libraries are Qt's own copies.
  -DFEATURE_fontconfig=ON
  -DFEATURE_system_freetype=ON
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
)

key=$(printf '%s\n' "${QT_OPTIONS[@]}" | sha256sum | cut -c1-12)
prefix=$cache/qt-$QT_VERSION-tsan-$key

if [ "${1:-}" = --prefix ]; then # only say where it goes
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/qt-$QT_VERSION-tsan-$key.lock"
flock 9 # one build at a time; a second caller waits and then finds the prefix ready

if [ -f "$prefix/.complete" ]; then
  echo "$prefix"
  exit 0
fi

src=$("$here/../windows/build-qt.sh" --source | tail -n 1)
build=$cache/build/qt-$QT_VERSION-tsan-$key
rm -rf "$build" "$prefix"
mkdir -p "$prefix" "$build"
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_INSTALL_PREFIX="$prefix" "${QT_OPTIONS[@]}"
# A shared machine: as many compilers as CMake's default would start, at a lower priority.
nice -n 5 cmake --build "$build" --parallel "${QT_JOBS:-$(nproc)}"
cmake --install "$build"
# The translations are Debian's (qt6-translations-l10n): the program's message boxes and the
# tests read Qt's Arabic words from them.
rm -rf "$prefix/translations"
ln -s /usr/share/qt6/translations "$prefix/translations"
rm -rf "$build"
touch "$prefix/.complete"
echo "$prefix"
