#include "playlistfolder.h"

#include "namecollator.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

#ifdef Q_OS_UNIX
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace PlaylistFolder {

namespace {

// Whether the name ends in "." and one of the extensions, letter case ignored. Asked of the
// name's bytes before anything else, so that the other files of a big folder cost no decoding.
bool hasExtension(QByteArrayView name, const QList<QByteArray> &extensions)
{
    return std::any_of(extensions.cbegin(), extensions.cend(), [name](const QByteArray &ext) {
        const qsizetype start = name.size() - ext.size();
        return start > 1 && name.at(start - 1) == '.' &&
               qstrnicmp(name.data() + start, ext.size(), ext.constData(), ext.size()) == 0;
    });
}

void sortNames(Listing &listing)
{
    const QCollator collator = nameCollator(true);
    std::sort(listing.folders.begin(), listing.folders.end(), nameOrder(collator));
    std::sort(listing.playlists.begin(), listing.playlists.end(), nameOrder(collator));
}

#ifdef Q_OS_UNIX
Listing::Outcome outcomeOf(int error)
{
    return error == EACCES || error == EPERM ? Listing::Outcome::Denied : Listing::Outcome::Failed;
}

// The name as text, or a null text when its bytes are not text in the system's encoding.
QString textOf(const char *bytes)
{
    QString name = QFile::decodeName(bytes);
    if (name.contains(QChar::ReplacementCharacter) && QFile::encodeName(name) != bytes)
        return {};
    return name;
}
#endif

} // namespace

Listing read(const QString &folder, const QStringList &extensions)
{
    Listing listing;
    listing.folder = folder;
    QList<QByteArray> suffixes;
    for (const QString &extension : extensions)
        suffixes.append(QFile::encodeName(extension));
#ifdef Q_OS_UNIX
    // readdir itself: its entries carry their types, where Qt's iterator looks at every entry
    // (a stat each) though the dialog shows only folders and a few files.
    DIR *dir = ::opendir(QFile::encodeName(folder).constData());
    if (!dir) {
        listing.error = errno;
        listing.outcome = outcomeOf(listing.error);
        return listing;
    }
    for (;;) {
        errno = 0;
        const dirent *entry = ::readdir(dir);
        if (!entry) {
            listing.error = errno;
            break;
        }
        const QByteArrayView name(entry->d_name);
        if (name.startsWith('.')) // hidden, and the folder itself and its parent
            continue;
        const bool playlistName = hasExtension(name, suffixes);
        int type = entry->d_type;
        if (type == DT_LNK || type == DT_UNKNOWN) {
            // A link counts as what it leads to; one that leads nowhere is left out.
            struct stat status
            {};
            type = DT_UNKNOWN;
            if (::fstatat(::dirfd(dir), entry->d_name, &status, 0) == 0)
                type = S_ISDIR(status.st_mode)   ? int(DT_DIR)
                       : S_ISREG(status.st_mode) ? int(DT_REG)
                                                 : type;
        }
        if (type != DT_DIR && !(type == DT_REG && playlistName))
            continue;
        QString text = textOf(entry->d_name);
        if (text.isNull())
            continue;
        (type == DT_DIR ? listing.folders : listing.playlists).append(std::move(text));
    }
    ::closedir(dir);
    if (listing.error != 0) {
        listing.folders.clear();
        listing.playlists.clear();
        listing.outcome = outcomeOf(listing.error);
        return listing;
    }
#else
    const QFileInfo info(folder);
    if (!info.isDir()) {
        listing.error = ENOENT;
        return listing;
    }
    if (!info.isReadable()) {
        listing.outcome = Listing::Outcome::Denied;
        return listing;
    }
    // On Windows the iterator's entries come with their attributes, found with their names.
    QDirIterator entries(folder, QDir::AllDirs | QDir::Files | QDir::NoDotAndDotDot);
    while (entries.hasNext()) {
        entries.next();
        const QString name = entries.fileName();
        const bool playlistName = hasExtension(QFile::encodeName(name), suffixes);
        if (!playlistName && !entries.fileInfo().isDir())
            continue;
        (entries.fileInfo().isDir() ? listing.folders : listing.playlists).append(name);
    }
#endif
    sortNames(listing);
    listing.outcome = Listing::Outcome::Read;
    return listing;
}

QString errorText(int error)
{
    return error == 0 ? QString() : qt_error_string(error);
}

} // namespace PlaylistFolder
