#pragma once

#include <QWidget>

// A frame that holds other controls: an etched border whose top line runs through the middle
// of the caption, the caption at the start of that line (at its right end when the frame reads
// right to left), or no border and no caption at all. Unlike a group box it keeps its whole
// area for the controls placed in it.
class Frame : public QWidget
{
    Q_OBJECT

public:
    enum BorderStyle { None = 0, FixedSingle = 1 };
    Q_ENUM(BorderStyle)

    explicit Frame(QWidget *parent = nullptr);

    QString caption() const { return m_caption; }
    void setCaption(const QString &caption);

    BorderStyle borderStyle() const { return m_borderStyle; }
    void setBorderStyle(BorderStyle style);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString m_caption;
    BorderStyle m_borderStyle = FixedSingle;
};
