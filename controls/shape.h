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
    // Drawing modes by their design numbers; any other number draws as a plain copy.
    enum DrawMode { MaskPen = 9, CopyPen = 13 };
    // Border styles by their design numbers. Dashes and dots show only on a one-pixel border;
    // a wider one is drawn solid.
    enum BorderStyle { Transparent = 0, Solid = 1, Dash = 2, Dot = 3, DashDot = 4, DashDotDot = 5 };
    // Fill styles by their design numbers.
    enum FillStyle { Filled = 0, Hollow = 1 };

    explicit Shape(QWidget *parent = nullptr);

    QColor bordercolor() const { return m_borderColor; }
    void setBordercolor(const QColor &color);

    int borderwidth() const { return m_borderWidth; }
    void setBorderwidth(int pixels);

    int borderstyle() const { return m_borderStyle; }
    void setBorderstyle(int style);

    int fillstyle() const { return m_fillStyle; }
    void setFillstyle(int style);

    QColor fillcolor() const { return m_fillColor; }
    void setFillcolor(const QColor &color);

    int drawmode() const { return m_drawMode; }
    void setDrawmode(int mode);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor m_borderColor = Qt::black;
    int m_borderWidth = 1;
    int m_borderStyle = Solid;
    int m_fillStyle = Hollow;
    QColor m_fillColor = Qt::black;
    int m_drawMode = CopyPen;
};
