#pragma once

#include <QPixmap>
#include <QWidget>

// A picture control: a bitmap at its natural size from the top-left corner, never stretched.
// On a scaled screen every pixel of the bitmap becomes a block of whole screen pixels of its
// own colour, so the picture stays sharp instead of being smoothed.
class Picture : public QWidget
{
    Q_OBJECT

public:
    explicit Picture(QWidget *parent = nullptr);

    QPixmap picture() const { return m_picture; }
    void setPicture(const QPixmap &picture);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QPixmap m_picture;
};
