/*
 * Draws the top rows of a list straight from stored strings, with no model or delegate between.
 * The look is taken from another list first, because the row height set there decides how many
 * rows fit and so the scroll bar's range; storing new rows then leads directly to the paint.
 */
#include "plainrows.h"

#include <QPainter>
#include <QScrollBar>
#include <QStyle>

PlainRows::PlainRows() : m_bar(new QScrollBar(Qt::Vertical, this))
{
    setWindowTitle(QStringLiteral("PlainRows"));
    // Qt does not erase the background first, so paintEvent() must fill everything the bar leaves
    // free.
    setAttribute(Qt::WA_OpaquePaintEvent);
}

void PlainRows::lookLike(const QWidget *list, int rowHeight)
{
    setFont(list->font());
    // visibleRows() divides by this, so it must not be 0.
    m_rowHeight = std::max(1, rowHeight);
    resize(list->size());
}

int PlainRows::visibleRows() const
{
    return std::max(1, height() / m_rowHeight);
}

void PlainRows::showRows(const QStringList &rows, int count)
{
    m_rows = rows;
    m_bar->setRange(0, std::max(0, count - visibleRows()));
    m_bar->setPageStep(visibleRows());
    m_bar->setValue(0);
    repaint();
}

void PlainRows::resizeEvent(QResizeEvent *)
{
    const int width = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    m_bar->setGeometry(this->width() - width, 0, width, height());
}

void PlainRows::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    const int width = m_bar->x();
    painter.fillRect(0, 0, width, height(), palette().base());
    painter.setPen(palette().text().color());
    const QFontMetrics metrics = fontMetrics();
    const int margin = style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 1;
    const int room = width - 2 * margin;
    // One row more than fits whole: at height 105 and row height 20, five fit and a sixth is drawn
    // cut off.
    for (int row = 0; row < std::min(int(m_rows.size()), visibleRows() + 1); ++row) {
        const QRect rect(margin, row * m_rowHeight, room, m_rowHeight);
        painter.drawText(rect, Qt::AlignLeft | Qt::AlignVCenter,
                         metrics.elidedText(m_rows[row], Qt::ElideRight, room));
    }
}
