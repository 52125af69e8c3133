#pragma once

#include "playlistbuilder.h"

#include <QPixmap>
#include <QWidget>

class ExplorerTree;
class FileListBox;
class Label3D;
class ListBox;
class Frame;
class QLineEdit;
class QPlainTextEdit;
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

public slots:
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

protected:
    void paintEvent(QPaintEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void createControls();
    void setTabOrder();
    void connectEvents();
    void tell(const Outcome &outcome);
    void tellFilesLeftOut(bool cut, bool unreadable);

    PlaylistBuilder m_builder;
    QByteArray m_encoding;
    QPixmap m_background;
    bool m_placed = false;

    Label3D *Label3D2;
    Label3D *Label3D3;
    Label3D *Label3D4;
    Frame *Frame2;
    Frame *Frame1;
    ExplorerTree *ET;
    FileListBox *File1;
    ListBox *List1;
    QPushButton *Command5;
    QPushButton *Command4;
    Frame *Frame4;
    Label3D *Label3D1;
    QLineEdit *Text1;
    QPlainTextEdit *Text2;
    ListBox *List2;
    Frame *Frame3;
    QRadioButton *optA;
    QRadioButton *optB;
    QPushButton *Command1;
    QPushButton *Command2;
    QPushButton *Command3;
    SaveDialog *Coco;
};
