#pragma once

#include "filelistbox.h"
#include "playlistbuilder.h"
#include "playlisttype.h"

#include <QPixmap>
#include <QWidget>

#include <deque>
#include <memory>
#include <optional>

class ExplorerTree;
class Label3D;
class MessageQueue;
class ListBox;
class Frame;
class QLineEdit;
class QPushButton;
class QRadioButton;
class SaveDialog;

// The main window: the folder tree, the file list of the folder last clicked and the list of
// chosen files, with the extension box, the choice of path mode and the buttons below them.
class Form1 : public QWidget
{
    Q_OBJECT

public:
    explicit Form1(QWidget *parent = nullptr);
    ~Form1() override;

    PlaylistBuilder &builder() { return m_builder; }

    // The 8-bit encoding of the playlist files; empty (the default) for the system's own.
    void setPlaylistEncoding(const QByteArray &encoding) { m_encoding = encoding; }

signals:
    // An export started by Execute has come to its end: written, failed, refused or given up
    // (for tests and the benchmark).
    void exportFinished();
    // Files chosen in the file list (a double-click, Enter, Select all) have been added, or
    // refused (for tests and the benchmark).
    void filesChosen();
    // What screen-reader users were told of how a save went (for tests).
    void saveAnnounced(const QString &text);

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private slots:
    void Form_Load();
    void ET_OnDirChanged();
    void Text1_Change();
    void File1_DblClick();
    void List1_DblClick();
    void optA_Click();
    void optB_Click();
    void Command1_Click();
    void Command2_Click();
    void Command3_Click();
    void Command4_Click();
    void Command5_Click();
    void File1_FilesLeftOut(bool cut, bool unreadable);
    void File1_Listed(bool shown);

private:
    void createControls();
    void setTabOrder();
    void connectEvents();
    // Files of File1 chosen to be added: all of them (Select all) or the one double-clicked.
    struct Choice
    {
        QString folder;
        QStringList names;
        bool all = false;
        std::optional<FileListBox::Absence> absence; // once they have been looked at
    };
    void choose(const QStringList &names, bool all);
    void addChoice(const Choice &choice);
    void showSaving(bool saving);
    // Execute, once the folder asked for is listed (or has not answered within a second) and
    // the files chosen are added.
    void startExport();
    // Shows the save dialog for the playlist, and again, where the user left it, after each
    // answer that another name or folder mends; then writes the file chosen.
    void askTarget(const EncodedPlaylist &playlist);
    // Writes the playlist to `target` as `type`, once asked whether to replace the file when it
    // exists (`exists`: whether it did when last looked at; unknown, it is looked at again).
    void write(const EncodedPlaylist &playlist, const QString &target, PlaylistType type,
               std::optional<bool> exists);
    // The export started by Execute is over, whichever way it went; screen-reader users hear
    // `announcement`, how it went.
    void endExport(const QString &announcement);
    void tell(const Outcome &outcome);
    void announceSave(const QString &text);
    // Tells why the playlist cannot be an ".m3u" and, when a UTF-8 playlist can hold it, asks
    // whether to save one instead. True for Yes.
    bool offerUtf8Playlist(const EncodedPlaylist &playlist);
    void tellFilesLeftOut(bool cut, bool unreadable);
    // Tells screen-reader users how the chosen files changed since they were `before` many.
    void announceChosen(int before);

    PlaylistBuilder m_builder;
    QByteArray m_encoding;
    QPixmap m_background;
    bool m_placed = false;
    // Whether a listing left files out before the window was shown, to be told once it is.
    bool m_leftOutUnshown = false;
    // Whether the listing asked for by a click in the folder tree is not in yet.
    bool m_folderAsked = false;
    // Whether an export is under way (from its dialog to the end of the writing).
    bool m_exporting = false;
    // The folder of the last playlist saved in this run, where the save dialog opens next.
    QString m_lastSaveFolder;
    MessageQueue *m_messages = nullptr;
    // Choices waiting for their look at the disk, oldest first.
    std::deque<std::shared_ptr<Choice>> m_choices;
    // Whether Execute waits for them.
    bool m_exportWaits = false;
    // The folder last said to be gone, so that it is said once.
    QString m_toldGone;

    Label3D *Label3D2 = nullptr;
    Label3D *Label3D3 = nullptr;
    Label3D *Label3D4 = nullptr;
    Frame *Frame2 = nullptr;
    Frame *Frame1 = nullptr;
    ExplorerTree *ET = nullptr;
    FileListBox *File1 = nullptr;
    ListBox *List1 = nullptr;
    QPushButton *Command5 = nullptr;
    QPushButton *Command4 = nullptr;
    Frame *Frame4 = nullptr;
    Label3D *Label3D1 = nullptr;
    QLineEdit *Text1 = nullptr;
    ListBox *List2 = nullptr;
    Frame *Frame3 = nullptr;
    QRadioButton *optA = nullptr;
    QRadioButton *optB = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
    QPushButton *Command3 = nullptr;
    SaveDialog *Coco = nullptr;
};
