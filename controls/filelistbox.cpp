#include "filelistbox.h"

#include "diskpool.h"
#include "namecollator.h"
#include "parallel.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPainter>
#include <QStringDecoder>
#include <QStringListModel>
#include <QTextOption>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <vector>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

// What a reading of a folder found; `read` is false when the folder could not be read.
struct FolderListing
{
    bool read = false;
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

// The folder's matching files in the order of the platform's file list: letter case ignored,
// digits compared one by one, not as numbers. Names that differ only in case keep a fixed order
// among them (nameOrder()). Hidden files stay out; links to files count. Each name is decoded
// as it is read, so that the folder's bytes are never held all at once beside the names.
FolderListing readFolder(const QString &folder, const FilePattern &pattern)
{
    FolderListing listing;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return listing;

    QStringList names;
#ifdef Q_OS_UNIX
    // Read here rather than through Qt, which passes over the names whose bytes are not text in
    // the system's encoding: those are counted, as far as their readable characters match.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listing;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes.startsWith('.')) // hidden, and the folder itself and its parent
            continue;
        bool isText = false;
        QString name = decodedName(bytes, &isText);
        if (!pattern.matches(name))
            continue;
        bool file = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status
            {};
            file =
                ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (!file)
            continue;
        if (isText)
            names.append(std::move(name));
        else
            ++listing.unreadable;
    }
    ::closedir(dir);
#else
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QString name = it.nextFileInfo().fileName();
        if (pattern.matches(name))
            names.append(std::move(name));
    }
#endif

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

// readFolder(), with when the folder was last changed.
FolderListing readStampedFolder(const QString &folder, const FilePattern &pattern)
{
    const qint64 readAt = QDateTime::currentMSecsSinceEpoch() * 1000000;
    const qint64 changed = changeTime(folder);
    FolderListing listing = readFolder(folder, pattern);
    listing.changed = changed;
    listing.readAt = readAt;
    return listing;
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
      m_startTimer(new QTimer(this))
{
    setModel(m_model);
    m_readingTimer->setSingleShot(true);
    m_readingTimer->setInterval(readingShownAfterMs);
    connect(m_readingTimer, &QTimer::timeout, this, [this] { showReading(true); });
    m_startTimer->setSingleShot(true);
    m_startTimer->setInterval(0);
    connect(m_startTimer, &QTimer::timeout, this, &FileListBox::startReading);
    // The first folder is read while the window is built: its first paint does not wait for it.
    m_readingPath = m_path;
    m_readingTimer->start();
    startReading();
}

FileListBox::~FileListBox()
{
    // A reading still running finishes on its worker thread, with nothing to take in its result.
    if (m_reading)
        m_reading->disconnect(this);
}

void FileListBox::setPath(const QString &path)
{
    if (path.isEmpty())
        return;
    list(cleanNativePath(path), false);
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = FilePattern(pattern);
    list(isReading() ? m_readingPath : m_path, false);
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
    list(isReading() ? m_readingPath : m_path, true);
}

bool FileListBox::isReading() const
{
    return m_reading || m_startTimer->isActive();
}

void FileListBox::whenListed(QObject *context, std::function<void()> action)
{
    if (!isReading()) {
        m_action = nullptr;
        action();
        return;
    }
    m_actionContext = context;
    m_action = std::move(action);
}

void FileListBox::checkPresent(QObject *context, const QStringList &names,
                               std::function<void(const Absence &)> then) const
{
    const QString folder = QDir::fromNativeSeparators(m_path);
    onDisk(
        context, folder,
        [folder, names, changed = m_changed, readAt = m_readAt] {
            return findAbsent(folder, names, changed, readAt);
        },
        std::move(then));
}

void FileListBox::list(const QString &path, bool keepCurrent)
{
    if (!isReading())
        m_readingTimer->start();
    if (m_reading) {
        // The reading asked for before goes on to its end on its thread; its result is dropped.
        m_reading->disconnect(this);
        m_reading->deleteLater();
        m_reading = nullptr;
    }
    m_readingPath = path;
    m_readingKeepsCurrent = keepCurrent;
    // What one handler asks for (the extension box sets the pattern up to four times in one
    // change) makes one reading, started from the event loop.
    m_startTimer->start();
}

void FileListBox::startReading()
{
    m_startTimer->stop();
    auto *watcher = new QFutureWatcher<FolderListing>(this);
    m_reading = watcher;
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, path = m_readingPath, keepCurrent = m_readingKeepsCurrent] {
                takeListing(watcher, path, keepCurrent);
            });
    // A folder that never answers holds one thread, however often it is asked for again.
    watcher->setFuture(
        DiskPool::run(QDir::fromNativeSeparators(m_readingPath),
                      [folder = QDir::fromNativeSeparators(m_readingPath), pattern = m_pattern] {
                          return readStampedFolder(folder, pattern);
                      }));
}

void FileListBox::takeListing(QFutureWatcher<FolderListing> *watcher, const QString &path,
                              bool keepCurrent)
{
    watcher->deleteLater();
    if (watcher != m_reading)
        return;
    m_reading = nullptr;
    m_readingTimer->stop();
    showReading(false);
    const FolderListing listing = watcher->result();
    if (listing.read)
        showListing(path, listing, keepCurrent);
    emit Listed(listing.read);

    // What waited for the rows acts on them now, unless it went away meanwhile or another
    // listing was asked for in the signal's handlers.
    if (isReading())
        return;
    std::function<void()> action = std::exchange(m_action, nullptr);
    if (action && m_actionContext)
        action();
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

void FileListBox::showReading(bool reading)
{
    if (reading == m_showsReading)
        return;
    m_showsReading = reading;
    if (reading)
        viewport()->setCursor(Qt::BusyCursor);
    else
        viewport()->unsetCursor();
    // Screen readers hear the list's description change (Qt tells them of it).
    setAccessibleDescription(reading ? readingCaption() : QString());
    viewport()->update();
}

void FileListBox::paintEvent(QPaintEvent *event)
{
    ListBox::paintEvent(event);
    if (!m_showsReading)
        return;
    // A band across the top of the list, over the rows that are still those of before.
    QPainter painter(viewport());
    const QRect band(0, 0, viewport()->width(), rowHeight() + 6);
    painter.fillRect(band, palette().toolTipBase());
    painter.setPen(palette().color(QPalette::ToolTipText));
    // An Arabic caption, read right to left whatever the list's own direction.
    QTextOption option(Qt::AlignVCenter | Qt::AlignRight);
    option.setTextDirection(Qt::RightToLeft);
    painter.drawText(QRectF(band.adjusted(4, 0, -4, 0)), readingCaption(), option);
}
