#pragma once

#include "pathstyle.h"

#include <QString>
#include <QStringList>

// What a name typed into a save dialog's name box means, the way Windows' save dialog reads it:
// the one rule that every save dialog's answer goes through, so that a name gives the same file
// whichever dialog it was typed into. It reads the text alone and never the disk: whether a path
// names a folder that exists is the caller's to ask, off the UI thread.
//
// - Blank: nothing to do; the dialog stays as it is.
// - A name holding "*" or "?" is a pattern, not a file name: the dialog opens the pattern's
//   folder and shows only the names that match it.
// - A name ending in "/" or "\" (or "." or ".." as its last part, or "~" on Unix) names a folder.
// - Any other name names a file, or a folder when one of that name exists. Blanks and full stops
//   at its end are dropped, as Windows drops them; then a name that already ends in one of the
//   types' suffixes is that very file, and any other gets the chosen type's suffix appended
//   ("Party.mp3" gives "Party.mp3.m3u").
//
// A name is read relative to the folder the dialog shows. "~" and "~/…" are the home folder on
// Unix. On Windows "D:", "D:\…", "\\server\share\…" and "\…" (the root of the folder's drive)
// are read as Windows reads them, and both separators are separators; on Unix only "/" is, and a
// "\" only marks a folder at the end of a name. Paths come back absolute, in Qt's form (with "/"),
// without "." and ".." steps; symbolic links are not resolved.
struct SaveName
{
    enum class Kind {
        Nothing, // a blank name
        Folder,  // `path` is the folder to open
        Filter,  // `path` is the folder to show, `pattern` the names to show in it
        File,    // `path` is the name as typed, `target` the file to write, `suffix` its suffix
    };

    Kind kind = Kind::Nothing;
    QString path;
    QString pattern;
    QString target;
    QString suffix; // one of the suffixes given, as given (".m3u"), whatever the name's case

    // `folder` is absolute, in either form; `suffixes` are the types' suffixes (".m3u", ".m3u8"),
    // `chosenSuffix` that of the type chosen in the dialog. `home` is the home folder (Unix).
    static SaveName read(const QString &typed, const QString &folder, const QStringList &suffixes,
                         const QString &chosenSuffix, const QString &home,
                         PathStyle style = nativePathStyle);
    // The same with the user's home folder.
    static SaveName read(const QString &typed, const QString &folder, const QStringList &suffixes,
                         const QString &chosenSuffix);

    // The suffix rule alone, for a file name already read: `name` itself when it ends in one of
    // `suffixes` (in any letter case), else `name` with `chosenSuffix` appended. `*suffix`, when
    // given, is set to the suffix the result ends in.
    static QString withSuffix(const QString &name, const QStringList &suffixes,
                              const QString &chosenSuffix, QString *suffix = nullptr);

    // Windows' save dialog appends the chosen type's suffix to a name that ends in another of
    // the types' suffixes ("list.m3u8" typed with the .m3u type comes back as "list.m3u8.m3u"):
    // `answer` without that appended suffix, so that the name typed decides here as it does in
    // every other dialog. Any other answer comes back as it is.
    static QString withoutAppendedSuffix(const QString &answer, const QStringList &suffixes,
                                         const QString &chosenSuffix);
};
