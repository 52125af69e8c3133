/*
 * Holds one pixmap and paints it unscaled by the widget's size.
 */
#include "picture.h"

#include "accessiblecontrols.h"

#include <QPainter>

Picture::Picture(QWidget *parent) : QWidget(parent)
{
    AccessibleControls::install();
}

void Picture::setPicture(const QPixmap &picture)
{
    m_picture = picture;
    updateGeometry();
    update();
}

QSize Picture::sizeHint() const
{
    // In device-independent pixels: 200 by 100 at a ratio of 2 asks for 100 by 50.
    return m_picture.deviceIndependentSize().toSize();
}

void Picture::paintEvent(QPaintEvent *)
{
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter.drawPixmap(0, 0, m_picture);
}
