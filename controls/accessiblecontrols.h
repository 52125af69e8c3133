#pragma once

#include <QAccessible>
#include <QList>
#include <QRect>
#include <QString>
#include <QStringList>

class ExplorerTree;
class QLineEdit;
class QModelIndex;
class QWidget;

// Screen readers learn what our own controls are from these interfaces: a shadowed label reads
// as static text with its caption, a link as a link that can be pressed, a frame as a group
// named by its caption (a pane when it shows none), a rectangle or a picture as a graphic, the
// folder tree as a tree of the entries it lays out (without its hidden header), a
// top-level window as a window (a dialog as a dialog). Windows and frames offer only the
// controls they show: hidden ones, which the user never meets, and the rectangles, which only
// decorate, are left out, and screen readers are told nothing that those do. Each control installs
// them when it is made, so a control works the same on its own as in a window.
namespace AccessibleControls {

// Idempotent; the first call registers the factory with QAccessible.
void install();

// Tells screen-reader users what an action of theirs has done, such as «أضيفت 3 ملفات»,
// without moving the focus: the control's window shows the text, for screen readers only, as a
// notification, which Orca speaks as it appears. An empty text tells nothing.
void announce(QWidget *control, const QString &text);
// For tests: notes every text announced from now on at the end of `record` (none when null),
// whether a screen reader listens or not.
void recordAnnouncements(QStringList *record);

// Keeps the control from screen readers, whose users hear its text as part of another control's:
// a word of a line that several labels show, read whole from the first of them. Nothing it does
// is told to them.
void setPartOfAnother(QWidget *control);

// Makes the box a text box as screen readers and Windows users know it. Its text is offered
// with one run of attributes over the whole of it (Qt 6.4 offers runs of no length, from which
// Orca read the box twice, the second time without its last letter), and the selection is kept
// while the focus is elsewhere, shown only while the box has it, as a Windows text box keeps
// it: Tab in still selects the text, and leaving drops nothing for a screen reader to tell.
void makeTextBox(QLineEdit *box);

// A line of text that a window draws itself, and its place there.
struct DrawnLine
{
    QString text;
    QRect place; // the line drawn from its leading edge, in the window's font and direction
};

// Offers screen readers the text that the window draws itself as one static text: read whole
// by its name (Orca reads a dialog's texts as it opens, but passes over one of less than three
// words, such as a heading on a line of its own), and line by line where each is drawn, by
// flat review. Each call replaces the lines offered before.
void showDrawnText(QWidget *window, const QList<DrawnLine> &lines);

// Tells screen readers that an entry of the folder tree became the current one (Focus) or was
// selected or deselected (SelectionAdd, SelectionRemove). The tree's entries are numbered as
// they are laid out, which the tree's own notices do not follow once its header is hidden.
void notifyFolderEntry(ExplorerTree *tree, const QModelIndex &index, QAccessible::Event event);

} // namespace AccessibleControls
