/*
 * Turns UTF-16 text into the bytes of one encoding, fixed when the encoder is made. On Windows the
 * constructor chooses between a code page, converted by the system, and Qt's encoder; a nonzero
 * `m_codePage` sends each later call down the first path. Elsewhere the calls go straight to Qt. A
 * caller sizes its buffer with requiredSpace(), appends piece by piece from the end returned last,
 * then asks hasError().
 */
#include "playlistencoder.h"

#ifdef Q_OS_WIN
#include <qt_windows.h>

namespace {

// The Windows code page an encoding name stands for, or 0 for one Qt converts.
unsigned codePageFor(const QByteArray &encoding)
{
    unsigned codePage = 0;
    if (encoding.isEmpty()) {
        codePage = GetACP();
    } else if (encoding.toLower().startsWith("windows-")) {
        bool ok = false;
        // The number follows the eight characters of "windows-": "windows-1256" gives 1256. A rest
        // that is no number, or a page not installed, falls back to Qt's converter.
        codePage = encoding.mid(8).toUInt(&ok);
        if (!ok || !IsValidCodePage(codePage))
            codePage = 0;
    }
    // UTF-8 as the ANSI code page is Qt's to convert.
    return codePage == CP_UTF8 ? 0 : codePage;
}

} // namespace

PlaylistEncoder::PlaylistEncoder(const QByteArray &encoding) : m_codePage(codePageFor(encoding))
{
    // Page 0 with an empty name means that the ANSI code page is UTF-8, so Utf8 is then the
    // system's encoding.
    if (m_codePage != 0)
        m_codePageName = "windows-" + QByteArray::number(m_codePage);
    else if (encoding.isEmpty())
        m_encoder = QStringEncoder(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    else
        m_encoder = QStringEncoder(encoding.constData(), QStringConverter::Flag::Stateless);
}

bool PlaylistEncoder::isValid() const
{
    return m_codePage != 0 || m_encoder.isValid();
}

const char *PlaylistEncoder::name() const
{
    return m_codePage != 0 ? m_codePageName.constData() : m_encoder.name();
}

qsizetype PlaylistEncoder::requiredSpace(qsizetype length) const
{
    // A code page writes at most two bytes for each UTF-16 unit.
    return m_codePage != 0 ? 2 * length : m_encoder.requiredSpace(length);
}

char *PlaylistEncoder::appendToBuffer(char *out, QStringView text)
{
    if (m_codePage == 0)
        return m_encoder.appendToBuffer(out, text);
    // WideCharToMultiByte() fails on a length of 0, which would be recorded below as an error.
    if (text.isEmpty())
        return out;
    // No look-alike letters, and a character the code page lacks is reported.
    BOOL usedDefault = FALSE;
    const int written = WideCharToMultiByte(
        m_codePage, WC_NO_BEST_FIT_CHARS, reinterpret_cast<const wchar_t *>(text.utf16()),
        int(text.size()), out, int(2 * text.size()), nullptr, &usedDefault);
    // The text is not empty here, so 0 bytes means the call failed. The flag is never reset: later
    // good pieces do not hide the error.
    if (written == 0 || usedDefault)
        m_error = true;
    return out + written;
}

bool PlaylistEncoder::hasError() const
{
    return m_codePage != 0 ? m_error : m_encoder.hasError();
}

#else

PlaylistEncoder::PlaylistEncoder(const QByteArray &encoding)
    : m_encoder(encoding.isEmpty()
                    ? QStringEncoder(QStringConverter::System, QStringConverter::Flag::Stateless)
                    : QStringEncoder(encoding.constData(), QStringConverter::Flag::Stateless))
{}

bool PlaylistEncoder::isValid() const
{
    return m_encoder.isValid();
}

const char *PlaylistEncoder::name() const
{
    return m_encoder.name();
}

qsizetype PlaylistEncoder::requiredSpace(qsizetype length) const
{
    return m_encoder.requiredSpace(length);
}

char *PlaylistEncoder::appendToBuffer(char *out, QStringView text)
{
    return m_encoder.appendToBuffer(out, text);
}

bool PlaylistEncoder::hasError() const
{
    return m_encoder.hasError();
}

#endif

QByteArray PlaylistEncoder::encode(QStringView text)
{
    QByteArray bytes(requiredSpace(text.size()), Qt::Uninitialized);
    // requiredSpace() is an upper bound, so the unused, uninitialized tail is cut off.
    bytes.truncate(appendToBuffer(bytes.data(), text) - bytes.constData());
    return bytes;
}
