#pragma once

#include <QtGlobal> // Q_OS_WIN

// How a platform spells and compares paths: Windows with drive letters, "\\server\share", either
// separator and letter case ignored; Unix with "/" alone and letter case kept. Rules that read
// paths take the style as an argument, so that both can be tried on either platform.
enum class PathStyle {
    Unix,
    Windows,
};

#ifdef Q_OS_WIN
constexpr PathStyle nativePathStyle = PathStyle::Windows;
#else
constexpr PathStyle nativePathStyle = PathStyle::Unix;
#endif
