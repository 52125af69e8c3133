#pragma once

#include "outcome.h"
#include "playlisttype.h"

#include <QByteArray>
#include <QStringList>

class Selection;

// The playlist of a selection encoded for each type, both at once, so that either stands for the
// selection as it was when the export began, whatever type is chosen afterwards.
class EncodedPlaylist
{
public:
    // `encoding` is the system's 8-bit encoding (empty for its own), as for PlaylistExport.
    EncodedPlaylist(const Selection &selection, const QByteArray &encoding);

    // How encoding for `type` went: refused, naming the lines that cannot be written in that
    // type, or done, with the bytes in bytes(type). A portable type answers as its encoding:
    // its lines are parts of the full paths, with only "./" and ".." steps added.
    const Outcome &outcome(PlaylistType type) const { return m_types[index(type)].outcome; }
    const QByteArray &bytes(PlaylistType type) const { return m_types[index(type)].bytes; }

    // The playlist as a portable one of `type` saved in `folder` (see PortablePath; `mounts`
    // for Unix), from the lines as they were when it was made. `*keptFull` is set to how many
    // full-path lines keep their full paths.
    Outcome portable(PlaylistType type, const QString &folder, const QStringList &mounts,
                     QByteArray *bytes, int *keptFull) const;

private:
    static size_t index(PlaylistType type) { return size_t(PlaylistTypes::encodingOf(type)); }

    struct Encoded
    {
        Outcome outcome;
        QByteArray bytes;
    };

    Encoded m_types[2];
    QByteArray m_encoding;
    // Each line in its two parts, shared with the selection's own.
    QStringList m_prefixes;
    QStringList m_names;
};
