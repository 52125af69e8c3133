#pragma once

#include <QAccessible>
#include <QStringList>

class ExplorerTree;
class QModelIndex;
class QRect;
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

// Offers screen readers a line of text that the window draws itself, at its place there, so
// that they read it line by line as the user sees it. The line belongs to the window.
QWidget *addTextLine(QWidget *window, const QString &text, const QRect &place);

// Tells screen readers that an entry of the folder tree became the current one (Focus) or was
// selected or deselected (SelectionAdd, SelectionRemove). The tree's entries are numbered as
// they are laid out, which the tree's own notices do not follow once its header is hidden.
void notifyFolderEntry(ExplorerTree *tree, const QModelIndex &index, QAccessible::Event event);

} // namespace AccessibleControls
