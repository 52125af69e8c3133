#pragma once

#include <QColor>
#include <QWidget>

// A shadowed label: the caption drawn in the face colour over a copy of itself in the shadow
// colour, offset down and to the right, on the back colour (or on whatever lies below it when
// no back colour is set).
class Label3D : public QWidget
{
    Q_OBJECT

public:
    explicit Label3D(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    QColor facecolor() const { return m_face; }
    void setFacecolor(const QColor &color);

    QColor shadowcolor() const { return m_shadow; }
    void setShadowcolor(const QColor &color);

    // An invalid colour (the default) leaves the background transparent.
    QColor backcolor() const { return m_back; }
    void setBackcolor(const QColor &color);

    // The font is the widget's own: setFont()/font().

    // How far the shadow stands off the face, in pixels; grows with the font size.
    int shadowOffset() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    QColor m_face = Qt::black;
    QColor m_shadow = Qt::gray;
    QColor m_back;
};
