#include "filelistbox.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QStringListModel>

#include <algorithm>
#include <optional>

namespace {

struct Listing
{
    QStringList names;
    bool truncated = false;
};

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
    if (names.size() > ListBox::maxCount) {
        // Only the first maxCount are shown: pick them, then sort just those.
        std::nth_element(names.begin(), names.begin() + ListBox::maxCount, names.end(), before);
        names.resize(ListBox::maxCount);
        listing.truncated = true;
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
    const QString folder = cleanNativePath(path);
    if (!list(folder, false))
        return false;
    m_path = folder;
    return true;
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
    m_truncated = listing->truncated;
    m_model->setStringList(listing->names);
    if (!current.isEmpty())
        setListIndex(int(listing->names.indexOf(current)));
    return true;
}
