#include "playlistexport.h"

#include "biditext.h"
#include "filewriter.h"
#include "parallel.h"
#include "playlistencoder.h"
#include "playlistline.h"
#include "portablepath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStorageInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <vector>

namespace PlaylistExport {

namespace {

constexpr qsizetype maxNameBytes = 255;    // longest file name the common file systems take
constexpr QStringView lineBreak = u"\r\n"; // between lines, none after the last
#ifdef EDQUOT
constexpr int noQuota = EDQUOT; // the user's share of the disk is used up
#else
constexpr int noQuota = 0;
#endif

bool isOneOf(int number, std::initializer_list<int> numbers)
{
    return number != 0 && std::find(numbers.begin(), numbers.end(), number) != numbers.end();
}

// Why writing `target` failed, in words the user can act on, found by looking at the target and
// at the error number. Qt's own text is shown, set apart, only where no reason here fits.
QString failureReason(const QString &target, const FileWriter::Failure &error)
{
    const bool inPlace = error.inPlace;
    const QFileInfo info(target);
    const QFileInfo folderInfo(info.absolutePath());
    const QString folder = BidiText::isolate(QDir::toNativeSeparators(info.absolutePath()));
    const int number = error.number;
    if (info.isDir() || isOneOf(number, {EISDIR}))
        return QStringLiteral("هذا الاسم اسم مجلد، لا اسم ملف.");
    if (!folderInfo.isDir())
        return QStringLiteral("المجلد «%1» غير موجود.").arg(folder);
    if (QFile::encodeName(info.fileName()).size() > maxNameBytes || isOneOf(number, {ENAMETOOLONG}))
        return QStringLiteral("اسم الملف أطول مما يقبله نظام الملفات.");
    if (QStorageInfo(folderInfo.absoluteFilePath()).isReadOnly() || isOneOf(number, {EROFS}))
        return QStringLiteral("القرص الذي يحمل المجلد «%1» للقراءة فقط.").arg(folder);
    const bool fileLocked = info.exists() && !info.isWritable();
    if (!inPlace && !folderInfo.isWritable()) {
        QString reason = QStringLiteral("لا يوجد إذن بالكتابة في المجلد «%1»").arg(folder);
        if (fileLocked)
            reason += QStringLiteral("، والملف الموجود بهذا الاسم محمي من الكتابة");
        return reason + QLatin1Char('.');
    }
    if (fileLocked)
        return QStringLiteral("الملف الموجود بهذا الاسم محمي من الكتابة.");
    if (isOneOf(number, {EACCES, EPERM}))
        return QStringLiteral("لا يوجد إذن بالكتابة في المجلد «%1».").arg(folder);
    if (isOneOf(number, {ENOSPC, EFBIG, noQuota}))
        return QStringLiteral("لا تتسع المساحة الباقية على القرص لقائمة التشغيل، وقد يكون "
                              "ممتلئاً.");
    // A device that fails to keep what was written is not a full one.
    if (isOneOf(number, {EIO}))
        return QStringLiteral("أبلغ القرص عن خطأ في الإدخال والإخراج، فقد يكون تالفاً أو منفصلاً.");
    QString reason;
    switch (error.step) {
    case FileWriter::Failure::Step::Create:
        reason = QStringLiteral("تعذر إنشاء الملف في هذا المجلد.");
        break;
    case FileWriter::Failure::Step::Sync:
    case FileWriter::Failure::Step::Close:
        reason = QStringLiteral("لم يؤكد القرص أنه حفظ ما كُتب عليه.");
        break;
    case FileWriter::Failure::Step::Replace:
        reason = QStringLiteral("تعذر وضع الملف الجديد في مكان الملف الموجود.");
        break;
    default:
        reason = QStringLiteral("تعذرت الكتابة على القرص، وقد يكون ممتلئاً.");
        break;
    }
    // The system's own words, set apart in the direction of their own first letter.
    if (!error.text.isEmpty())
        reason += QStringLiteral("\n(%1%2%3)").arg(QChar(0x2068), error.text, QChar(0x2069));
    return reason;
}

Outcome writeFailed(const QString &target, const FileWriter::Failure &error)
{
    const QString name = BidiText::isolate(QDir::toNativeSeparators(target));
    const QString reason = failureReason(target, error);
    const QString message =
        error.inPlace
            ? QStringLiteral("لم تكتمل كتابة قائمة التشغيل في الملف «%1». كُتب الملف في "
                             "مكانه لأن مجلده لا يقبل ملفات جديدة، فقد يكون الآن ناقصاً:\n%2")
                  .arg(name, reason)
            : QStringLiteral("لم تُحفظ قائمة التشغيل في الملف «%1»، وبقي كل ملف موجود على "
                             "حاله:\n%2")
                  .arg(name, reason);
    return Outcome::failed(message);
}

} // namespace

namespace {

// The lines, each made whole as a text, for which `test` holds: few, named in a message.
template <typename LineAt, typename Test>
QStringList linesWhere(qsizetype count, LineAt lineAt, Test test)
{
    QStringList found;
    for (qsizetype i = 0; i < count; ++i) {
        const auto [prefix, name] = lineAt(i);
        const QString line = prefix.toString().append(name);
        if (test(line))
            found.append(line);
    }
    return found;
}

// A message that ends with the lines, one to a line, each set apart.
QString listed(QString message, const QStringList &lines)
{
    for (const QString &line : lines)
        message += QStringLiteral("\n«%1»").arg(BidiText::isolate(line));
    return message;
}

// Asks the processor to bring a text's letters into its cache before they are read: the names
// of a big selection lie all over memory, in the order their folder was read rather than the
// order of the lines (docs/performance.md has the figures).
inline void prefetch(QStringView text)
{
#if defined(__GNUC__) || defined(__clang__)
    constexpr qsizetype cacheLine = 64;
    const char *const bytes = reinterpret_cast<const char *>(text.data());
    const qsizetype size = text.size() * qsizetype(sizeof(QChar));
    for (qsizetype at = 0; at < size; at += cacheLine)
        __builtin_prefetch(bytes + at);
#else
    Q_UNUSED(text);
#endif
}

// Encodes `count` lines, each of two parts that lineAt(i) gives as a pair of views (what goes
// before the name, and the name), straight into the bytes: neither the lines nor a joined copy
// of the whole text are made first.
template <typename LineAt>
Outcome encodeLines(qsizetype count, LineAt lineAt, QByteArray *bytes, const QByteArray &encoding,
                    PlaylistType type = PlaylistType::M3u)
{
    PlaylistEncoder encoder(encoding);
    if (!encoder.isValid()) {
        return Outcome::failed(
            QStringLiteral("لم تُحفظ قائمة التشغيل: الترميز «%1» غير معروف في هذا النظام.")
                .arg(BidiText::isolate(QString::fromLatin1(encoding))));
    }
    // Big playlists are encoded in parts side by side, each part with an encoder of its own,
    // into its own stretch of one buffer with room for its longest encoding; the parts are then
    // moved together in place, so that no memory is taken for a joined copy. A part is large
    // enough to be worth a pool thread (docs/performance.md).
    const int partCount = partsFor(count, 1024);
    // How far ahead the names are fetched: far enough for memory to answer, near enough for
    // them to stay in the cache until they are read.
    constexpr qsizetype linesAhead = 8;
    const auto firstLine = [&](int part) { return count * part / partCount; };
    std::vector<qsizetype> starts(static_cast<size_t>(partCount) + 1, 0);
    for (int part = 0; part < partCount; ++part) {
        qsizetype length = 0;
        for (qsizetype i = firstLine(part); i < firstLine(part + 1); ++i) {
            const auto [prefix, name] = lineAt(i);
            length += prefix.size() + name.size() + lineBreak.size();
        }
        starts[size_t(part) + 1] = starts[size_t(part)] + encoder.requiredSpace(length);
    }
    QByteArray encoded(starts.back(), Qt::Uninitialized);
    std::vector<qsizetype> ends(static_cast<size_t>(partCount), 0);
    std::atomic<bool> failed = false;
    inParallel(partCount, [&](int part) {
        PlaylistEncoder partEncoder(encoding);
        char *const begin = encoded.data() + starts[size_t(part)];
        char *end = begin;
        const qsizetype last = firstLine(part + 1);
        for (qsizetype i = firstLine(part); i < std::min(last, firstLine(part) + linesAhead); ++i)
            prefetch(lineAt(i).second);
        for (qsizetype i = firstLine(part); i < last && !partEncoder.hasError(); ++i) {
            if (i + linesAhead < last)
                prefetch(lineAt(i + linesAhead).second);
            if (i > 0)
                end = partEncoder.appendToBuffer(end, lineBreak);
            const auto [prefix, name] = lineAt(i);
            end = partEncoder.appendToBuffer(end, prefix);
            end = partEncoder.appendToBuffer(end, name);
        }
        ends[size_t(part)] = end - encoded.constData();
        if (partEncoder.hasError())
            failed = true;
    });
    if (!failed) {
        qsizetype size = ends.front();
        for (int part = 1; part < partCount; ++part) {
            const qsizetype partSize = ends[size_t(part)] - starts[size_t(part)];
            std::memmove(encoded.data() + size, encoded.constData() + starts[size_t(part)],
                         size_t(partSize));
            size += partSize;
        }
        encoded.truncate(size);
        *bytes = std::move(encoded);
        return Outcome::done();
    }
    // Find the lines that cannot be written, so the user knows which files to rename.
    const QStringList unwritable = linesWhere(count, lineAt, [&](const QString &line) {
        PlaylistEncoder lineEncoder(encoding);
        // The encoder works when its result is taken as bytes.
        const QByteArray encodedLine = lineEncoder.encode(line);
        return lineEncoder.hasError();
    });
    const QString lead =
        type == PlaylistType::M3u
            ? QStringLiteral("لم تُحفظ قائمة التشغيل: في هذه الأسطر حروف لا يكتبها ترميز النظام "
                             "(%1)، ولو كُتبت بغيرها لدلّت على ملفات غير موجودة:")
                  .arg(BidiText::isolate(QString::fromLatin1(encoder.name())))
            : QStringLiteral("لم تُحفظ قائمة التشغيل: في هذه الأسطر حروف لا يكتبها ترميز %1، "
                             "فليست نصاً صالحاً، ولو كُتبت بغيرها لدلّت على ملفات غير موجودة:")
                  .arg(BidiText::isolate(QStringLiteral("UTF-8")));
    return Outcome::refused(listed(lead, unwritable));
}

} // namespace

Outcome encode(const Selection &selection, QByteArray *bytes, const QByteArray &encoding)
{
    return encodeLines(
        selection.count(), [&](qsizetype i) { return selection.lineParts(int(i)); }, bytes,
        encoding);
}

namespace {

// Encodes the lines for a file of `type` (its encoding: ".m3u" or ".m3u8").
template <typename LineAt>
Outcome encodeTyped(qsizetype count, LineAt lineAt, QByteArray *bytes, PlaylistType type,
                    const QByteArray &encoding)
{
    if (PlaylistTypes::encodingOf(type) == PlaylistType::M3u)
        return encodeLines(count, lineAt, bytes, encoding);
#ifdef Q_OS_WIN
    // A file name is UTF-16 text, which UTF-8 writes whole.
    Q_UNUSED(encoding);
    return encodeLines(count, lineAt, bytes, "UTF-8", PlaylistType::M3u8);
#else
    // A file name is bytes, and a line names its file only with the name's own bytes: those of
    // the system's encoding, for either type. An ".m3u8" holds them only when they are UTF-8.
    Outcome encoded = encodeLines(count, lineAt, bytes, encoding);
    if (!encoded.ok() || bytes->isValidUtf8())
        return encoded;
    const QStringList notUtf8 = linesWhere(count, lineAt, [&](const QString &line) {
        return !PlaylistEncoder(encoding).encode(line).isValidUtf8();
    });
    bytes->clear();
    return Outcome::refused(
        listed(QStringLiteral("لم تُحفظ قائمة التشغيل: أسماء الملفات في هذه الأسطر محفوظة على القرص "
                              "بترميز غير %1، والنوع «%2» لا يحمل إلا نصاً بهذا الترميز، ولو كُتبت "
                              "الأسماء فيه بترميز آخر لدلّت على ملفات غير موجودة. أما النوع «%3» "
                              "فيحملها كما هي، فاحفظها به:")
                   .arg(BidiText::isolate(QStringLiteral("UTF-8")),
                        PlaylistTypes::shownName(PlaylistType::M3u8),
                        PlaylistTypes::shownName(PlaylistType::M3u)),
               notUtf8));
#endif
}

} // namespace

Outcome encode(const Selection &selection, QByteArray *bytes, PlaylistType type,
               const QByteArray &encoding)
{
    return encodeTyped(
        selection.count(), [&](qsizetype i) { return selection.lineParts(int(i)); }, bytes, type,
        encoding);
}

Outcome encodePortable(const QStringList &prefixes, const QStringList &names, const QString &folder,
                       const QStringList &mounts, QByteArray *bytes, PlaylistType type,
                       const QByteArray &encoding, int *keptFull)
{
    const QChar separator = PlaylistLine::nativeSeparator();
    const QString guard = QStringLiteral(".") + separator;
    const QString rootEnd = QStringLiteral(":") + separator;
    // What each folder's prefix becomes, worked out once for the lines that share it.
    struct Portable
    {
        bool relative = false;
        QString prefix;
    };
    QHash<QString, Portable> portables;
    QStringList lines;
    lines.reserve(names.size());
    int kept = 0;
    for (qsizetype i = 0; i < names.size(); ++i) {
        const QString &prefix = prefixes[i];
        // A names-only line ("", or "./" before a name that needs it) stays as it was chosen.
        if (prefix.isEmpty() || prefix == guard) {
            lines.append(prefix + names[i]);
            continue;
        }
        auto found = portables.find(prefix);
        if (found == portables.end()) {
            // The folder without its separator, but for a root ("/", "C:\").
            QString fileFolder = prefix;
            if (fileFolder.size() > 1 && fileFolder.endsWith(separator) &&
                !fileFolder.endsWith(rootEnd))
                fileFolder.chop(1);
            const std::optional<QString> relative =
                PortablePath::relativeFolder(folder, fileFolder, mounts);
            Portable portable;
            portable.relative = relative.has_value();
            portable.prefix = !relative             ? prefix
                              : relative->isEmpty() ? QString()
                                                    : *relative + separator;
            found = portables.insert(prefix, portable);
        }
        if (!found->relative) {
            ++kept;
            lines.append(prefix + names[i]);
            continue;
        }
        QString line = found->prefix + names[i];
        if (PlaylistLine::needsGuard(line, separator))
            line.prepend(guard);
        lines.append(line);
    }
    if (keptFull)
        *keptFull = kept;
    return encodeTyped(
        lines.size(),
        [&](qsizetype i) { return std::pair<QStringView, QStringView>({}, lines[i]); }, bytes, type,
        encoding);
}

Outcome write(const QByteArray &bytes, const QString &target)
{
    const FileWriter::Failure failure = FileWriter::writeWhole(bytes, target);
    if (!failure.failed())
        return Outcome::done();
    Outcome failed = writeFailed(target, failure);
    // No file could be made there, or only its name was refused (too long, say): another name
    // or folder may do. A failure while writing, or for want of room, no other name mends.
    using Step = FileWriter::Failure::Step;
    failed.elsewhereMends = !failure.inPlace &&
                            (failure.step == Step::Create || failure.step == Step::Replace) &&
                            !isOneOf(failure.number, {ENOSPC, EFBIG, noQuota});
    return failed;
}

} // namespace PlaylistExport
