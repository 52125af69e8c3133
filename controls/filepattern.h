#pragma once

#include <QString>
#include <QStringList>

// A file-name pattern as the user types it into the extension box, matched the way the
// Windows file list matches it: letter case ignored, "*" for any run of characters, "?" for
// one character, several patterns separated by ";". Every other character, "[" and "]"
// included, stands for itself. A pattern that ends in ".*" also lets through names that have
// no full stop at all, so "*.*" lets every name through.
class FilePattern
{
public:
    FilePattern() : FilePattern(QStringLiteral("*.*")) {}
    explicit FilePattern(const QString &pattern);

    QString text() const { return m_text; }
    bool matches(const QString &name) const;

private:
    QString m_text;
    QStringList m_parts; // case-folded, empty parts dropped
};
