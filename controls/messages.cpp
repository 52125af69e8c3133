#include "messages.h"

#include "icons.h"
#include "linebreaks.h"
#include "messagetext.h"

#include <QLabel>
#include <QLayout>

#include <memory>

namespace Messages {

namespace {

QList<QMessageBox::StandardButton> nextAnswers;
Box lastBox;
int shownCount = 0;

// Line breaks inside isolates (paths and names) become marks; the message's own stay.
QString markLineBreaks(const QString &text)
{
    QString result;
    result.reserve(text.size());
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == QChar(0x2066) || c == QChar(0x2067) || c == QChar(0x2068))
            ++depth;
        else if (c == QChar(0x2069) && depth > 0)
            --depth;
        if (depth > 0 && LineBreaks::isLineBreak(c)) {
            result += LineBreaks::mark;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // one mark for a carriage return and line feed
        } else {
            result += c;
        }
    }
    return result;
}

} // namespace

QString displayed(const QString &text)
{
    return markLineBreaks(text);
}

namespace {

// The box that ask() shows, not yet shown.
std::unique_ptr<QMessageBox> create(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton,
                                    QMessageBox::Icon icon)
{
    const QString shown = displayed(text);
    // The picture is the one drawn for the first box of its kind: the style would search the
    // icon theme for it again for each box.
    auto box = std::make_unique<QMessageBox>(QMessageBox::NoIcon, title, shown, buttons, parent);
    if (icon != QMessageBox::NoIcon)
        box->setIconPixmap(Icons::messageBox(icon, box.get()));
    box->setTextFormat(Qt::PlainText);
    box->setLayoutDirection(Qt::RightToLeft);
    // Qt's label lays a line out in the direction of its first letter and wraps a long path
    // only where it has room to spare: ours stands in its place, with the same text.
    auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    if (label && box->layout()) {
        auto *paragraphs = new MessageText(shown, box.get());
        paragraphs->setObjectName(QStringLiteral("messageText"));
        paragraphs->setTextInteractionFlags(label->textInteractionFlags());
        paragraphs->setContentsMargins(label->contentsMargins());
        // The layout hands back the label's place, and the box keeps what it shows.
        const std::unique_ptr<QLayoutItem> replaced(
            box->layout()->replaceWidget(label, paragraphs));
        if (replaced)
            label->hide();
        else
            paragraphs->hide();
    }
    box->setDefaultButton(defaultButton);
    return box;
}

} // namespace

QMessageBox::StandardButton ask(QWidget *parent, const QString &title, const QString &text,
                                QMessageBox::StandardButtons buttons,
                                QMessageBox::StandardButton defaultButton, QMessageBox::Icon icon)
{
    lastBox = {title, text, icon, buttons, defaultButton};
    ++shownCount;
    if (!nextAnswers.isEmpty())
        return nextAnswers.takeFirst();
    const auto box = create(parent, title, text, buttons, defaultButton, icon);
    return QMessageBox::StandardButton(box->exec());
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

Box last()
{
    return lastBox;
}

QString lastText()
{
    return lastBox.text;
}

int count()
{
    return shownCount;
}

} // namespace Messages
