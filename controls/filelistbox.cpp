#include "filelistbox.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringDecoder>
#include <QStringListModel>

#include <algorithm>
#include <optional>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace {

struct Listing
{
    QStringList names;
    qsizetype matching = 0;
    qsizetype unreadable = 0;
};

// Qt's reading of a folder passes over the names whose bytes are not text in the system's
// encoding. Counts those of them that the list would show: regular files, links to them
// included, not hidden, matching the pattern as far as their readable characters tell.
qsizetype countUnreadableNames(const QString &folder, const FilePattern &pattern)
{
    qsizetype count = 0;
#ifdef Q_OS_UNIX
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return 0;
    QStringDecoder decoder(QStringDecoder::System, QStringDecoder::Flag::Stateless);
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes.startsWith('.') ||
            std::all_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) < 0x80; }))
            continue;
        decoder.resetState();
        const QString text = decoder(bytes);
        if (!decoder.hasError())
            continue;
        bool regular = entry->d_type == DT_REG;
        if (entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) {
            struct stat status;
            regular =
                ::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0 && S_ISREG(status.st_mode);
        }
        if (regular && pattern.matches(text))
            ++count;
    }
    ::closedir(dir);
#else
    Q_UNUSED(folder);
    Q_UNUSED(pattern);
#endif
    return count;
}

// The folder's matching files in the order of the platform's file list: letter case ignored,
// digits compared one by one, not as numbers. Names that differ only in case keep a fixed order
// among them.
std::optional<Listing> readFolder(const QString &folder, const FilePattern &pattern)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;

    QStringList names;
    // Hidden files stay out because QDir::Hidden is not asked for; links to files count.
    QDirIterator it(folder, QDir::Files | QDir::NoDotAndDotDot);
    while (it.hasNext()) {
        QString name = it.nextFileInfo().fileName();
        if (pattern.matches(name))
            names.append(std::move(name));
    }

    const QCollator collator = nameCollator(false);
    const auto before = nameOrder(collator);
    Listing listing;
    listing.matching = names.size();
    listing.unreadable = countUnreadableNames(folder, pattern);
    if (names.size() > ListBox::maxCount) {
        // Only the first maxCount are shown: pick them, then sort just those.
        std::nth_element(names.begin(), names.begin() + ListBox::maxCount, names.end(), before);
        names.resize(ListBox::maxCount);
    }
    std::sort(names.begin(), names.end(), before);
    listing.names = std::move(names);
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
      m_path(QDir::toNativeSeparators(QDir::currentPath()))
{
    setModel(m_model);
    list(m_path, false);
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

bool FileListBox::Refresh()
{
    return list(m_path, true);
}

bool FileListBox::list(const QString &path, bool keepCurrent)
{
    std::optional<Listing> listing = readFolder(QDir::fromNativeSeparators(path), m_pattern);
    if (!listing)
        return false;
    const QString current = keepCurrent ? FileName() : QString();
    if (path != m_path) {
        // Another folder: what it leaves out is told anew.
        m_path = path;
        m_toldCut = false;
        m_toldUnreadable = false;
    }
    m_matching = listing->matching;
    m_unreadable = listing->unreadable;
    m_model->setStringList(listing->names);
    if (!current.isEmpty())
        setListIndex(int(listing->names.indexOf(current)));

    const bool cut = isTruncated() && !m_toldCut;
    const bool unreadable = m_unreadable > 0 && !m_toldUnreadable;
    m_toldCut = m_toldCut || cut;
    m_toldUnreadable = m_toldUnreadable || unreadable;
    if (cut || unreadable)
        emit FilesLeftOut(cut, unreadable);
    return true;
}
