#include "encodedplaylist.h"

#include "playlistencoder.h"
#include "playlistexport.h"

EncodedPlaylist::EncodedPlaylist(const Selection &selection, const QByteArray &encoding)
    : m_encoding(encoding)
{
    m_prefixes.reserve(selection.count());
    m_names.reserve(selection.count());
    QStringView lastPrefix;
    for (int i = 0; i < selection.count(); ++i) {
        const auto [prefix, name] = selection.lineParts(i);
        // The lines of a folder share one prefix.
        if (i == 0 || prefix.data() != lastPrefix.data() || prefix.size() != lastPrefix.size())
            m_prefixes.append(prefix.toString());
        else
            m_prefixes.append(m_prefixes.constLast());
        lastPrefix = prefix;
        m_names.append(name.toString());
    }

    Encoded &codePage = m_types[index(PlaylistType::M3u)];
    codePage.outcome =
        PlaylistExport::encode(selection, &codePage.bytes, PlaylistType::M3u, encoding);
    Encoded &utf8 = m_types[index(PlaylistType::M3u8)];
    // Where the system's encoding is UTF-8 (always for Qt on Linux, and on Windows set to it),
    // a playlist written is the same for both types, so it is encoded once.
    if (codePage.outcome.ok() && qstrcmp(PlaylistEncoder(encoding).name(), "UTF-8") == 0) {
        utf8 = codePage;
        return;
    }
    utf8.outcome = PlaylistExport::encode(selection, &utf8.bytes, PlaylistType::M3u8, encoding);
    // Where both types are the same bytes, they are kept once.
    if (utf8.bytes == codePage.bytes)
        utf8.bytes = codePage.bytes;
}

Outcome EncodedPlaylist::portable(PlaylistType type, const QString &folder,
                                  const QStringList &mounts, QByteArray *bytes, int *keptFull) const
{
    return PlaylistExport::encodePortable(m_prefixes, m_names, folder, mounts, bytes,
                                          PlaylistTypes::encodingOf(type), m_encoding, keptFull);
}
