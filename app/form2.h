#pragma once

#include <QDialog>

#include <array>

class Hlink;
class Label3D;
class Picture;
class QLineEdit;
class QPushButton;
class QTimer;
class Shape;

// The about window: the program's title banner in a frame whose colour changes every 100 ms,
// the credit and contact lines, a mail link, and the buttons on to the help window and back.
// It is opened modally and built afresh at each opening; nothing of it outlives its closing.
class Form2 : public QDialog
{
    Q_OBJECT

public:
    explicit Form2(QWidget *parent = nullptr);

public slots:
    // Unloading the window also stops its animation.
    void done(int result) override;

protected:
    void showEvent(QShowEvent *event) override;

private slots:
    // One step of the frame animation; Timer1 runs it every 100 ms while the window is open.
    void Timer1_Timer();
    void Command1_Click();
    void Command2_Click();

private:
    void createControls();
    void setTabOrder();

    std::array<Label3D *, 3> Label3D2{};
    Label3D *Label3D1 = nullptr;
    Hlink *Hlink1 = nullptr;
    Picture *Image1 = nullptr;
    std::array<Shape *, 5> Shape1{};
    QLineEdit *a = nullptr;
    QTimer *Timer1 = nullptr;
    QPushButton *Command1 = nullptr;
    QPushButton *Command2 = nullptr;
};
