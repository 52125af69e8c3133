#include "form2.h"

#include "accessiblecontrols.h"
#include "appsetup.h"
#include "commandbutton.h"
#include "dialogkeys.h"
#include "form3.h"
#include "hlink.h"
#include "label3d.h"
#include "picture.h"
#include "shape.h"
#include "twips.h"
#include "vbcolor.h"
#include "windowplacement.h"

#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QTimer>

#include <cmath>

namespace {

const QColor windowGreen = VbColor::fixed(0x00C0FFC0);

using WindowPlacement::place;

// The Arabic display font of the shadowed labels, at a point size.
QFont displayFont(qreal pointSize)
{
    return AppSetup::designFont(AppSetup::displayFontFamily(), pointSize);
}

Label3D *shadowedLabel(QWidget *parent, const QString &caption, qreal pointSize)
{
    auto *label = new Label3D(parent);
    label->setCaption(caption);
    label->setFont(displayFont(pointSize));
    label->setFacecolor(VbColor::fixed(0x000000FF));
    label->setShadowcolor(VbColor::fixed(0x00FF0000));
    label->setBackcolor(windowGreen);
    return label;
}

// Neither button is the default or the cancel button: Enter presses only the focused one,
// Escape none.
QPushButton *button(QWidget *parent, const QString &caption)
{
    return new CommandButton(caption, parent);
}

// The design's conversion of a number to a 16-bit integer: to the nearest, halves to even.
int toInt16(double value)
{
    return qint16(std::nearbyint(value));
}

// The rectangles around the banner: border colour, shown at load, fill and drawing mode.
struct ShapeSetting
{
    quint32 border;
    bool visible;
    Shape::FillStyle fillStyle;
    Shape::DrawMode drawMode;
};

constexpr ShapeSetting shapeSettings[] = {
    {0x00FF0000, true, Shape::Filled, Shape::MaskPen},  // blue; its white inside lets all through
    {0x000000FF, false, Shape::Hollow, Shape::CopyPen}, // red
    {0x0080FF80, false, Shape::Hollow, Shape::CopyPen}, // light green
    {0x00FFFF00, false, Shape::Hollow, Shape::CopyPen}, // cyan
    {0x00FF80FF, false, Shape::Hollow, Shape::CopyPen}, // pink
};

} // namespace

Form2::Form2(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::MSWindowsFixedSizeDialogHint)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("حول"));
    AppSetup::useDesignFont(this);
    setLayoutDirection(Qt::RightToLeft);
    setFixedSize(Twips::size(5895, 3915));

    QPalette green = palette();
    green.setColor(QPalette::Window, windowGreen);
    setPalette(green);
    setAutoFillBackground(true);
    DialogKeys::ignoreEscape(this);

    createControls();
    setTabOrder();

    connect(Command1, &QPushButton::clicked, this, &Form2::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &Form2::Command2_Click);
    connect(Timer1, &QTimer::timeout, this, &Form2::Timer1_Timer);
    Timer1->start();
}

