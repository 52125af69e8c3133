#include "filelistbox.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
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

// The folder's matching files in the order of the platform's file list: letter case ignored,
// digits compared one by one, not as numbers. Names that differ only in case keep a fixed order
// among them. Hidden files stay out; links to files count.
std::optional<Listing> readFolder(const QString &folder, const FilePattern &pattern)
{
    const QFileInfo info(folder);
    if (!info.isDir() || !info.isReadable())
        return std::nullopt;

    Listing listing;
    QStringList names;
#ifdef Q_OS_UNIX
    // Read here rather than through Qt, which passes over the names whose bytes are not text in
    // the system's encoding: those are counted, as far as their readable characters match.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir)
        return std::nullopt;
    while (const dirent *entry = ::readdir(dir)) {
        const QByteArrayView bytes(entry->d_name);
        if (bytes.startsWith('.')) // hidden, and the folder itself and its parent
            continue;
        const bool readable = isUtf8(bytes);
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
        if (readable)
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

    const QCollator collator = nameCollator(false);
    const auto before = nameOrder(collator);
    listing.matching = names.size();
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
