#pragma once

#include <QRegularExpression>
#include <QString>

// Checks on the Arabic messages that the tests read.
namespace TestMessages {

// The text set apart left to right inside a sentence: a path or a name.
inline QString isolated(const QString &text)
{
    return QChar(0x2066) + text + QChar(0x2069);
}

// The message's own words: the message without the paths and names set apart in it. None of
// them is English text of the system's.
inline bool speaksOnlyArabic(const QString &message)
{
    QString words = message;
    words.remove(QRegularExpression(QStringLiteral("\u2066[^\u2069]*\u2069")));
    return !words.contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

} // namespace TestMessages
