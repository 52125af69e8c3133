#include "playlistexport.h"

#include "biditext.h"
#include "playlistencoder.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

namespace PlaylistExport {

namespace {

constexpr qsizetype maxNameBytes = 255;    // longest file name the common file systems take
constexpr QStringView lineBreak = u"\r\n"; // between lines, none after the last

// Why writing `target` failed, in words the user can act on, found by looking at the target.
QString failureReason(const QString &target, const QString &systemText)
{
    const QFileInfo info(target);
    const QString folder = QDir::toNativeSeparators(info.absolutePath());
    QString reason;
    if (info.isDir())
        reason = QStringLiteral("هذا الاسم اسم مجلد، لا اسم ملف.");
    else if (!QFileInfo(info.absolutePath()).isDir())
        reason = QStringLiteral("المجلد «%1» غير موجود.").arg(BidiText::isolate(folder));
    else if (QFile::encodeName(info.fileName()).size() > maxNameBytes)
        reason = QStringLiteral("اسم الملف أطول مما يقبله نظام الملفات.");
    else if (!QFileInfo(info.absolutePath()).isWritable())
        reason =
            QStringLiteral("لا يوجد إذن بالكتابة في المجلد «%1».").arg(BidiText::isolate(folder));
    else if (info.exists() && !info.isWritable())
        reason = QStringLiteral("الملف الموجود بهذا الاسم محمي من الكتابة.");
    else
        reason = QStringLiteral("تعذرت الكتابة على القرص، وقد يكون ممتلئاً.");
    if (!systemText.isEmpty())
        reason += QStringLiteral("\n(%1)").arg(systemText);
    return reason;
}

Outcome writeFailed(const QString &target, const QString &systemText)
{
    const QString name = QDir::toNativeSeparators(target);
    return Outcome::failed(QStringLiteral("لم تُحفظ قائمة التشغيل في الملف «%1»، وبقي كل ملف "
                                          "موجود على حاله:\n%2")
                               .arg(BidiText::isolate(name), failureReason(target, systemText)),
                           {name});
}

} // namespace

QString targetName(const QString &chosenName)
{
    return chosenName + suffix;
}

Outcome encode(const QStringList &lines, QByteArray *bytes, const QByteArray &encoding)
{
    PlaylistEncoder encoder(encoding);
    if (!encoder.isValid()) {
        return Outcome::failed(
            QStringLiteral("لم تُحفظ قائمة التشغيل: الترميز «%1» غير معروف في هذا النظام.")
                .arg(QString::fromLatin1(encoding)));
    }
    // The lines are encoded one after another straight into the bytes: a joined copy of the
    // whole text would cost as much again as writing the file.
    qsizetype length = 0;
    for (const QString &line : lines)
        length += line.size() + lineBreak.size();
    QByteArray encoded(encoder.requiredSpace(length), Qt::Uninitialized);
    char *end = encoded.data();
    for (qsizetype i = 0; i < lines.size() && !encoder.hasError(); ++i) {
        if (i > 0)
            end = encoder.appendToBuffer(end, lineBreak);
        end = encoder.appendToBuffer(end, lines[i]);
    }
    if (!encoder.hasError()) {
        encoded.truncate(end - encoded.constData());
        *bytes = std::move(encoded);
        return Outcome::done();
    }

    // Find the lines that cannot be written, so the user knows which files to rename.
    QStringList unwritable;
    for (const QString &line : lines) {
        PlaylistEncoder lineEncoder(encoding);
        // The encoder works when its result is taken as bytes.
        const QByteArray encodedLine = lineEncoder.encode(line);
        if (lineEncoder.hasError())
            unwritable.append(line);
    }
    QString message = QStringLiteral("لم تُحفظ قائمة التشغيل: في هذه الأسطر حروف لا يكتبها ترميز "
                                     "النظام (%1)، ولو كُتبت بغيرها لدلّت على ملفات غير "
                                     "موجودة:")
                          .arg(QString::fromLatin1(encoder.name()));
    for (const QString &line : std::as_const(unwritable))
        message += QStringLiteral("\n«%1»").arg(BidiText::isolate(line));
    return Outcome::refused(message, unwritable);
}

Outcome write(const QByteArray &bytes, const QString &target)
{
    QSaveFile file(target);
    // Unbuffered, so that a short write (a full disk, a size limit) shows in the count written
    // instead of being lost in a flush that still lets the file be committed.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        return writeFailed(target, file.errorString());
    const bool complete =
        file.write(bytes) == bytes.size() && file.flush() && file.size() == bytes.size();
    if (!complete) {
        const QString systemText =
            file.error() == QFileDevice::NoError ? QString() : file.errorString();
        file.cancelWriting();
        return writeFailed(target, systemText);
    }
    if (!file.commit())
        return writeFailed(target, file.errorString());
    return Outcome::done();
}

Outcome exportPlaylist(const QStringList &lines, const QString &target, const QByteArray &encoding)
{
    QByteArray bytes;
    Outcome encoded = encode(lines, &bytes, encoding);
    if (!encoded.ok())
        return encoded;
    return write(bytes, target);
}

} // namespace PlaylistExport
