#include "filelistbox.h"

#include "accessiblecontrols.h"
#include "biditext.h"
#include "diskpool.h"
#include "folderreader.h"
#include "namecollator.h"
#include "parallel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLabel>
#include <QPromise>
#include <QStringDecoder>
#include <QStringListModel>
#include <QTimer>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

// What a reading of a folder found; `read` is false when the folder could not be read, and
// `error` then says why when the reading failed part-way.
struct FolderListing
{
    bool read = false;
    QString error;
    QStringList names;
    qsizetype matching = 0;
    qsizetype unreadable = 0;
    // When the folder's entries last changed, as it stood just before it was read (changeTime()),
    // and when it was read, in nanoseconds since 1970.
    qint64 changed = -1;
    qint64 readAt = 0;
};

namespace {

#ifdef Q_OS_UNIX
// The name that a file's bytes are in the system's encoding for Qt on Unix, UTF-8, every byte
// kept: a leading byte-order mark is part of the name, not a mark to drop (QFile::decodeName()
// drops it, and the name would then be another file's). `isText` tells whether the bytes are
// UTF-8 as Qt's decoder takes it (no overlong forms, no surrogates, nothing past U+10FFFF, no
// sequence cut short); the decoder finds that as it decodes, in the same pass.
QString decodedName(QByteArrayView bytes, bool *isText)
{
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless |
                                                     QStringDecoder::Flag::ConvertInitialBom);
    QString name = decoder.decode(bytes);
    *isText = !decoder.hasError();
    return name;
}
#endif

// nameOrder() for the names the sort moves, with a collator of its own.
auto pointedOrder()
{
    return [collator = nameCollator(false)](const QString *a, const QString *b) {
        return nameOrder(collator)(*a, *b);
    };
}

// The first `limit` of the names in the order of nameOrder(), sorted in parts side by side.
QStringList firstInOrder(const QStringList &names, qsizetype limit)
{
    const std::vector<const QString *> order = sortedInParts(
        names.size(), [&names](qsizetype i) { return &names.at(i); }, pointedOrder, limit);
    QStringList sorted;
    sorted.reserve(qsizetype(order.size()));
    for (const QString *name : order)
        sorted.append(*name);
    return sorted;
}

// Why reading a folder's entries failed, from the system's error number: its own words, set
// apart in the direction of their first letter, after a reason in Arabic where one is known.
QString readFailure(const QString &folder, int error)
{
    QString reason;
    switch (FolderReader::failureOf(error)) {
    case FolderReader::Failure::Disk:
        reason = QStringLiteral("خطأ في القراءة من القرص");
        break;
    case FolderReader::Failure::Denied:
        reason = QStringLiteral("لا يوجد إذن بقراءته");
        break;
    case FolderReader::Failure::Gone:
        reason = QStringLiteral("لم يعد موجوداً");
        break;
    case FolderReader::Failure::Disconnected:
        reason = QStringLiteral("انقطع الاتصال بالقرص أو بالخادم الذي يحمله");
        break;
    case FolderReader::Failure::Other:
        break;
    }
    const QString system =
        QStringLiteral("%1%2%3").arg(QChar(0x2068), qt_error_string(error), QChar(0x2069));
    reason = reason.isEmpty() ? system : QStringLiteral("%1 (%2)").arg(reason, system);
    return QStringLiteral("تعذّرت قراءة المجلد «%1»: %2")
        .arg(BidiText::isolate(QDir::toNativeSeparators(folder)), reason);
}

// How many entries a reading passes between two looks at whether it is still wanted.
constexpr int entriesBetweenLooks = 1024;

