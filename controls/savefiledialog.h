#pragma once

#include "diskpool.h"

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QListWidgetItem;
class QTimer;
class QToolButton;
class EntryList;
class FolderEntries;
class PathLabel;

// The save dialog's window: a folder's subfolders and playlists, a name and a type, in the
// manner of a Windows save dialog. Qt's own file dialog takes in every file of the folder on
// the UI thread, whatever it shows, and stops answering for seconds in a folder of 100,000
// files; this one reads the folder off the UI thread (on the disk pool, so that leaving never
// waits for a folder that does not answer) and shows it when the names are in. The folder is
// not watched for changes: adding a watch may itself wait on a network folder that does not
// answer. F5 reads it again.
//
// Keys: Enter in the name box saves, or opens the folder typed; Enter (the keypad's too) or a
// double-click on a folder opens it, on a playlist saves under its name; Backspace in the list
// and Alt+Up go to the folder above; F5 reads the folder again; F2 renames the folder just
// made; Escape cancels. The places beside the list (the home folder, Music, Desktop, Documents,
// then the drives and mounted volumes) open on a click or on Enter.
class SaveFileDialog : public QDialog
{
    Q_OBJECT

public:
    struct Type
    {
        QString filter;    // "description (*.ext)"
        QString extension; // without the full stop
    };

    SaveFileDialog(QWidget *parent, const QString &title, const QString &folder,
                   const QList<Type> &types, int typeIndex);

    QString folder() const { return m_folder; } // the folder shown, in Qt's form
    QString selectedFile() const { return m_selected; }
    // The name in the name box: set, the name shown as the dialog opens.
    QString fileName() const;
    void setFileName(const QString &name);
    int typeIndex() const;
    // Whether a folder is being read, a name typed is being checked or a folder being made.
    bool isBusy() const { return m_reading.isPending() || m_checking.isPending() || m_makePending; }
    // What the band under the list says (empty when it is hidden).
    QString bandText() const;

    void accept() override;

signals:
    // The folder shown has been read (or could not be): its entries are in the list.
    void folderShown();

private:
    void showFolder(const QString &folder);
    void goUp();
    void showListing();
    void activateRow(int row);
    void makeFolder();
    void renameFolder(const QString &from, const QString &to);
    void showPlace(QListWidgetItem *place);
    void addPlaces();
    void tellFolder();
    void showBand(const QString &text);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QList<Type> m_types;
    QString m_folder;
    QString m_selected;
    QStringList m_folders;         // of the folder shown, sorted
    QStringList m_playlists;       // its files of either type, sorted
    QString m_nameFilter;          // a pattern typed ("*" or "?"), which the list's files match
    QString m_editAfterReading;    // a folder just made, whose name is then opened for editing
    NewestOnDisk m_reading{this};  // of the folder shown
    NewestOnDisk m_checking{this}; // of the name typed, whether it names a folder
    bool m_makePending = false;
    PathLabel *m_lookIn = nullptr;
    QListWidget *m_places = nullptr;
    EntryList *m_list = nullptr;
    FolderEntries *m_entries = nullptr;
    QLabel *m_busy = nullptr;
    QTimer *m_busyDelay = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_type = nullptr;
    QToolButton *m_newFolder = nullptr;
};
