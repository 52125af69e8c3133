/*
 * Lays plain text out as right-to-left paragraphs, one QTextLayout per stretch between line feeds,
 * then measures, paints and lists its lines through that one routine, so the height reported for a
 * width matches what is drawn at it. The size hints choose a width and ask heightForWidth() for
 * the rest. Both measurements are cached and checked against the text, font and margins before
 * use, so no setter has to clear them.
 */
#include "messagetext.h"

#include <QPainter>
#include <QScreen>
#include <QTextLayout>

#include <algorithm>
#include <cmath>

namespace {

QTextOption paragraphOption()
{
    QTextOption option;
    option.setTextDirection(Qt::RightToLeft);
    // AlignAbsolute keeps "right" the physical right edge, whatever the layout direction.
    option.setAlignment(Qt::AlignRight | Qt::AlignAbsolute);
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    return option;
}

} // namespace

MessageText::MessageText(const QString &text, QWidget *parent) : QLabel(text, parent)
{
    setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    QSizePolicy policy = sizePolicy();
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

qreal MessageText::layOut(qreal width, Layouts &layouts) const
{
    const QTextOption option = paragraphOption();
    const qreal lineHeight = QFontMetricsF(font()).height();
    qreal y = 0;
    for (const QString &paragraph : text().split(u'\n')) {
        auto &layout = layouts.emplace_back(std::make_unique<QTextLayout>(paragraph, font()));
        layout->setTextOption(option);
        layout->beginLayout();
        for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
            // The width must be set first: it decides which characters the line takes, and so its
            // height and where the next line starts.
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout->endLayout();
        if (paragraph.isEmpty() && layout->lineCount() == 0)
            y += lineHeight;
    }
    return y;
}

int MessageText::naturalWidth() const
{
    forgetSizesIfChanged();
    if (m_naturalWidth >= 0)
        return m_naturalWidth;
    const QFontMetricsF metrics(font());
    qreal widest = 0;
    for (const QString &paragraph : text().split(u'\n'))
        widest = std::max(widest, metrics.horizontalAdvance(paragraph));
    m_naturalWidth = int(std::ceil(widest));
    return m_naturalWidth;
}

// The smallest of the unwrapped width, half the screen and 500: on a screen 800 wide, a text of
// 900 gets 400.
int MessageText::preferredWidth() const
{
    const QScreen *shown = screen();
    const int half = shown ? shown->availableGeometry().width() / 2 : 500;
    return std::min(naturalWidth(), std::min(half, 500));
}

int MessageText::margins() const
{
    const QMargins m = contentsMargins();
    return m.left() + m.right() + 2 * margin();
}

// Must run before either cache is read. The width is not compared here, since it is the key of
// m_heights.
void MessageText::forgetSizesIfChanged() const
{
    if (m_heightsText == text() && m_heightsFont == font() &&
        m_heightsMargins == contentsMargins() && m_heightsMargin == margin())
        return;
    m_heights.clear();
    m_naturalWidth = -1;
    m_heightsText = text();
    m_heightsFont = font();
    m_heightsMargins = contentsMargins();
    m_heightsMargin = margin();
}

int MessageText::heightForWidth(int width) const
{
    forgetSizesIfChanged();
    const auto found = m_heights.constFind(width);
    if (found != m_heights.constEnd())
        return *found;
    Layouts layouts;
    // The width includes the margins, so they come off before wrapping; at least 1 is left for the
    // text when they exceed it.
    const qreal height = layOut(std::max(1, width - margins()), layouts);
    const QMargins m = contentsMargins();
    const int whole = int(std::ceil(height)) + m.top() + m.bottom() + 2 * margin();
    m_heights.insert(width, whole);
    return whole;
}

bool MessageText::hasHeightForWidth() const
{
    return true;
}

QSize MessageText::sizeHint() const
{
    const int width = preferredWidth() + margins();
    return QSize(width, heightForWidth(width));
}

QSize MessageText::minimumSizeHint() const
{
    // A message box is as wide as its text's least width: the preferred one, since the text
    // wraps to any narrower width but reads best in lines of that length.
    return sizeHint();
}

QStringList MessageText::shownLines(int width) const
{
    Layouts layouts;
    layOut(std::max(1, width - margins()), layouts);
    QStringList lines;
    for (const auto &layout : layouts) {
        for (int i = 0; i < layout->lineCount(); ++i) {
            const QTextLine line = layout->lineAt(i);
            lines.append(layout->text().mid(line.textStart(), line.textLength()));
        }
    }
    return lines;
}

void MessageText::paintEvent(QPaintEvent *)
{
    const QRect room = contentsRect().adjusted(margin(), margin(), -margin(), -margin());
    Layouts layouts;
    layOut(room.width(), layouts);
    QPainter painter(this);
    painter.setPen(palette().color(QPalette::WindowText));
    // Each line already carries its height down the whole text, so every layout is drawn from the
    // same corner.
    for (const auto &layout : layouts)
        layout->draw(&painter, room.topLeft());
}
