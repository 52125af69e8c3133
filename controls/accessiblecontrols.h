#pragma once

// Screen readers learn what our own controls are from these interfaces: a shadowed label reads
// as static text with its caption, a link as a link that can be pressed, a frame as a group
// named by its caption (a pane when it shows none), a rectangle or a picture as a graphic, a
// top-level window as a window (a dialog as a dialog). Windows and frames offer only the
// controls they show: hidden ones, which the user never meets, and the rectangles, which only
// decorate, are left out. Each control installs them when it is made, so a control works the
// same on its own as in a window.
namespace AccessibleControls {

// Idempotent; the first call registers the factory with QAccessible.
void install();

} // namespace AccessibleControls