// The folder's matching files in the order of the platform's file list: letter case ignored,
// digits compared one by one, not as numbers. Names that differ only in case keep a fixed order
// among them (nameOrder()). Hidden files stay out; links to files count. Each name is decoded
// as it is read, so that the folder's bytes are never held all at once beside the names. A
// reading that `stopped` says is no longer wanted ends early, with nothing read.
template <typename Stopped>
FolderListing readFolder(const QString &folder, const FilePattern &pattern, Stopped stopped)
{
    FolderListing listing;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return listing;

    QStringList names;
    FolderReader entries(folder);
    if (!entries.isOpen())
        return listing;
    int untilLook = entriesBetweenLooks;
    while (entries.next()) {
        if (--untilLook == 0) {
            untilLook = entriesBetweenLooks;
            if (stopped())
                return listing;
        }
        if (entries.isHidden())
            continue;
#ifdef Q_OS_UNIX
        // Decoded here rather than by Qt, which passes over the names whose bytes are not text in
        // the system's encoding (those are counted, as far as their readable characters match).
        bool isText = false;
        QString name = decodedName(entries.name(), &isText);
#else
        const bool isText = true;
        QString name = entries.name();
#endif
        // Only an entry whose type the system does not give with its name is looked at.
        if (!pattern.matches(name) || entries.kind() != FolderReader::Kind::File)
            continue;
        if (isText)
            names.append(std::move(name));
        else
            ++listing.unreadable;
    }
    // The end of the folder, or a failure: a listing cut short is not the folder's.
    if (entries.error() != 0) {
        listing.error = readFailure(folder, entries.error());
        return listing;
    }
    if (stopped())
        return listing;

    listing.matching = names.size();
    // Only the first maxCount are shown.
    listing.names = firstInOrder(names, ListBox::maxCount);
    listing.read = true;
    return listing;
}

// When the entries of the folder last changed (its time of modification), in nanoseconds since
// 1970, as finely as the platform gives it; -1 when it cannot be known.
qint64 changeTime(const QString &folder)
{
#ifdef Q_OS_UNIX
    struct stat status
    {};
    if (::stat(QFile::encodeName(folder).constData(), &status) != 0)
        return -1;
    return qint64(status.st_mtim.tv_sec) * 1000000000 + status.st_mtim.tv_nsec;
#else
    const QDateTime changed = QFileInfo(folder).lastModified();
    return changed.isValid() ? changed.toMSecsSinceEpoch() * 1000000 : -1;
#endif
}

// readFolder(), with when the folder was last changed; it stops early once the future is
// cancelled.
void readStampedFolder(QPromise<FolderListing> &promise, const QString &folder,
                       const FilePattern &pattern)
{
    const qint64 readAt = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const qint64 changed = changeTime(folder);
    FolderListing listing =
        readFolder(folder, pattern, [&promise] { return promise.isCanceled(); });
    listing.changed = changed;
    listing.readAt = readAt;
    promise.addResult(std::move(listing));
}

// Runs on a worker thread: which of the names, shown from a listing of the folder, are no
// longer files there.
FileListBox::Absence findAbsent(const QString &folder, const QStringList &names, qint64 changed,
                                qint64 readAt)
{
    FileListBox::Absence absence;
    if (!QFileInfo(folder).isDir()) {
        absence.folderGone = true;
        return absence;
    }
    // A folder whose entries changed since it was read has another time of change, unless the
    // file system keeps that time too coarsely (whole seconds, or two, as FAT does) and the
    // change came within the same step. A time with digits below the millisecond is kept
    // finely; a coarse one is trusted when it lies well before the reading. A folder found
    // unchanged holds every name read, and no name needs a look of its own.
    constexpr qint64 coarsestStep = 2'000'000'000; // nanoseconds
    const bool unchanged = changed >= 0 && changeTime(folder) == changed &&
                           (changed % 1000000 != 0 || readAt - changed > coarsestStep);
#ifdef Q_OS_UNIX
    // The names listed here are the bytes on disk, decoded: a stand-in character in one is the
    // file's own.
    if (unchanged)
        return absence;
#endif
    const QString prefix = folder.endsWith(u'/') ? folder : folder + u'/';
    for (const QString &name : names) {
        // Elsewhere the system may have given a name whose bytes were not text with stand-in
        // characters, and such a name names no file.
        if (unchanged && !name.contains(QChar::ReplacementCharacter))
            continue;
        const QFileInfo file(prefix + name);
        if (!file.exists() || file.isDir())
            absence.names.append(name);
    }
    return absence;
}

QString readingCaption()
{
    return QStringLiteral("جارٍ قراءة المجلد…");
}

QString cleanNativePath(const QString &path)
{
    const QString absolute = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

} // namespace

