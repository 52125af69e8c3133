#pragma once

#include <QDialog>
#include <QList>
#include <QPoint>
#include <QPointer>
#include <QString>

class QPushButton;
class QWindow;

// The help window: prints the help text onto its own surface each time it becomes the active
// window of the program. It is opened from the about window, which it closes while it loads.
class Form3 : public QDialog
{
    Q_OBJECT

public:
    // One line that the window has printed: where it begins and what it says. The place is
    // counted from the top and from the leading edge: the right edge, as the window reads
    // right to left.
    struct PrintedLine
    {
        QPoint position;
        QString text;
    };

    // The about window is the one that this window unloads as it loads; it may be null. The
    // window is a dialog of the about window's own main window.
    explicit Form3(QWidget *aboutWindow);

    // The help text: thirteen lines joined by line feed and carriage return, in that order.
    static QString helpText();

    // Prints a text at the print position in the window's font and text colour, and moves
    // the print position to the start of the line below it. A line feed and a carriage
    // return next to each other, in either order, make one line break, as does either alone.
    void print(const QString &text);

    QPoint printPosition() const { return m_printPosition; }
    // Everything printed since the window was loaded, in the order printed.
    QList<PrintedLine> printedLines() const { return m_printed; }

protected:
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private slots:
    void Form_Load();
    void Form_Activate();
    void Command1_Click();

private:
    void focusWindowChanged(QWindow *focusWindow);
    // Where a printed line is drawn.
    QRect lineRect(const PrintedLine &printed) const;

    QPointer<QWidget> m_aboutWindow;
    // The program's window that had the focus last; null while another program has it.
    QPointer<QWindow> m_focusWindow;
    bool m_awaitingFirstActivation = false;
    QPoint m_printPosition;
    QList<PrintedLine> m_printed;

    QPushButton *Command1 = nullptr;
};
