/*
 * Paints an etched border with an optional caption; the setters only store their value and
 * schedule a repaint, so the geometry is worked out afresh in paintEvent.
 */
#include "frame.h"

#include "accessiblecontrols.h"

#include <QPainter>

Frame::Frame(QWidget *parent) : QWidget(parent)
{
    AccessibleControls::install();
    setFocusPolicy(Qt::NoFocus);
}

void Frame::setCaption(const QString &caption)
{
    m_caption = caption;
    update();
}

void Frame::setBorderStyle(BorderStyle style)
{
    m_borderStyle = style;
    update();
}

void Frame::paintEvent(QPaintEvent *)
{
    // Without a border the caption is not drawn either.
    if (m_borderStyle == None)
        return;

    QPainter painter(this);
    const QFontMetrics metrics = fontMetrics();
    const int top = m_caption.isEmpty() ? 0 : metrics.height() / 2;
    // Leaves one pixel at the right and bottom for the light line. As drawRect reaches one pixel
    // past the given width, a frame 100 wide gets its dark line in columns 0 to 98 and its light
    // one in 1 to 99.
    const QRect outline = rect().adjusted(0, top, -1, -1);

    // An etched line: dark, with a light line one pixel below and to the right.
    painter.setPen(palette().color(QPalette::Light));
    painter.drawRect(outline.translated(1, 1).adjusted(0, 0, -1, -1));
    painter.setPen(palette().color(QPalette::Mid));
    painter.drawRect(outline.adjusted(0, 0, -1, -1));

    if (m_caption.isEmpty())
        return;
    const int margin = metrics.averageCharWidth();
    const int width = metrics.horizontalAdvance(m_caption);
    const int x = layoutDirection() == Qt::RightToLeft ? this->width() - margin - width : margin;
    const QRect captionRect(x, 0, width, metrics.height());
    // Clears the stretch of top line behind the caption, so it must follow both outlines and
    // precede the text.
    painter.fillRect(captionRect, palette().color(backgroundRole()));
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(captionRect, Qt::AlignCenter, m_caption);
}
