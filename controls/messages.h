#pragma once

#include <QMessageBox>

#include <functional>

// Modal message boxes in Arabic (right to left, Qt's Arabic buttons with their words joined).
// Tests answer the next box without showing it, and read what it said.
namespace Messages {

// Asks a question and returns the button chosen.
QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon);

// Tells the user something; returns when the box is closed.
void tell(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon);

// Runs `then` from the event loop once no box of these is open: at the next turn of the loop
// when none is, or after the last one open has closed. Nothing is run once the context is gone.
void whenNoneOpen(QObject *context, std::function<void()> then);

// The text as a box shows it, and as a screen reader reads it. A line break inside a path or a
// name (text set apart as a unit left to right) shows as a mark, "↵", so that the name stays on
// its line. Each line of the text is a right-to-left paragraph, and a long path or name wraps
// between any two characters where it does not fit; nothing is put into the text for that.
QString displayed(const QString &text);

// For tests: the next box not yet answered shows nothing and returns this answer; each call
// answers one more box.
void setNextAnswer(QMessageBox::StandardButton answer);
void clearAnswers();
// For tests: everything a box was asked to show but its buttons' own words.
struct Box
{
    QString title;
    QString text; // as asked, before it is laid out for showing
    QMessageBox::Icon icon = QMessageBox::NoIcon;
    QMessageBox::StandardButtons buttons;
    QMessageBox::StandardButton defaultButton = QMessageBox::NoButton;

    bool operator==(const Box &) const = default;
};

// For tests: the last box, shown or answered, its text, and how many boxes were asked.
Box last();
QString lastText();
int count();

} // namespace Messages
