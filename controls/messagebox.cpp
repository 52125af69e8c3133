#include "messagebox.h"

namespace MessageBox {

namespace {

std::optional<QMessageBox::StandardButton> nextAnswer;
QString lastShownText;
int shownCount = 0;

} // namespace

QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon)
{
    lastShownText = text;
    ++shownCount;
    if (nextAnswer) {
        const QMessageBox::StandardButton answer = *nextAnswer;
        nextAnswer.reset();
        return answer;
    }
    QMessageBox box(icon, title, text, buttons, parent);
    box.setLayoutDirection(Qt::RightToLeft);
    box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void tell(QWidget *parent, const QString &title, const QString &text, QMessageBox::Icon icon)
{
    ask(parent, title, text, QMessageBox::Ok, QMessageBox::Ok, icon);
}

void setNextAnswer(QMessageBox::StandardButton answer)
{
    nextAnswer = answer;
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
