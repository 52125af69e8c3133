#include "filelistbox.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringDecoder>
#include <QStringListModel>
#include <QThread>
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
    return ListBox::viewportEvent(event);
}

void FileListBox::takeStartListing()
{
    if (!m_startListing)
        return;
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
