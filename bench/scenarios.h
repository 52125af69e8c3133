#pragma once

#include "harness.h"
#include "outcome.h"

#include <QElapsedTimer>
#include <QStringList>

#include <functional>
#include <memory>

class FileFixture;
class StallProbe;
class FileListBox;
class PlainRows;
class Form1;
class ListBox;
class QAbstractItemView;
class QListView;
class QLineEdit;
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

    // Runs each window scenario this many times more with the stall probe asking, after its
    // timed runs (whose times the probe's questions would add to): its Stall.
    static inline int stallRuns = 11;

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

    // How the stall probe asks, and what it reads for the UI thread kept busy for `busyMs`.
    const char *stallMethod() const;
    double stallProbeLateness() const; // StallProbe::longestGapMs()
    double stallCheck(double busyMs);

    // Scenarios measured for their longest UI stall alone, each until the user sees the
    // action done.
    // Delete all (Command3) on `count` entries until List1 has painted itself empty.
    Stall deleteAll(int count);
    // One key typed into the extension box: from "mp" to "mp3" before the box's ".", in
    // File1's folder of `count` files, until File1 has painted the playlists' new files.
    Stall typeInExtensionBox(int count);
    // Execute with `chosen` entries and File1 in the folder of `folderCount` files: the
    // playlist encoded, the save dialog opened there and its listing painted.
    Stall execute(int chosen, int folderCount);
    // Execute with `count` entries and the name given at once (the dialog's seam): encoded,
    // written off the UI thread and told, until the window says the export is done.
    Stall exportNamed(int count);
    // File1 asked for the folder of `count` files, more than it takes, until the box that
    // says so has painted.
    Stall capMessage(int count);
    // Execute with `count` entries and a name in a folder that is not there, until the box
    // that says the playlist was not written has painted.
    Stall failureMessage(int count);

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
    qint64 doubleClickMiddleRow(QAbstractItemView *view);
    // The stall probe asks from begin to end while stalls() runs a scenario.
    void probeBegin();
    void probeEnd(qint64 until = 0);
    // `run` stallRuns times with the probe asking, after one run that is not counted.
    Stall stalls(const std::function<void()> &run);
    // Runs the event loop until `done`, for at most a minute.
    static void waitFor(const std::function<bool()> &done, const char *what);

    const FileFixture &m_fixture;
    std::unique_ptr<Form1> m_form;
    FileListBox *m_file1;
    ListBox *m_list1;
    QPushButton *m_command2;
    QPushButton *m_command3;
    QPushButton *m_command1;
    QLineEdit *m_text1;
    std::unique_ptr<StallProbe> m_probe;
    bool m_probing = false;
    double m_lastStall = 0;
    // The plain list that one removal is measured against, in a window of its own.
    std::unique_ptr<QListView> m_plainList;
    QStringListModel *m_plainModel;
    // The least paint of new rows, in a window of its own.
    std::unique_ptr<PlainRows> m_plainRows;
};
