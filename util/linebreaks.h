#pragma once

#include <QString>
#include <QStringView>

// Line breaks inside a name or a path: a file name may hold any of them, and a row or a message
// that shows the name on its line shows each as a mark instead.
namespace LineBreaks {

// DOWNWARDS ARROW WITH CORNER LEFTWARDS: where a name holds a line break.
inline constexpr QChar mark{0x21B5};

// Characters that end a line of text.
inline bool isLineBreak(QChar c)
{
    switch (c.unicode()) {
    case 0x000A: // line feed
    case 0x000B: // line tabulation
    case 0x000C: // form feed
    case 0x000D: // carriage return
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
        return true;
    default:
        return false;
    }
}

// The text with each line break shown as the mark; a carriage return and line feed, which
// end one line, make one mark.
inline QString marked(QStringView text)
{
    QString result;
    result.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (!isLineBreak(c)) {
            result += c;
            continue;
        }
        result += mark;
        if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
            ++i;
    }
    return result;
}

} // namespace LineBreaks