FileListBox::FileListBox(QWidget *parent)
    : ListBox(parent), m_model(new QStringListModel(this)),
      m_path(QDir::toNativeSeparators(QDir::currentPath())), m_readingTimer(new QTimer(this)),
      m_startTimer(new QTimer(this)), m_band(new QLabel(this))
{
    setModel(m_model);
    m_readingTimer->setSingleShot(true);
    m_readingTimer->setInterval(readingShownAfterMs);
    connect(m_readingTimer, &QTimer::timeout, this, [this] { showReading(true); });
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(0);
    connect(m_startTimer, &QTimer::timeout, this, &FileListBox::startReading);

    // The band: Arabic lines, each read in the direction of its first letter and set at the
    // right, in the colours of a tool tip.
    m_band->setObjectName(QStringLiteral("qt_korvela_band"));
    m_band->setTextFormat(Qt::PlainText);
    m_band->setWordWrap(true);
    m_band->setAlignment(Qt::AlignAbsolute | Qt::AlignRight | Qt::AlignVCenter);
    m_band->setMargin(3);
    m_band->setAutoFillBackground(true);
    m_band->setForegroundRole(QPalette::ToolTipText);
    m_band->setBackgroundRole(QPalette::ToolTipBase);
    m_band->hide();

    // The first folder is read while the window is built: its first paint does not wait for it.
    m_readingPath = m_path;
    m_readingTimer->start();
    startReading();
}

// A reading still running stops on its worker thread, with nothing to take in its result.
FileListBox::~FileListBox() = default;

void FileListBox::setPath(const QString &path)
{
    if (path.isEmpty())
        return;
    const QString folder = cleanNativePath(path);
    // What the user did while the folder was not known yet was meant for it.
    if (std::exchange(m_awaitingPath, false)) {
        for (Waiting &waiting : m_waiting)
            waiting.folder = folder;
    }
    list(folder, false);
}

void FileListBox::awaitPath()
{
    m_reading.drop();
    m_startTimer->stop();
    m_awaitingPath = true;
    if (!m_readingTimer->isActive() && !m_showsReading)
        m_readingTimer->start();
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = FilePattern(pattern);
    if (m_awaitingPath)
        return;
    list(folderAsked(), false);
}

QString FileListBox::FileName() const
{
    return List(ListIndex());
}

QStringList FileListBox::names() const
{
    return m_model->stringList();
}

void FileListBox::Refresh()
{
    if (m_awaitingPath)
        return;
    list(folderAsked(), true);
}

bool FileListBox::isReading() const
{
    return m_reading.isPending() || m_startTimer->isActive() || m_awaitingPath;
}

void FileListBox::whenListed(QObject *context, std::function<void()> action,
                             std::function<void(Drop)> dropped)
{
    if (!isReading()) {
        action();
        return;
    }
    m_waiting.push_back({context, m_readingPath, std::move(action), std::move(dropped)});
}

void FileListBox::dropWaiting(const QString &path, Drop why)
{
    std::vector<Waiting> kept;
    for (Waiting &waiting : m_waiting) {
        if (waiting.folder == path) {
            kept.push_back(std::move(waiting));
        } else if (waiting.context && waiting.dropped) {
            // From the event loop: the handler that asked for the other folder ends first.
            QMetaObject::invokeMethod(
                waiting.context, [dropped = std::move(waiting.dropped), why] { dropped(why); },
                Qt::QueuedConnection);
        }
    }
    m_waiting = std::move(kept);
}

void FileListBox::showNotice(const QString &text)
{
    // Said once, however many actions it stands for.
    if (m_notices.contains(text))
        return;
    m_notices.append(text);
    updateBand();
    AccessibleControls::announce(this, text);
}

QStringList FileListBox::bandLines() const
{
    QStringList lines;
    if (m_showsReading)
        lines.append(readingCaption());
    lines.append(m_notices);
    return lines;
}

void FileListBox::checkPresent(QObject *context, const QStringList &names,
                               std::function<void(const Absence &)> then) const
{
    // Not behind a reading of the folder: the files chosen are those shown, and are looked at
    // while the folder is read again.
    const QString folder = QDir::fromNativeSeparators(m_path);
    onDisk(
        context,
        [folder, names, changed = m_changed, readAt = m_readAt] {
            return findAbsent(folder, names, changed, readAt);
        },
        std::move(then));
}

void FileListBox::list(const QString &path, bool keepCurrent)
{
    if (!isReading())
        m_readingTimer->start();
    // The reading asked for before stops on its thread; its result is dropped.
    m_reading.drop();
    m_readingPath = path;
    m_readingKeepsCurrent = keepCurrent;
    // What the band told was of what the user did before.
    if (!m_notices.isEmpty()) {
        m_notices.clear();
        updateBand();
    }
    dropWaiting(path, Drop::FolderLeft);
    if (path != m_path && (m_showsReading || hasFocus()))
        emptyForReading();
    // What one handler asks for (the extension box sets the pattern up to four times in one
    // change) makes one reading, started from the event loop.
    m_startTimer->start();
}

