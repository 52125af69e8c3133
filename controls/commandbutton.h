#pragma once

#include <QPushButton>

// A command button as the windows' buttons behave: Space or Enter presses the button that has
// the focus, and no button is ever a default button that Enter would press from elsewhere.
class CommandButton : public QPushButton
{
    Q_OBJECT

public:
    explicit CommandButton(const QString &caption, QWidget *parent = nullptr);

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private:
    // Whether this button saw Enter go down, and not come up since, while it had the focus.
    bool m_enterDown = false;
};
