#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A file-name pattern as the user types it into the extension box, matched the way the
// Windows file list matches it: letter case ignored, "*" for any run of characters, "?" for
// one character, several patterns separated by ";". Every other character, "[" and "]"
// included, stands for itself. A pattern that ends in ".*" also lets through names that have
// no full stop at all, so "*.*" lets every name through. A text with no pattern in it (empty,
// or only ";") lets nothing through.
class FilePattern
{
public:
    FilePattern() : FilePattern(QStringLiteral("*.*")) {}
    explicit FilePattern(const QString &pattern);

    QString text() const { return m_text; }
    bool matches(QStringView name) const;

private:
    struct Part
    {
        QString folded;            // case-folded, runs of "*" made one
        qsizetype minimum = 0;     // characters a name needs at least: all but the "*"
        bool anyExtension = false; // ends in ".*"
    };

    QString m_text;
    QList<Part> m_parts; // empty parts dropped
    bool m_matchesAll = false;
};
