#pragma once

#include "encodedplaylist.h"
#include "filelistbox.h"
#include "playlistbuilder.h"
#include "playlisttype.h"

#include <QPixmap>
#include <QWidget>

#include <deque>
#include <functional>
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
class QTimer;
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

    // Shows the folder the program starts in (AppSetup::startFolder()) in the file list, and
    // opens the folder tree down to it. Where it has to be looked for, that is done off the UI
    // thread, and the file list reads until it is known.
    void openStartFolder();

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
    void ET_VolumeRemoved(const QString &path);

private:
    void createControls();
    void setTabOrder();
    void connectEvents();
    // What the user asked for, kept in the order taken while files chosen wait: files chosen
    // (all of them by Select all, or the one double-clicked), Delete all, or the export.
    struct Step
    {
        enum class Kind { Choose, Clear, Execute };
        Kind kind = Kind::Choose;
        QString folder;
        QStringList names;
        bool all = false;
        bool fullPath = true;                        // the path mode when the files were chosen
        std::optional<FileListBox::Absence> absence; // once the files have been looked at
        // Select all's files in the order of the chosen files' list, found off the UI thread.
        std::optional<std::vector<qsizetype>> order;
        bool dropped = false; // the folder it was taken on was left, or could not be read
    };
    std::shared_ptr<Step> addStep(Step::Kind kind, bool all = false);
    // Looks at the step's files, and goes on once that is done.
    void check(const std::shared_ptr<Step> &step);
    // Drops a Select all that waited for a folder, and the exports after it, and says so.
    void drop(const std::shared_ptr<Step> &step, FileListBox::Drop why);
    // Carries out the steps at the front that are ready, in order.
    void advance();
    void addChoice(const Step &choice);
    void clearAll();
    void exportPlaylist();
    void announceCount();
    void showSaving(bool saving);
    // Shows the save dialog for the playlist, and again, where the user left it, after each
    // answer that another name or folder mends; then writes the file chosen.
    void askTarget(const EncodedPlaylist &playlist);
    // What a save looks at off the UI thread: whether the file chosen is there, and for a
    // portable playlist the places where volumes are mounted.
    struct TargetLook
    {
        bool exists = false;
        QStringList mounts;
    };
    struct SaveLook
    {
        bool folder = false; // the name typed names a folder
        TargetLook target;
    };
    static TargetLook lookAt(const QString &target);
    // Writes the playlist to `target` as `type`, once asked whether to replace the file when it
    // exists (`look`: the file as last looked at; none, it is looked at again).
    void write(const EncodedPlaylist &playlist, const QString &target, PlaylistType type,
               std::optional<TargetLook> look);
    // How many lines of a portable playlist keep their full paths, and why.
    static QString keptFullSentence(int count);
    // The export started by Execute is over, whichever way it went; screen-reader users hear
    // `announcement`, how it went.
    void endExport(const QString &announcement);
    void tell(const Outcome &outcome);
    void announceSave(const QString &text);
    // Tells why the playlist cannot be an ".m3u" and, when a UTF-8 playlist can hold it, asks
    // whether to save one instead; `answered` comes with true for Yes, once the box has closed.
    void offerUtf8Playlist(const EncodedPlaylist &playlist, std::function<void(bool)> answered);
    // Shows the save dialog on the type, once it has found its folder.
    void openDialog(const EncodedPlaylist &playlist, PlaylistType type);
    // Writes the playlist to the file, replacing it when it was there (`look`).
    void writeNow(const EncodedPlaylist &playlist, const QString &target, PlaylistType type,
                  const TargetLook &look);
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
    // Steps not yet carried out, oldest first.
    std::deque<std::shared_ptr<Step>> m_steps;
    // Whether the count of files shown has been told since the extension box last changed.
    bool m_countTold = false;
    // Tells the count once typing in the extension box has settled.
    QTimer *m_patternSettled = nullptr;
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
