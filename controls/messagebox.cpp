/*
 * Shows right-to-left modal boxes through ask(), which tell() also goes through. Answers queued by
 * setNextAnswer() are used first in, first out, one per call, in place of a box. The text and
 * count are recorded before that choice, so they cover unshown boxes too.
 */
#include "messagebox.h"

namespace MessageBox {

namespace {

QList<QMessageBox::StandardButton> nextAnswers;
QString lastShownText;
int shownCount = 0;

} // namespace

QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon)
{
    lastShownText = text;
    ++shownCount;
    // A queued answer is returned as it is, even if `buttons` does not offer it.
    if (!nextAnswers.isEmpty())
        return nextAnswers.takeFirst();
    QMessageBox box(icon, title, text, buttons, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void tell(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    ask(parent, title, text, QMessageBox::Ok, QMessageBox::Ok, icon);
}

void clearAnswers()
{
    nextAnswers.clear();
}

void setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswers.append(answer);
}

QString lastText()
{
    return lastShownText;
}

int count()
{
    return shownCount;
}

} // namespace MessageBox