void FileListBox::startReading()
{
    m_startTimer->stop();
    // A folder that never answers holds one thread, however often it is asked for again.
    // A reading dropped before its turn comes is not run at all.
    const QString folder = QDir::fromNativeSeparators(m_readingPath);
    m_reading.startReporting<FolderListing>(
        folder,
        [folder, pattern = m_pattern](QPromise<FolderListing> &promise) {
            readStampedFolder(promise, folder, pattern);
        },
        [this, path = m_readingPath, keepCurrent = m_readingKeepsCurrent](
            const FolderListing &listing) { takeListing(listing, path, keepCurrent); });
}

void FileListBox::takeListing(const FolderListing &listing, const QString &path, bool keepCurrent)
{
    m_readingTimer->stop();
    if (listing.read) {
        m_putAside.reset();
        showListing(path, listing, keepCurrent);
    } else {
        // The folder shown stays, with its rows.
        restoreRows();
    }
    showReading(false);
    m_readError = listing.error;
    if (!listing.error.isEmpty())
        showNotice(listing.error);
    emit Listed(listing.read);

    // What waited for the rows acts on them now, in the order it was asked for, unless another
    // listing was asked for in the signal's handlers.
    if (isReading())
        return;
    std::vector<Waiting> waiting = std::exchange(m_waiting, {});
    for (Waiting &next : waiting) {
        if (!next.context)
            continue;
        if (listing.read)
            next.action();
        else if (next.dropped)
            next.dropped(Drop::FolderUnreadable);
    }
}

void FileListBox::showListing(const QString &path, const FolderListing &listing, bool keepCurrent)
{
    const QString current = keepCurrent ? FileName() : QString();
    if (path != m_path) {
        // Another folder: what it leaves out is told anew.
        m_path = path;
        m_toldCut = false;
        m_toldUnreadable = false;
    }
    m_matching = listing.matching;
    m_unreadable = listing.unreadable;
    m_changed = listing.changed;
    m_readAt = listing.readAt;
    m_model->setStringList(listing.names);
    if (!current.isEmpty())
        setListIndex(int(listing.names.indexOf(current)));

    const bool cut = isTruncated() && !m_toldCut;
    const bool unreadable = m_unreadable > 0 && !m_toldUnreadable;
    m_toldCut = m_toldCut || cut;
    m_toldUnreadable = m_toldUnreadable || unreadable;
    if (cut || unreadable)
        emit FilesLeftOut(cut, unreadable);
}

void FileListBox::emptyForReading()
{
    if (m_putAside)
        return;
    m_putAsideIndex = ListIndex();
    m_putAside = m_model->stringList();
    m_model->setStringList({});
}

void FileListBox::restoreRows()
{
    if (!m_putAside)
        return;
    m_model->setStringList(*std::exchange(m_putAside, std::nullopt));
    setListIndex(m_putAsideIndex);
}

void FileListBox::showReading(bool reading)
{
    if (reading == m_showsReading)
        return;
    m_showsReading = reading;
    if (reading) {
        viewport()->setCursor(Qt::BusyCursor);
        if (m_readingPath != m_path)
            emptyForReading();
    } else {
        viewport()->unsetCursor();
    }
    updateBand();
    if (reading)
        AccessibleControls::announce(this, readingCaption());
}

void FileListBox::updateBand()
{
    const QStringList lines = bandLines();
    // Screen readers also find the band's lines as the list's description.
    setAccessibleDescription(lines.join(u'\n'));
    if (lines.isEmpty()) {
        m_band->hide();
        setViewportMargins(0, 0, 0, 0);
        return;
    }
    m_band->setText(lines.join(u'\n'));
    const int width = viewport()->width();
    const int height = std::max(rowHeight() + 6, m_band->heightForWidth(width));
    // The rows stand below the band, none under it.
    setViewportMargins(0, height, 0, 0);
    m_band->setGeometry(viewport()->x(), viewport()->y() - height, width, height);
    m_band->show();
}

void FileListBox::resizeEvent(QResizeEvent *event)
{
    ListBox::resizeEvent(event);
    if (m_band->isVisible())
        updateBand();
}

void FileListBox::focusInEvent(QFocusEvent *event)
{
    // A screen reader coming into the list while another folder is read meets no row of the
    // folder before.
    if (isReading() && m_readingPath != m_path)
        emptyForReading();
    ListBox::focusInEvent(event);
}
