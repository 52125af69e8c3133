#pragma once

#include <QList>
#include <QString>
#include <QStringView>

// A file-name pattern as the user types it into the extension box, matched the way the
// Windows file list matches it: letter case ignored, "*" for any run of characters, several
// patterns separated by ";". Every other character, "[" and "]" included, stands for itself,
// with three exceptions around full stops:
// - "?" takes one character, or none where the name has a full stop or ends ("*.mp?" lets
//   "d.mp" through), and never takes a full stop;
// - a full stop at the end of a pattern, or before "*" or "?", also matches the end of the
//   name: "*.mp3." lets "a.mp3" through, "x.*" lets "x" through, so "*.*" lets every name
//   through;
// - a "*" before a full stop never takes the name's last full stop, so "*." lets through only
//   the names without an extension.
// A text with no pattern in it (empty, or only ";") lets nothing through.
class FilePattern
{
public:
    FilePattern() : FilePattern(QStringLiteral("*.*")) {}
    explicit FilePattern(const QString &pattern);

    QString text() const { return m_text; }
    bool matches(QStringView name) const;

private:
    enum class Kind : quint8 {
        Literal,   // one character, case-folded
        Star,      // any run
        StarToDot, // any run that leaves the name's last full stop
        Questions, // `count` question marks in a row
        EndDot,    // a full stop, or the end of the name
    };
    struct Step
    {
        Kind kind;
        char16_t c = 0;      // for a literal
        qsizetype count = 0; // for question marks
    };
    struct Part
    {
        QList<Step> steps;
        qsizetype minimum = 0; // characters a name needs at least: one per literal
        // Whether the steps from each one on let the end of the name through without taking a
        // character (none of them is a literal).
        QList<bool> endsFrom;
    };

    static bool matchPart(const Part &part, QStringView name);

    QString m_text;
    QList<Part> m_parts; // empty parts dropped
    bool m_matchesAll = false;
};
