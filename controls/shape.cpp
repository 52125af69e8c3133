#include "shape.h"

#include "accessiblecontrols.h"

#include <QPainter>

namespace {

QPainter::CompositionMode compositionFor(Shape::DrawMode drawMode)
{
    // Any mode without a counterpart here draws as a plain copy.
    return drawMode == Shape::MaskPen ? QPainter::RasterOp_SourceAndDestination
                                      : QPainter::CompositionMode_SourceOver;
}

Qt::PenStyle thinPenStyle(Shape::BorderStyle borderStyle)
{
    switch (borderStyle) {
    case Shape::Dash:
        return Qt::DashLine;
    case Shape::Dot:
        return Qt::DotLine;
    case Shape::DashDot:
        return Qt::DashDotLine;
    case Shape::DashDotDot:
        return Qt::DashDotDotLine;
    default:
        return Qt::SolidLine;
    }
}

} // namespace

Shape::Shape(QWidget *parent) : QWidget(parent)
{
    AccessibleControls::install();
    // The shape only shows; clicks go to whatever lies below it.
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void Shape::setBordercolor(const QColor &color)
{
    m_borderColor = color;
    update();
}

void Shape::setBorderwidth(int pixels)
{
    m_borderWidth = pixels;
    update();
}

void Shape::setBorderstyle(BorderStyle style)
{
    m_borderStyle = style;
    update();
}

void Shape::setFillstyle(FillStyle style)
{
    m_fillStyle = style;
    update();
}

void Shape::setFillcolor(const QColor &color)
{
    m_fillColor = color;
    update();
}

void Shape::setDrawmode(DrawMode mode)
{
    m_drawMode = mode;
    update();
}

void Shape::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setCompositionMode(compositionFor(m_drawMode));

    const bool hasBorder = m_borderStyle != Transparent && m_borderWidth > 0;
    const int width = hasBorder ? m_borderWidth : 0;
    const QRect interior = rect().adjusted(width, width, -width, -width);

    if (m_fillStyle == Filled && !interior.isEmpty())
        painter.fillRect(interior, m_fillColor);
    if (!hasBorder)
        return;

    if (width == 1) {
        // Only a one-pixel border shows its dashes or dots.
        QPen pen(m_borderColor, 1, thinPenStyle(m_borderStyle));
        pen.setCapStyle(Qt::FlatCap);
        painter.setPen(pen);
        painter.setBrush(Qt::NoBrush);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
        return;
    }

    // A wider border lies wholly inside the bounds, as four solid strips that do not overlap,
    // so that a combining drawing mode touches every pixel once.
    const QRect r = rect();
    painter.fillRect(QRect(r.left(), r.top(), r.width(), width), m_borderColor);
    painter.fillRect(QRect(r.left(), r.bottom() - width + 1, r.width(), width), m_borderColor);
    const int sideHeight = r.height() - 2 * width;
    if (sideHeight > 0) {
        painter.fillRect(QRect(r.left(), r.top() + width, width, sideHeight), m_borderColor);
        painter.fillRect(QRect(r.right() - width + 1, r.top() + width, width, sideHeight),
                         m_borderColor);
    }
}
