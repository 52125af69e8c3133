#include "messages.h"

#include <QTextBoundaryFinder>

#include <memory>

namespace Messages {

namespace {

QList<QMessageBox::StandardButton> nextAnswers;
Box lastBox;
int shownCount = 0;

// Runs of more characters than this without a blank may wrap anywhere: no word is as long.
constexpr qsizetype longRun = 24;

constexpr QChar lineBreakMark(0x21B5);    // DOWNWARDS ARROW WITH CORNER LEFTWARDS
constexpr QChar breakOpportunity(0x200B); // ZERO WIDTH SPACE

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == QChar(0x0085) ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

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
        if (depth > 0 && isLineBreak(c)) {
            result += lineBreakMark;
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n')
                ++i; // one mark for a carriage return and line feed
        } else {
            result += c;
        }
    }
    return result;
}

// A long run gets a break opportunity between every two characters as the user sees them
// (never inside a letter with its marks, an emoji or a surrogate pair).
QString breakableRun(QStringView run)
{
    QString result;
    result.reserve(run.size() * 2);
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, run.data(), run.size());
    qsizetype from = 0;
    while (graphemes.toNextBoundary() > 0) {
        const qsizetype to = graphemes.position();
        if (from > 0)
            result += breakOpportunity;
        result += run.mid(from, to - from);
        from = to;
    }
    return result;
}

} // namespace

QString displayed(const QString &text)
{
    const QString marked = markLineBreaks(text);
    QString result;
    result.reserve(marked.size());
    qsizetype start = 0;
    while (start < marked.size()) {
        qsizetype end = start;
        while (end < marked.size() && !marked[end].isSpace())
            ++end;
        const QStringView run = QStringView(marked).mid(start, end - start);
        if (run.size() > longRun)
            result += breakableRun(run);
        else
            result += run;
        while (end < marked.size() && marked[end].isSpace())
            result += marked[end++];
        start = end;
    }
    return result;
}

namespace {

// The box that ask() shows, not yet shown.
std::unique_ptr<QMessageBox> create(QWidget *parent, const QString &title, const QString &text,
                                    QMessageBox::StandardButtons buttons,
                                    QMessageBox::StandardButton defaultButton,
                                    QMessageBox::Icon icon)
{
    auto box = std::make_unique<QMessageBox>(icon, title, displayed(text), buttons, parent);
    box->setTextFormat(Qt::PlainText);
    box->setLayoutDirection(Qt::RightToLeft);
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
