#pragma once

#include <QAccessible>

class ExplorerTree;
class QModelIndex;

// Screen readers learn what our own controls are from these interfaces: a shadowed label reads
// as static text with its caption, a link as a link that can be pressed, a frame as a group
// named by its caption (a pane when it shows none), a rectangle or a picture as a graphic, the
// folder tree as a tree of the entries it lays out (without its hidden header), a
// top-level window as a window (a dialog as a dialog). Windows and frames offer only the
// controls they show: hidden ones, which the user never meets, and the rectangles, which only
// decorate, are left out. Each control installs them when it is made, so a control works the
// same on its own as in a window.
namespace AccessibleControls {

// Idempotent; the first call registers the factory with QAccessible.
void install();

// Tells screen readers that an entry of the folder tree became the current one (Focus) or was
// selected or deselected (SelectionAdd, SelectionRemove). The tree's entries are numbered as
// they are laid out, which the tree's own notices do not follow once its header is hidden.
void notifyFolderEntry(ExplorerTree *tree, const QModelIndex &index, QAccessible::Event event);

} // namespace AccessibleControls
