#pragma once

class QDialog;

// The keys of the about and help windows, which are dialogs without a cancel button.
namespace DialogKeys {

// Escape closes nothing in the dialog, wherever the focus is in it (a QDialog would reject
// itself): on Windows only a cancel button gives Escape to a dialog, and this one has none.
void ignoreEscape(QDialog *dialog);

} // namespace DialogKeys
