#include "playlistfolder.h"

#include "folderreader.h"
#include "namecollator.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cerrno>
#include <cstring>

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

Listing::Outcome outcomeOf(int error)
{
    return FolderReader::failureOf(error) == FolderReader::Failure::Denied
               ? Listing::Outcome::Denied
               : Listing::Outcome::Failed;
}

#ifdef Q_OS_UNIX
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
#ifndef Q_OS_UNIX
    const QFileInfo info(folder);
    if (!info.isDir()) {
        listing.error = ENOENT;
        return listing;
    }
    if (!info.isReadable()) {
        listing.outcome = Listing::Outcome::Denied;
        return listing;
    }
#endif
    // The entries as the system gives them, with their types, where Qt's iterator would look at
    // every entry (a stat each on Unix) though the dialog shows only folders and a few files.
    FolderReader entries(folder);
    while (entries.next()) {
        if (entries.isHidden())
            continue;
#ifdef Q_OS_UNIX
        const QByteArrayView name = entries.name();
        const bool playlistName = hasExtension(name, suffixes);
#else
        const QString name = entries.name();
        const bool playlistName = hasExtension(QFile::encodeName(name), suffixes);
#endif
        // A link counts as what it leads to; one that leads nowhere is left out.
        const FolderReader::Kind kind = entries.kind();
        if (kind != FolderReader::Kind::Folder &&
            !(kind == FolderReader::Kind::File && playlistName))
            continue;
#ifdef Q_OS_UNIX
        QString text = textOf(name.data());
        if (text.isNull())
            continue;
#else
        QString text = name;
#endif
        (kind == FolderReader::Kind::Folder ? listing.folders : listing.playlists)
            .append(std::move(text));
    }
    listing.error = entries.error();
    if (listing.error != 0) {
        listing.folders.clear();
        listing.playlists.clear();
        listing.outcome = outcomeOf(listing.error);
        return listing;
    }
    sortNames(listing);
    listing.outcome = Listing::Outcome::Read;
    return listing;
}

QString errorText(int error)
{
    return error == 0 ? QString() : qt_error_string(error);
}

} // namespace PlaylistFolder
