#pragma once

#include "harness.h"

#include <memory>

class FileFixture;
class FileListBox;
class Form1;
class ListBox;
class QPushButton;

// The scenarios that drive the real main window, each with its baseline. The window is shown
// (on the offscreen platform when run by ./dev bench) so the lists lay out and paint as they do
// for the user.
class Scenarios
{
public:
    explicit Scenarios(const FileFixture &fixture);
    ~Scenarios();

    // File1's folder set to a folder of `count` files until the list shows them, against
    // listing that folder with QDir::entryList and sorting the names with the same collation.
    Comparison folderChange(int count, int runs);
    // Every file of File1 added to an empty selection (Command2) until List1 shows them,
    // against sorting the same names with the selection's collation.
    Comparison selectAll(int count, int runs);
    // `count` entries taken out of a full selection one after another, each time the one in
    // the middle row of List1, made current and removed by List1's double-click handler,
    // against removing the middle item of a QStringList as many times.
    Comparison removeEntries(int count, int runs);
    // The playlist of `count` entries encoded and written over an existing file, against
    // writing the same bytes with one QFile::write.
    Comparison exportPlaylist(int count, int runs);

    // Reference points, to tell where the time goes:
    // the removals of removeEntries() from a builder that no list box shows;
    Comparison removeEntriesWithoutView(int count, int runs);
    // the export against a plain write that also waits until the bytes are on the disk.
    Comparison exportAgainstSyncedWrite(int count, int runs);

private:
    // Runs the event loop until the list has painted what it holds, painting it only if the
    // loop did not.
    void settle(ListBox *list);
    void showFolder(int count);
    void fillSelection(int count);
    QStringList shownFiles(int count);
    Comparison exportPlaylist(int count, int runs, bool syncBaseline);

    const FileFixture &m_fixture;
    std::unique_ptr<Form1> m_form;
    FileListBox *m_file1;
    ListBox *m_list1;
    QPushButton *m_command2;
    QPushButton *m_command3;
};
