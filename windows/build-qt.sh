#!/usr/bin/env bash
# Builds Qt's base module for 64-bit Windows from Debian's qt6-base source package with the
# MinGW-w64 compilers, once, into a cache outside the clone, and prints its prefix. With
# --source it only fetches and unpacks that source (shared with the other Qt builds, such as
# tsan/build-qt.sh's) and prints where it is.
#
# The prefix is named after the Qt version and a hash of the build options and the toolchain,
# so a change to either builds a new Qt beside the old one; a finished prefix is reused.
# The cache is KORVELA_CACHE, by default ~/.cache/korvela (XDG_CACHE_HOME when set).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)

QT_VERSION=6.4.2
cache=${KORVELA_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/korvela}
host_prefix=/usr
host_cmake_dir=/usr/lib/$(gcc -print-multiarch)/cmake

QT_OPTIONS=(
  -DCMAKE_BUILD_TYPE=Release
  -DBUILD_SHARED_LIBS=ON
  -DQT_BUILD_EXAMPLES=OFF
  -DQT_BUILD_TESTS=OFF
  -DFEATURE_sql=OFF
  -DFEATURE_network=OFF
  -DFEATURE_dbus=OFF
  -DFEATURE_printsupport=OFF
  -DFEATURE_vulkan=OFF
  -DFEATURE_icu=OFF
  # The bundled third-party libraries: the MinGW sysroot has none of them.
  -DFEATURE_system_zlib=OFF
  -DFEATURE_system_pcre2=OFF
  -DFEATURE_system_harfbuzz=OFF
  -DFEATURE_system_freetype=OFF
  -DFEATURE_system_png=OFF
  -DFEATURE_system_jpeg=OFF
  -DFEATURE_system_doubleconversion=OFF
  # Debian's source leaves out the tablet header that the Windows platform plugin includes.
  -DFEATURE_tabletevent=OFF
  # OpenGL stays on: the Windows platform plugin of this version does not build without it.
)

key=$( (printf '%s\n' "${QT_OPTIONS[@]}"; cat "$here/mingw-w64.cmake") | sha256sum | cut -c1-12)
prefix=$cache/qt-$QT_VERSION-mingw64-$key

if [ "${1:-}" = --prefix ]; then # only say where it goes
  echo "$prefix"
  exit 0
fi

mkdir -p "$cache"
exec 9>"$cache/qt-$QT_VERSION-mingw64-$key.lock"
flock 9 # one build at a time; a second caller waits and then finds the prefix ready

if [ -f "$prefix/.complete" ] && [ "${1:-}" != --source ]; then
  echo "$prefix"
  exit 0
fi

# --- the source, from a deb-src twin of each of the machine's Debian entries -------------------
# Its own apt folders hold the entries, lists and downloads, so the system's set-up stays as it was.
apt_dir=$cache/apt
src_root=$cache/src
. /etc/os-release
mkdir -p "$apt_dir/sources.list.d" "$apt_dir/lists/partial" "$apt_dir/cache/archives/partial" "$src_root"

"$here/debian-entries.sh" "$VERSION_CODENAME" deb-src >"$apt_dir/sources.list.d/debian-src.sources"
if ! grep -q '^Types: deb-src' "$apt_dir/sources.list.d/debian-src.sources"; then
  echo "No Debian $VERSION_CODENAME entry in /etc/apt/sources.list(.d) to take the source from." >&2
  exit 1
fi

apt_own=(
  -o Dir::Etc::SourceList=/dev/null
  -o Dir::Etc::SourceParts="$apt_dir/sources.list.d"
  -o Dir::State::Lists="$apt_dir/lists"
  -o Dir::Cache="$apt_dir/cache"
  -o APT::Sandbox::User="$(id -un)"
)
src=$src_root/qtbase-$QT_VERSION
if [ ! -f "$src/.unpacked" ]; then
  rm -rf "$src" "$src_root"/qt6-base_*
  apt-get "${apt_own[@]}" update
  (cd "$src_root" && apt-get "${apt_own[@]}" source --download-only qt6-base)
  dsc=$(ls "$src_root"/qt6-base_*.dsc)
  if ! grep -q "^Version: $QT_VERSION[+-]" "$dsc"; then
    echo "Debian's qt6-base source is not Qt $QT_VERSION: $(grep '^Version:' "$dsc")" >&2
    exit 1
  fi
  dpkg-source -x "$dsc" "$src"
  touch "$src/.unpacked"
fi

if [ "${1:-}" = --source ]; then
  echo "$src"
  exit 0
fi

# --- configure, build and install ------------------------------------------------------------
build=$cache/build/qt-$QT_VERSION-mingw64-$key
rm -rf "$build" "$prefix"
mkdir -p "$prefix" "$build"
# The prefix keeps its own copy of the toolchain: the Qt toolchain file loads it from there.
cp "$here/mingw-w64.cmake" "$prefix/mingw-w64.cmake"

cmake -S "$src" -B "$build" -G Ninja \
  -DCMAKE_TOOLCHAIN_FILE="$prefix/mingw-w64.cmake" \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DQT_HOST_PATH="$host_prefix" \
  -DQT_HOST_PATH_CMAKE_DIR="$host_cmake_dir" \
  "${QT_OPTIONS[@]}"
cmake --build "$build" --parallel "$(nproc)"
cmake --install "$build"
rm -rf "$build"
touch "$prefix/.complete"
echo "$prefix"
