#pragma once

#include "harness.h"
#include "outcome.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>

class FileFixture;
class FileListBox;
class PlainRows;
class Form1;
class ListBox;
class QAbstractItemView;
class QListView;
class QPushButton;
class QStringListModel;

// The scenarios that drive the real main window, each against the lower bound of the same
// work, timed in the same run. The window is shown on the platform the benchmark runs on, so
// the lists lay out and paint as they do for the user; a scenario ends when the list that
// shows the result has painted it, and the lower bounds of the listing and the sorting end
// with the least paint of the same first rows (PlainRows).
class Scenarios
{
public:
    explicit Scenarios(const FileFixture &fixture);
    ~Scenarios();

    // Prints on the error channel each paint that a timed run waits for, and when each pass
    // of the event loop ended, to tell what a scenario paints and when.
    static inline bool showPaints = false;

    struct FolderChange
    {
        // Each against a paint of the first rows and reading the folder with readdir,
        // QFile::decodeName and the pattern, then sorting
        Comparison bound;     // by sort keys or by QCollator::compare, whichever was faster
        Comparison keys;      // by sort keys, made and sorted on one thread
        Comparison threaded;  // by sort keys, made and sorted on 4 threads, then merged
        Comparison entryList; // and against QDir::entryList and a sort by QCollator::compare
    };
    // File1's folder set to a folder of `count` files until File1 has painted its names,
    // against the lower bounds of the same work, all taken in each run.
    FolderChange folderChange(int count, int runs);
    // Every file of File1 added to an empty selection (Command2) until List1 has painted
    // them, against the selection's collation's sort keys, a stable sort of File1's names
    // and a paint of the first rows.
    Comparison selectAll(int count, int runs);
    // One double-click on the middle row of a full List1 (current and selected by the first
    // click, as a user's double-click leaves it) until List1 has painted the removal, against
    // the same double-click on a plain QListView of the same names on a QStringListModel
    // removing that row. Scrolling to the row and the first click are not timed.
    Comparison removeOne(int count, int runs);
    // The playlist of `count` entries encoded and written over an existing file, against
    // writing the ready bytes as durably (LowerBound::writeDurably()).
    Comparison exportPlaylist(int count, int runs);
    // A reference point, to tell where an export's time goes: the part of it the user waits
    // for once the file is named, the bytes made before the dialog written over an existing
    // file, against the same lower bound.
    Comparison exportOnceNamed(int count, int runs);

    // A reference point, to tell where a removal's time goes: the removal from a builder that
    // no list box shows, against QStringListModel::removeRow on a model that no view shows.
    Comparison removeOneWithoutView(int count, int runs);

private:
    // The playlist of `count` entries exported by exportTo(bytes, target) over an existing file,
    // against writing its ready bytes as durably; the file must then hold those bytes.
    Comparison
    compareExport(int count, int runs,
                  const std::function<Outcome(const QByteArray &, const QString &)> &exportTo);
    // Runs what is pending: posted events, timers that are due, and on a real windowing
    // system everything it has sent until now.
    static void drain();
    // Runs the event loop until `view` has painted while holding `rows` rows and paints
    // nothing more. Returns the time of `timer` when the last of those paints was done.
    // Without a started timer (untimed), a view that holds the rows and is not painted by the
    // event loop is painted here, and 0 is returned.
    static qint64 waitPainted(QAbstractItemView *view, int rows, const QElapsedTimer &timer = {});
    void showFolder(int count);
    void fillSelection(int count);
    QStringList rows(const ListBox *list) const;
    // One removal by double-click on `view`'s middle row; the untimed part prepares it.
    static qint64 doubleClickMiddleRow(QAbstractItemView *view);

    const FileFixture &m_fixture;
    std::unique_ptr<Form1> m_form;
    FileListBox *m_file1;
    ListBox *m_list1;
    QPushButton *m_command2;
    QPushButton *m_command3;
    // The plain list that one removal is measured against, in a window of its own.
    std::unique_ptr<QListView> m_plainList;
    QStringListModel *m_plainModel;
    // The least paint of new rows, in a window of its own.
    std::unique_ptr<PlainRows> m_plainRows;
};
