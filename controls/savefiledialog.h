#pragma once

#include <QDialog>
#include <QString>
#include <QStringList>

class QComboBox;
class QLabel;
class QLineEdit;
class QListView;
class QTimer;
class FolderEntries;

// The save dialog's window: a folder's subfolders and playlists, a name and a type, in the
// manner of a Windows save dialog. Qt's own file dialog takes in every file of the folder on
// the UI thread, whatever it shows, and stops answering for seconds in a folder of 100,000
// files; this one reads the folder off the UI thread (on the disk pool, so that leaving never
// waits for a folder that does not answer) and shows it when the names are in.
//
// Keys: Enter in the name box saves, or opens the folder typed; Enter or a double-click on a
// folder opens it, on a playlist saves under its name; Backspace in the list and Alt+Up go to
// the folder above; F5 reads the folder again; Escape cancels.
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
    // Whether a folder is being read or a name typed is being checked.
    bool isBusy() const { return m_readPending || m_checkPending; }

    void accept() override;

private:
    void showFolder(const QString &folder);
    void goUp();
    void showListing();
    void activateRow(int row);
    bool eventFilter(QObject *watched, QEvent *event) override;

    QList<Type> m_types;
    QString m_folder;
    QString m_selected;
    QStringList m_folders;   // of the folder shown, sorted
    QStringList m_playlists; // its files of either type, sorted
    int m_reading = 0;       // counts the reads, so that only the newest is shown
    int m_checking = 0;      // the same for the checks of a name typed
    bool m_readPending = false;
    bool m_checkPending = false;
    QLineEdit *m_lookIn = nullptr;
    QListView *m_list = nullptr;
    FolderEntries *m_entries = nullptr;
    QLabel *m_busy = nullptr;
    QTimer *m_busyDelay = nullptr;
    QLineEdit *m_name = nullptr;
    QComboBox *m_type = nullptr;
};
