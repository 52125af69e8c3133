#include "filelistbox.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QEvent>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QStringListModel>
#include <QThread>
#include <QtConcurrent/QtConcurrentMap>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <cstring>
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

// The names of one part of a folder, matched and sorted on a thread of its own.
struct Part
{
    QStringList names;
    std::vector<const QString *> sorted; // at most the list's maxCount
    qsizetype unreadable = 0;
};

// nameOrder() for the names the sort moves.
auto pointedOrder(const QCollator &collator)
{
    return
        [order = nameOrder(collator)](const QString *a, const QString *b) { return order(*a, *b); };
}

// One entry of a folder as read, before it is decoded.
struct RawEntry
{
    qsizetype offset; // of its NUL-terminated name in the names read
    quint8 type;      // the d_type of the entry on Unix
};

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

// The folder's matching files in the order of the platform's file list: letter case ignored,
// digits compared one by one, not as numbers. Names that differ only in case keep a fixed order
// among them (nameOrder()). Hidden files stay out; links to files count.
//
// Only reading the folder's entries is done in one go. The entries are then cut into parts
// that are decoded, matched and sorted each on a thread of its own, with a collator of its own
// (one is not to be shared between threads), and the sorted parts are merged in pairs, also side
// by side, each merge keeping no more than the list shows. The sort compares with the collator
// rather than by sort keys made once per name: with names of about 48 characters a key costs
// about as much time to make as it saves, and takes more memory than the name itself.
FolderListing readFolder(const QString &folder, const FilePattern &pattern)
{
    FolderListing listing;
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return listing;

    std::vector<RawEntry> entries;
#ifdef Q_OS_UNIX
    QByteArray read; // the entries' names, each ended by a NUL
    // Read here rather than through Qt, which passes over the names whose bytes are not text in
    // the system's encoding: those are counted, as far as their readable characters match.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return listing;
    while (const dirent *entry = ::readdir(dir)) {
        if (entry->d_name[0] == '.') // hidden, and the folder itself and its parent
            continue;
        entries.push_back({read.size(), entry->d_type});
        read.append(entry->d_name, qsizetype(std::strlen(entry->d_name)) + 1);
    }
    const int dirFd = ::dirfd(dir);
#else
    QStringList all;
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        entries.push_back({qsizetype(all.size()), 0});
        all.append(it.nextFileInfo().fileName());
    }
#endif

    const qsizetype count = qsizetype(entries.size());
    constexpr qsizetype limit = ListBox::maxCount;
    // A thread costs more than it saves below a few thousand names: it may have to wait for a
    // core; and each part more is one more merge.
    constexpr qsizetype leastPart = 2048;
    constexpr qsizetype mostParts = 8;
    const qsizetype partCount = std::clamp<qsizetype>(
        count / leastPart, 1, std::min<qsizetype>(mostParts, QThread::idealThreadCount()));
    std::vector<Part> parts(static_cast<size_t>(partCount));
    const auto takePart = [&](Part &part) {
        const qsizetype index = &part - parts.data();
        const qsizetype first = count * index / partCount;
        const qsizetype last = count * (index + 1) / partCount;
        part.names.reserve(last - first);
        for (qsizetype i = first; i < last; ++i) {
#ifdef Q_OS_UNIX
            const char *bytes = read.constData() + entries[size_t(i)].offset;
            const QByteArrayView view(bytes);
            QString name = QString::fromLocal8Bit(view);
            if (!pattern.matches(name))
                continue;
            const quint8 type = entries[size_t(i)].type;
            bool file = type == DT_REG;
            if (type == DT_LNK || type == DT_UNKNOWN) {
                struct stat status
                {};
                file = ::fstatat(dirFd, bytes, &status, 0) == 0 && S_ISREG(status.st_mode);
            }
            if (!file)
                continue;
            if (!isUtf8(view)) {
                ++part.unreadable;
                continue;
            }
#else
            QString name = all[i];
            if (!pattern.matches(name))
                continue;
#endif
            part.names.append(std::move(name));
        }
        const QCollator collator = nameCollator(false);
        const auto before = pointedOrder(collator);
        part.sorted.reserve(size_t(part.names.size()));
        for (const QString &name : std::as_const(part.names))
            part.sorted.push_back(&name);
        if (qsizetype(part.sorted.size()) > limit) {
            std::nth_element(part.sorted.begin(), part.sorted.begin() + limit, part.sorted.end(),
                             before);
            part.sorted.resize(size_t(limit));
        }
        std::sort(part.sorted.begin(), part.sorted.end(), before);
    };
    if (partCount == 1)
        takePart(parts.front());
    else
        QtConcurrent::blockingMap(parts, takePart);
#ifdef Q_OS_UNIX
    ::closedir(dir);
#endif

    std::vector<std::vector<const QString *>> runs;
    runs.reserve(parts.size());
    for (Part &part : parts) {
        listing.matching += part.names.size();
        listing.unreadable += part.unreadable;
        runs.push_back(std::move(part.sorted));
    }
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

    // Only the first maxCount are shown.
    listing.names.reserve(qsizetype(runs.front().size()));
    for (const QString *name : runs.front())
        listing.names.append(*name);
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
