#pragma once

#include <QString>

namespace BidiText {

// A path, a file name or a playlist line inside an Arabic sentence, set apart so that it reads
// left to right as the system and the file list write it: "/home/x/موسيقى/a.m3u" keeps its
// order instead of being reshuffled around its Arabic part, and direction marks inside a name
// cannot reach the sentence around it.
inline QString isolate(const QString &text)
{
    // LEFT-TO-RIGHT ISOLATE ... POP DIRECTIONAL ISOLATE
    return QChar(0x2066) + text + QChar(0x2069);
}

} // namespace BidiText
