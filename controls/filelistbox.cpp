#include "filelistbox.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringListModel>
#include <QThread>
#include <QTimer>
#include <QtConcurrent/QtConcurrentMap>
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
};

namespace {

#ifdef Q_OS_UNIX
// Whether the bytes are UTF-8, the system's encoding for Qt on Unix, as Qt's decoder takes it:
// no overlong forms, no surrogates, nothing past U+10FFFF.
bool isUtf8(QByteArrayView bytes)
{
    const auto *p = reinterpret_cast<const uchar *>(bytes.data());
    const auto *const end = p + bytes.size();
    while (p < end) {
        const uchar lead = *p++;
        if (lead < 0x80)
            continue;
        qsizetype more = 0;
        char32_t code = 0;
        if (lead >= 0xC2 && lead <= 0xDF) {
            more = 1;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            more = 2;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            more = 3;
            code = lead & 0x07;
        } else {
            return false;
        }
        if (end - p < more)
            return false;
        for (qsizetype i = 0; i < more; ++i) {
            if ((p[i] & 0xC0) != 0x80)
                return false;
            code = (code << 6) | (p[i] & 0x3F);
        }
        p += more;
        if ((more == 2 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) ||
            (more == 3 && (code < 0x10000 || code > 0x10FFFF)))
            return false;
    }
    return true;
}
#endif

// nameOrder() for the names the sort moves.
auto pointedOrder(const QCollator &collator)
{
    return
        [order = nameOrder(collator)](const QString *a, const QString *b) { return order(*a, *b); };
}

// The first `limit` names of two sorted runs, merged.
std::vector<const QString *> mergeFirst(const std::vector<const QString *> &a,
                                        const std::vector<const QString *> &b, qsizetype limit)
{
    const QCollator collator = nameCollator(false);
    const auto before = pointedOrder(collator);
    std::vector<const QString *> merged(std::min(a.size() + b.size(), size_t(limit)));
    auto ia = a.cbegin();
    auto ib = b.cbegin();
    for (const QString *&name : merged)
        name = ib == b.cend() || (ia != a.cend() && !before(*ib, *ia)) ? *ia++ : *ib++;
    return merged;
}

// The first `limit` of the names in the order of nameOrder(). The names are cut into parts that
// are sorted each on a thread of its own, with a collator of its own (one is not to be shared
// between threads), and the sorted parts are merged in pairs, also side by side, each merge
// keeping no more than `limit`. The sort compares with the collator rather than by sort keys
// made once per name: with names of about 48 characters a key costs about as much time to make
// as it saves, and takes more memory than the name itself.
QStringList firstInOrder(const QStringList &names, qsizetype limit)
{
    const qsizetype count = names.size();
    // A thread costs more than it saves below a few thousand names: it may have to wait for a
    // core; and each part more is one more merge.
    constexpr qsizetype leastPart = 2048;
    constexpr qsizetype mostParts = 8;
    const qsizetype partCount = std::clamp<qsizetype>(
        count / leastPart, 1, std::min<qsizetype>(mostParts, QThread::idealThreadCount()));
    std::vector<std::vector<const QString *>> runs(static_cast<size_t>(partCount));
    const auto sortPart = [&](std::vector<const QString *> &run) {
        const qsizetype index = &run - runs.data();
        const qsizetype first = count * index / partCount;
        const qsizetype last = count * (index + 1) / partCount;
        const QCollator collator = nameCollator(false);
        const auto before = pointedOrder(collator);
        run.reserve(size_t(last - first));
        for (qsizetype i = first; i < last; ++i)
            run.push_back(&names.at(i));
        if (qsizetype(run.size()) > limit) {
            std::nth_element(run.begin(), run.begin() + limit, run.end(), before);
            run.resize(size_t(limit));
        }
        std::sort(run.begin(), run.end(), before);
    };
    if (partCount == 1)
        sortPart(runs.front());
    else
        QtConcurrent::blockingMap(runs, sortPart);

    while (runs.size() > 1) {
        std::vector<std::vector<const QString *>> merged((runs.size() + 1) / 2);
        const auto mergePair = [&](std::vector<const QString *> &into) {
            const size_t pair = size_t(&into - merged.data());
            into = 2 * pair + 1 < runs.size()
                       ? mergeFirst(runs[2 * pair], runs[2 * pair + 1], limit)
                       : std::move(runs[2 * pair]);
        };
        QtConcurrent::blockingMap(merged, mergePair);
        runs = std::move(merged);
    }

    QStringList sorted;
    sorted.reserve(qsizetype(runs.front().size()));
    for (const QString *name : runs.front())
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
        QString name = QString::fromLocal8Bit(bytes);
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
        if (isUtf8(bytes))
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

QString cleanNativePath(const QString &path)
{
    const QString absolute = QFileInfo(QDir::fromNativeSeparators(path)).absoluteFilePath();
    return QDir::toNativeSeparators(QDir::cleanPath(absolute));
}

} // namespace

FileListBox::FileListBox(QWidget *parent)
    : ListBox(parent), m_model(new QStringListModel(this)),
      m_path(QDir::toNativeSeparators(QDir::currentPath())),
      m_startListing(new QFutureWatcher<FolderListing>(this))
{
    setModel(m_model);
    // A list closed while its first folder is still being read leaves the reading to finish on
    // its worker thread, with nothing to take in its result.
    connect(m_startListing, &QFutureWatcherBase::finished, this, &FileListBox::takeStartListing);
    // The reading starts once the list has first painted, so that its threads do not compete
    // with the window's first paint; a list that is not shown when the event loop first runs
    // starts it then.
    QTimer::singleShot(0, this, [this] {
        if (!isVisible())
            startReading();
    });
}

void FileListBox::startReading()
{
    if (!m_startListing || m_readingStarted)
        return;
    m_readingStarted = true;
    m_startListing->setFuture(
        QtConcurrent::run(readFolder, QDir::fromNativeSeparators(m_path), m_pattern));
}

bool FileListBox::setPath(const QString &path)
{
    if (path.isEmpty())
        return false;
    return list(cleanNativePath(path), false);
}

void FileListBox::setPattern(const QString &pattern)
{
    m_pattern = FilePattern(pattern);
    list(m_path, false);
}

QString FileListBox::FileName() const
{
    return List(ListIndex());
}

QStringList FileListBox::names() const
{
    settle();
    return m_model->stringList();
}

bool FileListBox::Refresh()
{
    return list(m_path, true);
}

void FileListBox::settle() const
{
    // The listing is taken in by whatever asks first; what it changes is the list's own state,
    // not what it answers.
    if (m_startListing)
        const_cast<FileListBox *>(this)->takeStartListing();
}

bool FileListBox::event(QEvent *event)
{
    // A key pressed before the first listing is in acts on the rows as they will be.
    if (event->isInputEvent())
        settle();
    return ListBox::event(event);
}

bool FileListBox::viewportEvent(QEvent *event)
{
    // So does a click, and a tool tip asked for.
    if (event->isInputEvent() || event->type() == QEvent::ToolTip)
        settle();
    // After the paint has been handed to the windowing system.
    if (event->type() == QEvent::Paint && !m_readingStarted)
        QTimer::singleShot(0, this, &FileListBox::startReading);
    return ListBox::viewportEvent(event);
}

void FileListBox::takeStartListing()
{
    if (!m_startListing)
        return;
    startReading();
    QFutureWatcher<FolderListing> *watcher = std::exchange(m_startListing, nullptr);
    const FolderListing listing = watcher->result(); // waits while it is still being read
    watcher->disconnect(this);
    watcher->deleteLater();
    if (listing.read)
        showListing(m_path, listing, false);
}

bool FileListBox::list(const QString &path, bool keepCurrent)
{
    settle();
    const FolderListing listing = readFolder(QDir::fromNativeSeparators(path), m_pattern);
    if (!listing.read)
        return false;
    showListing(path, listing, keepCurrent);
    return true;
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
