#pragma once

#include <QByteArray>
#include <QStringEncoder>
#include <QStringView>

// Encodes playlist text for the playlist file. Qt's converters do it, except on Windows for its
// code pages (the ANSI code page, which is the system's encoding there, and names such as
// "windows-1256"): those Windows converts itself, because Qt's conversion to them writes "?" or
// a look-alike letter for a character the code page lacks instead of reporting it, and the
// line would name another file. The calls are those of QStringEncoder.
class PlaylistEncoder
{
public:
    // `encoding` names the encoding; empty for the system's own.
    explicit PlaylistEncoder(const QByteArray &encoding);

    bool isValid() const;
    const char *name() const;
    // Bytes enough for `length` UTF-16 units.
    qsizetype requiredSpace(qsizetype length) const;
    // Writes the bytes of `text` at `out`, which has room for them, and returns their end.
    char *appendToBuffer(char *out, QStringView text);
    // True once a character could not be encoded.
    bool hasError() const;
    QByteArray encode(QStringView text);

private:
    QStringEncoder m_encoder;
#ifdef Q_OS_WIN
    unsigned m_codePage = 0; // 0 when Qt's encoder does the work
    QByteArray m_codePageName;
    bool m_error = false;
#endif
};
