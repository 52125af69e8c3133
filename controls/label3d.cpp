#include "label3d.h"

#include "accessiblecontrols.h"

#include <QFontInfo>
#include <QPainter>

Label3D::Label3D(QWidget *parent) : QWidget(parent)
{
    AccessibleControls::install();
}

void Label3D::setCaption(const QString &caption)
{
    m_caption = caption;
    updateGeometry();
    update();
}

void Label3D::setFacecolor(const QColor &color)
{
    m_face = color;
    update();
}

void Label3D::setShadowcolor(const QColor &color)
{
    m_shadow = color;
    update();
}

void Label3D::setBackcolor(const QColor &color)
{
    m_back = color;
    update();
}

int Label3D::shadowOffset() const
{
    // One pixel for text of the usual size, one more for every further 20 pixels of font size.
    return 1 + QFontInfo(font()).pixelSize() / 20;
}

QSize Label3D::sizeHint() const
{
    const QFontMetrics metrics(font());
    const int offset = shadowOffset();
    return QSize(metrics.horizontalAdvance(m_caption) + offset, metrics.height() + offset);
}

void Label3D::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    if (m_back.isValid())
        painter.fillRect(rect(), m_back);

    // The caption stands at the leading edge: the right one when the label reads right to left.
    const int offset = shadowOffset();
    const QRect faceRect = rect().adjusted(0, 0, -offset, -offset);
    const int flags = Qt::AlignLeading | Qt::AlignVCenter | Qt::TextSingleLine;
    painter.setLayoutDirection(layoutDirection());
    painter.setFont(font());

    painter.setPen(m_shadow);
    painter.drawText(faceRect.translated(offset, offset), flags, m_caption);
    painter.setPen(m_face);
    painter.drawText(faceRect, flags, m_caption);
}
