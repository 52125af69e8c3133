#pragma once

#include <QUrl>
#include <QWidget>

// A text link that shows an e-mail address and, when clicked with the left button, opens it
// as a mailto: address in the desktop's mail program. It opens nothing else.
class Hlink : public QWidget
{
    Q_OBJECT

public:
    explicit Hlink(QWidget *parent = nullptr);

    QString linktext() const { return m_linktext; }
    void setLinktext(const QString &text);

    // Background styles by their design numbers: none, or the palette's window colour.
    enum BackStyle { Transparent = 0, Opaque = 1 };
    Q_ENUM(BackStyle)

    BackStyle backstyle() const { return m_backstyle; }
    void setBackstyle(BackStyle style);

    // The font is the widget's own: setFont()/font().

    // The mailto: address for the link text, or an invalid URL when the text is not a plain
    // e-mail address.
    QUrl mailUrl() const;

    QSize sizeHint() const override;

    // Hands the address to the desktop's mail program, as a click does; false, and nothing
    // opened, when the link text is not a plain e-mail address, or when the desktop has no
    // program to open it with (the user is then told so in a message box).
    bool open();

signals:
    // Raised after a click, a key or a screen reader has handed the address to the desktop.
    void opened(const QUrl &url);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    QFont linkFont() const;

    QString m_linktext;
    BackStyle m_backstyle = Opaque;
};
