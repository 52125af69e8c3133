#include "messages.h"

#include "icons.h"
#include "linebreaks.h"
#include "messagetext.h"

#include <QAbstractButton>
#include <QKeySequence>
#include <QLabel>
#include <QLayout>
#include <QPointer>

#include <memory>
#include <utility>
#include <vector>

namespace Messages {

namespace {

QList<QMessageBox::StandardButton> nextAnswers;
Box lastBox;
int shownCount = 0;

// The boxes open now, and what waits for none to be.
int openBoxes = 0;
struct Waiting
{
    QPointer<QObject> context;
    std::function<void()> then;
};
std::vector<Waiting> waitingForNone;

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

// Whether the letter at the index joins a neighbour in its word (an Arabic letter drawn in its
// initial, medial or final form). Marks between letters, which join nothing, are passed over.
bool joinsANeighbour(const QString &text, qsizetype index)
{
    const auto joining = [&text](qsizetype i) { return text[i].joiningType(); };
    const auto neighbour = [&text](qsizetype i, qsizetype step) {
        for (i += step; i >= 0 && i < text.size(); i += step) {
            if (text[i] != u'&' && text[i].joiningType() != QChar::Joining_Transparent)
                return i;
        }
        return qsizetype(-1);
    };
    const QChar::JoiningType self = joining(index);
    const qsizetype before = neighbour(index, -1);
    const qsizetype after = neighbour(index, 1);
    const auto joinsOnItsLeft = [](QChar::JoiningType t) {
        return t == QChar::Joining_Dual || t == QChar::Joining_Left || t == QChar::Joining_Causing;
    };
    const auto joinsOnItsRight = [](QChar::JoiningType t) {
        return t == QChar::Joining_Dual || t == QChar::Joining_Right || t == QChar::Joining_Causing;
    };
    // In logical order a letter joins the one before it on its right side and the one after it
    // on its left side.
    return (before >= 0 && joinsOnItsRight(self) && joinsOnItsLeft(joining(before))) ||
           (after >= 0 && joinsOnItsLeft(self) && joinsOnItsRight(joining(after)));
}

// Qt draws a mnemonic's underline as a run of text of its own, and a word split into runs is
// shaped in pieces: «&نعم» would show as ن beside عم. Where the marked letter joins its word the
// caption is drawn without the mark, as Windows draws Arabic buttons, and keeps its key: Alt with
// the letter, or the letter alone in the box.
void drawCaptionJoined(QAbstractButton *button)
{
    const QString caption = button->text();
    for (qsizetype i = 0; i + 1 < caption.size(); ++i) {
        if (caption[i] != u'&')
            continue;
        if (caption[i + 1] == u'&') {
            ++i; // a literal ampersand
            continue;
        }
        if (!joinsANeighbour(caption, i + 1))
            return;
        const QKeySequence key = button->shortcut();
        button->setText(QString(caption).remove(i, 1));
        button->setShortcut(key);
        return;
    }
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
    for (QAbstractButton *button : box->buttons())
        drawCaptionJoined(button);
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
    ++openBoxes;
    const auto answer = QMessageBox::StandardButton(box->exec());
    if (--openBoxes == 0) {
        for (Waiting &waiting : std::exchange(waitingForNone, {})) {
            if (waiting.context)
                whenNoneOpen(waiting.context, std::move(waiting.then));
        }
    }
    return answer;
}

void whenNoneOpen(QObject *context, std::function<void()> then)
{
    QMetaObject::invokeMethod(
        context,
        [context, then = std::move(then)]() mutable {
            // A box opened meanwhile (from an event handled before this one) is waited for.
            if (openBoxes > 0)
                waitingForNone.push_back({context, std::move(then)});
            else
                then();
        },
        Qt::QueuedConnection);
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
