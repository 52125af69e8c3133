#pragma once

#include "outcome.h"
#include "selection.h"

// The path mode and the selection, with the operations that change them. The window hands in
// what it reads from its file list (the folder and the names) and shows what comes back.
class PlaylistBuilder
{
public:
    static constexpr int maxEntries = 32767;

    explicit PlaylistBuilder(const QLocale &locale = QLocale());

    // True: full paths; false: file names only. Acts only on files added afterwards.
    bool pathMode() const { return m_fullPath; }
    void setPathMode(bool fullPath) { m_fullPath = fullPath; }

    Selection &selection() { return m_selection; }
    const Selection &selection() const { return m_selection; }

    // Adds the file `name` of `folder`. An empty name (no current file) adds nothing.
    Outcome addChosenFile(const QString &folder, const QString &name);
    // Adds every file of `names`, in that order. Names that cannot be a playlist line are left
    // out and reported; if the rest would take the lists past maxEntries, nothing is added.
    // `order`, when given, is the names' order by Selection::nameOrder(), found beforehand (off
    // the UI thread), so that they are not sorted here.
    Outcome addAllFiles(const QString &folder, const QStringList &names,
                        const std::vector<qsizetype> *order = nullptr);
    // Removes the entry shown in that display row; -1 (no current row) removes nothing.
    void removeEntry(int displayRow);
    void clearAll();

private:
    Outcome refuseOverLimit(qsizetype adding) const;

    Selection m_selection;
    bool m_fullPath = true;
};
