#pragma once

#include "playlistexport.h"
#include "selection.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>

#include <vector>

// Playlists as whole lines of text, for the tests that hand in or read back lines: the lines go
// through a selection and the export just as the window's choice does.
namespace TestPlaylist {

// The selection's playlist lines, in the order of adding.
inline QStringList lines(const Selection &selection)
{
    QStringList result;
    result.reserve(selection.count());
    for (int i = 0; i < selection.count(); ++i)
        result.append(selection.line(i));
    return result;
}

// Encodes the lines as the export encodes a selection holding them, each line an entry with
// nothing before its name.
inline Outcome encode(const QStringList &lines, QByteArray *bytes, const QByteArray &encoding = {})
{
    Selection selection(QLocale::c());
    std::vector<Selection::NewEntry> entries;
    entries.reserve(size_t(lines.size()));
    for (const QString &line : lines)
        entries.push_back({line, {}});
    selection.add(entries);
    return PlaylistExport::encode(selection, bytes, encoding);
}

// encode() then write(), as the window's export does.
inline Outcome exportPlaylist(const QStringList &lines, const QString &target,
                              const QByteArray &encoding = {})
{
    QByteArray bytes;
    const Outcome encoded = encode(lines, &bytes, encoding);
    return encoded.ok() ? PlaylistExport::write(bytes, target) : encoded;
}

} // namespace TestPlaylist
