#pragma once

#include <QColor>
#include <QWidget>

// A rectangle shape with a border of a colour, width and style, an interior that is either
// transparent or filled, and a drawing mode that says how its pixels combine with what lies
// below it. It takes no input.
class Shape : public QWidget
{
    Q_OBJECT

public:
    // Drawing modes by their design numbers; a mode without a name here draws as a plain copy.
    enum DrawMode { MaskPen = 9, CopyPen = 13 };
    Q_ENUM(DrawMode)
    // Border styles by their design numbers. Dashes and dots show only on a one-pixel border;
    // a wider one is drawn solid.
    enum BorderStyle { Transparent = 0, Solid = 1, Dash = 2, Dot = 3, DashDot = 4, DashDotDot = 5 };
    Q_ENUM(BorderStyle)
    // Fill styles by their design numbers.
    enum FillStyle { Filled = 0, Hollow = 1 };
    Q_ENUM(FillStyle)

    explicit Shape(QWidget *parent = nullptr);

    QColor bordercolor() const { return m_borderColor; }
    void setBordercolor(const QColor &color);

    int borderwidth() const { return m_borderWidth; }
    void setBorderwidth(int pixels);

    BorderStyle borderstyle() const { return m_borderStyle; }
    void setBorderstyle(BorderStyle style);

    FillStyle fillstyle() const { return m_fillStyle; }
    void setFillstyle(FillStyle style);

    QColor fillcolor() const { return m_fillColor; }
    void setFillcolor(const QColor &color);

    DrawMode drawmode() const { return m_drawMode; }
    void setDrawmode(DrawMode mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor = Qt::black;
    int m_borderWidth = 1;
    BorderStyle m_borderStyle = Solid;
    FillStyle m_fillStyle = Hollow;
    QColor m_fillColor = Qt::black;
    DrawMode m_drawMode = CopyPen;
};