void Form2::createControls()
{
    // The banner first, so that the frames lie in front of it along their shared top edge.
    Image1 = place(new Picture(this), QStringLiteral("Image1"), Twips::rect(480, 240, 4980, 1485));
    Image1->setPicture(QPixmap(QStringLiteral(":/korvela/banner.bmp")));
    Image1->setAccessibleName(QStringLiteral("كورفيلا"));

    for (size_t i = 0; i < Shape1.size(); ++i) {
        const ShapeSetting &setting = shapeSettings[i];
        auto *frame = place(new Shape(this), QStringLiteral("Shape1_%1").arg(i),
                            Twips::rect(360, 240, 5175, 1575));
        frame->setBordercolor(VbColor::fixed(setting.border));
        frame->setBorderstyle(Shape::Dash);
        frame->setBorderwidth(5);
        frame->setFillstyle(setting.fillStyle);
        frame->setFillcolor(VbColor::fixed(0x00FFFFFF));
        frame->setDrawmode(setting.drawMode);
        frame->setVisible(setting.visible);
        frame->setAccessibleName(QStringLiteral("إطار الشعار"));
        Shape1[i] = frame;
    }

    // The credit line reads from right to left: "برمجة ", ":", the name.
    Label3D2[0] = place(shadowedLabel(this, QStringLiteral("برمجة "), 21.75),
                        QStringLiteral("Label3D2_0"), Twips::rect(4440, 2280, 1260, 765));
    Label3D2[1] = place(shadowedLabel(this, QStringLiteral("فريق كورفيلا"), 21.75),
                        QStringLiteral("Label3D2_1"), Twips::rect(1440, 2280, 2700, 765));
    Label3D2[2] = place(shadowedLabel(this, QStringLiteral(":"), 21.75),
                        QStringLiteral("Label3D2_2"), Twips::rect(4200, 2280, 630, 765));
    // A screen reader reads the credit line whole, from its first label, as one text of enough
    // words to be read when the window opens; the colon and the name are part of it.
    Label3D2[0]->setAccessibleName(QStringLiteral("%1%2 %3").arg(
        Label3D2[0]->caption().trimmed(), Label3D2[2]->caption(), Label3D2[1]->caption()));
    AccessibleControls::setPartOfAnother(Label3D2[1]);
    AccessibleControls::setPartOfAnother(Label3D2[2]);
    // The number stands in an isolate of its own, so that it reads left to right inside the
    // Arabic line, its groups in their order.
    Label3D1 = place(
        shadowedLabel(this, QStringLiteral("للاستفسار اتصل بالرقم \u2066555-0100\u2069"), 15.75),
        QStringLiteral("Label3D1"), Twips::rect(1440, 3000, 4200, 585));

    Command1 = place(button(this, QStringLiteral("المساعدة")), QStringLiteral("Command1"),
                     Twips::rect(0, 3240, 1095, 375));
    Command2 = place(button(this, QStringLiteral("موافق")), QStringLiteral("Command2"),
                     Twips::rect(0, 3600, 1095, 375));

    // The step counter of the animation, hidden: its text is the only copy of the count.
    a = place(new QLineEdit(QStringLiteral("0"), this), QStringLiteral("a"),
              Twips::rect(1920, 3720, 375, 285));
    a->hide();

    // The link comes last, as in the tab order: Qt 6.4 does not move a control to the end of
    // the order after the last one.
    Hlink1 = place(new Hlink(this), QStringLiteral("Hlink1"), Twips::rect(3480, 3600, 1845, 240));
    Hlink1->setLinktext(QStringLiteral("info@example.com"));
    QFont linkFont = AppSetup::designFont(QStringLiteral("MS Sans Serif"), 9.75);
    linkFont.setUnderline(true);
    Hlink1->setFont(linkFont);
    Hlink1->setBackstyle(Hlink::Transparent);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    Timer1->setInterval(100);
}

void Form2::setTabOrder()
{
    QWidget *const order[] = {Label3D2[0], Label3D2[1], Label3D2[2], Command1,
                              Command2,    a,           Label3D1,    Hlink1};
    // The labels take no focus, and Qt leaves the order alone for a pair that holds one: only
    // the controls that take the focus are chained.
    QWidget *previous = nullptr;
    for (QWidget *control : order) {
        if (control->focusPolicy() == Qt::NoFocus)
            continue;
        if (previous)
            QWidget::setTabOrder(previous, control);
        previous = control;
    }
}

void Form2::Timer1_Timer()
{
    // The count is read back from the hidden box each time it is needed: as a floating-point
    // number to compare and to subtract from, as a 16-bit integer to pick a frame.
    const double n = a->text().toDouble();
    if (n == 0) {
        Shape1.at(0)->show();
        Shape1.at(4)->hide();
    } else {
        Shape1.at(toInt16(a->text().toDouble()))->show();
        Shape1.at(toInt16(n - 1))->hide();
    }
    a->setText(QString::number(a->text().toDouble() + 1, 'f', 0));
    if (a->text().toDouble() == 5)
        a->setText(QStringLiteral("0"));
}

void Form2::Command1_Click()
{
    // The help window unloads this one while it loads. This object stays valid all the same:
    // it lives on the opener's stack, which unwinds only after this handler has returned.
    Form3 form3(this);
    form3.exec();
}

void Form2::Command2_Click()
{
    accept();
}

void Form2::done(int result)
{
    Timer1->stop();
    QDialog::done(result);
}

void Form2::showEvent(QShowEvent *event)
{
    // Centred on the screen at each opening, not over the main window.
    if (!event->spontaneous()) {
        WindowPlacement::centreOnScreen(this, screen());
    }
    QDialog::showEvent(event);
}
