#include "appsetup.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "frame.h"
#include "label3d.h"
#include "messages.h"
#include "modaldriver.h"
#include "savedialog.h"
#include "testwindows.h"
#include "twips.h"
#include "windowplacement.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleFactory>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>
#include <QWindow>

#include <memory>

namespace {

// Relative luminance and contrast ratio as the accessibility guidelines define them.
double luminance(const QColor &colour)
{
    const auto channel = [](double c) {
        return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(colour.redF()) + 0.7152 * channel(colour.greenF()) +
           0.0722 * channel(colour.blueF());
}

double contrast(const QColor &a, const QColor &b)
{
    const double la = luminance(a);
    const double lb = luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

// A dark scheme in the manner of the common dark desktop themes: light text on dark grounds,
// the highlighted text as light as the window text.
QPalette darkPalette()
{
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::WindowText, QColor(0xef, 0xf0, 0xf1));
    dark.setColor(QPalette::Base, QColor(0x23, 0x26, 0x29));
    dark.setColor(QPalette::AlternateBase, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::Text, QColor(0xef, 0xf0, 0xf1));
    dark.setColor(QPalette::Button, QColor(0x31, 0x36, 0x3b));
    dark.setColor(QPalette::ButtonText, QColor(0xef, 0xf0, 0xf1));
    dark.setColor(QPalette::Highlight, QColor(0x3d, 0xae, 0xe9));
    dark.setColor(QPalette::HighlightedText, QColor(0xef, 0xf0, 0xf1));
    dark.setColor(QPalette::Light, QColor(0x47, 0x4d, 0x54));
    dark.setColor(QPalette::Midlight, QColor(0x3b, 0x40, 0x45));
    dark.setColor(QPalette::Mid, QColor(0x22, 0x25, 0x28));
    dark.setColor(QPalette::Dark, QColor(0x19, 0x1b, 0x1d));
    dark.setColor(QPalette::Shadow, QColor(0x10, 0x11, 0x12));
    return dark;
}

// Which columns of a control's drawing hold ink: pixels that differ from its ground (for a
// frame, pixels nearer to its text colour than to its ground, above the controls in it, so
// that only its caption counts).
QList<bool> inkedColumns(QWidget *control)
{
    const QImage image = control->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QColor ground = control->palette().color(control->backgroundRole());
    const int text = control->palette().color(QPalette::WindowText).lightness();
    const auto *frame = qobject_cast<Frame *>(control);
    int rows = image.height();
    if (frame) {
        for (const QWidget *child : control->findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            rows = std::min(rows, int(child->y() * image.devicePixelRatio()));
    }
    QList<bool> inked(image.width(), false);
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < rows && !inked[x]; ++y) {
            const QColor pixel = image.pixelColor(x, y);
            inked[x] = frame ? std::abs(pixel.lightness() - text) <
                                   std::abs(pixel.lightness() - ground.lightness())
                             : pixel != ground;
        }
    }
    return inked;
}

// Fusion's dark colours, as Qt 6.5 and later give them under a dark desktop: light text on dark
// grey, the shadow darker still.
QPalette fusionDarkPalette()
{
    const QColor windowText(240, 240, 240);
    const QColor window(50, 50, 50);
    const QColor dark = window.darker(150);
    QPalette fusion(windowText, window, window.lighter(150), dark, window.darker(130), windowText,
                    window.darker(140));
    fusion.setColor(QPalette::Midlight, window.darker(130).lighter(110));
    fusion.setColor(QPalette::Shadow, dark.darker(135));
    fusion.setColor(QPalette::HighlightedText, windowText);
    fusion.setColor(QPalette::Highlight, QColor(48, 140, 198));
    return fusion;
}

// A colour scheme as qt6ct stores it: the active colours of every palette role, in the order of
// the roles, as "#aarrggbb" separated by commas.
QPalette qt6ctScheme(const char *activeColours)
{
    QPalette scheme;
    const QStringList colours = QString::fromLatin1(activeColours).split(u',');
    for (int role = 0; role < colours.size() && role < QPalette::NColorRoles; ++role)
        scheme.setColor(QPalette::ColorRole(role), QColor(colours.at(role).trimmed()));
    return scheme;
}

} // namespace

class TestWindowHabits : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void enterPressesTheFocusedButton_data();
    void enterPressesTheFocusedButton();
    void enterElsewherePressesNoButton();
    void enterPressesAgainEveryTimeTheKeyGoesDown();
    void escapeClosesNothing_data();
    void escapeClosesNothing();
    void tabOrderOfTheAboutAndHelpWindows_data();
    void tabOrderOfTheAboutAndHelpWindows();
    void windowsReadInTheirDirections();
    void textStandsWhereItsDirectionPutsIt_data();
    void textStandsWhereItsDirectionPutsIt();
    void tabComesIntoTheOptionsOnTheCheckedOne();
    void helpTextIsReadableUnderLightAndDarkSchemes_data();
    void helpTextIsReadableUnderLightAndDarkSchemes();
    void mainWindowGroundsFollowTheScheme();
    void windowsOpenCentredByTheirFrame_data();
    void windowsOpenCentredByTheirFrame();
    void centredAgainOnceTheWindowIsOnTheScreen();
    void aboutAndHelpWindowsAreDialogsOfTheMainWindow();
    void aThemesFontsChangeNoControl_data();
    void aThemesFontsChangeNoControl();
    void mainWindowKeepsItsDesignedSize_data();
    void mainWindowKeepsItsDesignedSize();
    void windowsMinimisedUnderADialogComeBack_data();
    void windowsMinimisedUnderADialogComeBack();
    void mainWindowMinimisesWithNoDialogUp_data();
    void mainWindowMinimisesWithNoDialogUp();

private:
    QPalette m_standard;
    QFont m_standardFont;
};

void TestWindowHabits::initTestCase()
{
    AppSetup::apply(*qApp);
    m_standard = QApplication::palette();
    m_standardFont = QApplication::font();
}

void TestWindowHabits::cleanup()
{
    QApplication::setPalette(m_standard);
    QApplication::setFont(m_standardFont); // and no font for a kind of control
    SaveDialog::setNextFileName(std::nullopt);
    Messages::clearAnswers();
}

void TestWindowHabits::enterPressesTheFocusedButton_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("key");

    const struct
    {
        const char *window;
        const char *button;
    } buttons[] = {{"Form1", "Command1"}, {"Form1", "Command2"}, {"Form1", "Command3"},
                   {"Form1", "Command4"}, {"Form1", "Command5"}, {"Form2", "Command1"},
                   {"Form2", "Command2"}, {"Form3", "Command1"}};
    for (const auto &b : buttons) {
        QTest::addRow("%s.%s Return", b.window, b.button)
            << b.window << b.button << int(Qt::Key_Return);
        QTest::addRow("%s.%s Enter", b.window, b.button)
            << b.window << b.button << int(Qt::Key_Enter);
    }
}

void TestWindowHabits::enterPressesTheFocusedButton()
{
    QFETCH(QString, window);
    QFETCH(QString, button);
    QFETCH(int, key);

    // Whatever the button opens is answered or closed: the save dialog is cancelled, the
    // exit question answered No, the about and help windows closed.
    SaveDialog::setNextFileName(QString());
    Messages::setNextAnswer(QMessageBox::No);
    ModalDriver closer({}, ModalDriver::Then::CloseEach);

    std::unique_ptr<QWidget> form = TestWindows::make(window);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    auto *target = form->findChild<QPushButton *>(button);
    QVERIFY(target);
    QSignalSpy clicked(target, &QPushButton::clicked);
    target->setFocus();
    QVERIFY(target->hasFocus());
    QTest::keyClick(target, Qt::Key(key));
    QCOMPARE(clicked.count(), 1);

    // No button ever becomes a default button, not even the focused one.
    for (const QPushButton *b : form->findChildren<QPushButton *>()) {
        QVERIFY2(!b->isDefault(), qPrintable(b->objectName()));
        QVERIFY2(!b->autoDefault(), qPrintable(b->objectName()));
    }
}

void TestWindowHabits::enterElsewherePressesNoButton()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QPushButton *b : form.findChildren<QPushButton *>())
        spies.append(std::make_shared<QSignalSpy>(b, &QPushButton::clicked));

    for (const char *name : {"Text1", "optA"}) {
        auto *control = form.findChild<QWidget *>(name);
        control->setFocus();
        QVERIFY(control->hasFocus());
        QTest::keyClick(control, Qt::Key_Return);
    }
    for (const auto &spy : std::as_const(spies))
        QCOMPARE(spy->count(), 0);
}

// Enter presses the focused button every time the key goes down, and once however long it is
// held. A press that Qt on Windows marks as a repeat because the key's release went to a window
// that closed meanwhile is such a press: the button never saw the key go down, or lost the
// focus to the window its press opened.
void TestWindowHabits::enterPressesAgainEveryTimeTheKeyGoesDown()
{
    Form3 form(nullptr);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *ok = form.findChild<QPushButton *>("Command1");
    QVERIFY(ok);
    // The help window's OK closes it; here it only counts.
    ok->disconnect();
    QSignalSpy clicked(ok, &QPushButton::clicked);
    ok->setFocus();
    QVERIFY(ok->hasFocus());
    const auto send = [ok](QEvent::Type type, bool repeat) {
        QKeyEvent key(type, Qt::Key_Return, Qt::NoModifier, QStringLiteral("\r"), repeat);
        QApplication::sendEvent(ok, &key);
    };

    // The first press the button sees, marked as a repeat (the window opened with Enter).
    send(QEvent::KeyPress, true);
    QCOMPARE(clicked.count(), 1);
    send(QEvent::KeyRelease, false);

    // Held down: the repeats press nothing more; the next time it goes down presses again.
    send(QEvent::KeyPress, false);
    for (int i = 0; i < 3; ++i) {
        send(QEvent::KeyRelease, true);
        send(QEvent::KeyPress, true);
    }
    QCOMPARE(clicked.count(), 2);
    send(QEvent::KeyRelease, false);
    send(QEvent::KeyPress, false);
    QCOMPARE(clicked.count(), 3);

    // Its press opened a window, which took the focus and the key's release with it; back on
    // the button, the next press is marked as a repeat.
    QLineEdit other(&form);
    other.show();
    other.setFocus();
    QVERIFY(other.hasFocus());
    ok->setFocus();
    QVERIFY(ok->hasFocus());
    send(QEvent::KeyPress, true);
    QCOMPARE(clicked.count(), 4);
}

void TestWindowHabits::escapeClosesNothing_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main") << "Form1";
    QTest::newRow("about") << "Form2";
    QTest::newRow("help") << "Form3";
}

// No window has a cancel button: Escape, wherever the focus is, closes nothing, presses
// nothing and asks nothing.
void TestWindowHabits::escapeClosesNothing()
{
    QFETCH(QString, window);
    ModalDriver closer({}, ModalDriver::Then::CloseEach);
    const int boxes = Messages::count();
    std::unique_ptr<QWidget> form = TestWindows::make(window);
    form->show();
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QList<std::shared_ptr<QSignalSpy>> spies;
    for (QAbstractButton *b : form->findChildren<QAbstractButton *>())
        spies.append(std::make_shared<QSignalSpy>(b, &QAbstractButton::clicked));

    QStringList focused;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        if (!control->isVisibleTo(form.get()) || !(control->focusPolicy() & Qt::TabFocus))
            continue;
        control->setFocus();
        if (!control->hasFocus())
            continue;
        focused.append(control->objectName());
        QTest::keyClick(control, Qt::Key_Escape);
        QVERIFY2(form->isVisible(), qPrintable(control->objectName()));
    }
    QVERIFY(!focused.isEmpty());
    if (auto *dialog = qobject_cast<QDialog *>(form.get()))
        QCOMPARE(dialog->result(), 0);
    for (const auto &spy : std::as_const(spies))
        QCOMPARE(spy->count(), 0);
    QCOMPARE(Messages::count(), boxes);
    QCOMPARE(closer.seen(), QStringList());
}

void TestWindowHabits::tabOrderOfTheAboutAndHelpWindows_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("visited"); // from the opening, Tab after Tab

    // The labels, the picture and the hidden counter take no focus.
    QTest::newRow("about: Help, OK, link")
        << "Form2" << QStringList{"Command1", "Command2", "Hlink1", "Command1"};
    QTest::newRow("help: OK alone") << "Form3" << QStringList{"Command1", "Command1"};
}

void TestWindowHabits::tabOrderOfTheAboutAndHelpWindows()
{
    QFETCH(QString, window);
    QFETCH(QStringList, visited);

    std::unique_ptr<QWidget> form = TestWindows::shown(window);
    QVERIFY(form);
    QVERIFY(QTest::qWaitForWindowActive(form.get()));
    QStringList seen;
    for (qsizetype i = 0; i < visited.size(); ++i) {
        QWidget *focus = QApplication::focusWidget();
        if (!focus)
            break;
        seen.append(focus->objectName());
        QTest::keyClick(focus, Qt::Key_Tab);
    }
    QCOMPARE(seen, visited);
}

// Under the Arabic translation that the program loads, which alone would turn every window
// right to left: the main window reads left to right but for the frame of the options, and
// the options in it left to right again; the about and help windows read right to left.
void TestWindowHabits::windowsReadInTheirDirections()
{
    QVERIFY2(QCoreApplication::translate("QPlatformTheme", "&Yes") != QLatin1String("&Yes"),
             "Qt's Arabic translation is not loaded");
    QCOMPARE(QGuiApplication::layoutDirection(), Qt::LeftToRight);

    const struct
    {
        const char *window;
        Qt::LayoutDirection direction;
    } windows[] = {
        {"Form1", Qt::LeftToRight}, {"Form2", Qt::RightToLeft}, {"Form3", Qt::RightToLeft}};
    for (const auto &w : windows) {
        std::unique_ptr<QWidget> form = TestWindows::make(QString::fromLatin1(w.window));
        QCOMPARE(form->layoutDirection(), w.direction);
        for (const QWidget *control : form->findChildren<QWidget *>()) {
            const Qt::LayoutDirection expected =
                control->objectName() == u"Frame3" ? Qt::RightToLeft : w.direction;
            QVERIFY2(control->layoutDirection() == expected,
                     qPrintable(QString("%1 %2 %3")
                                    .arg(w.window, control->metaObject()->className(),
                                         control->objectName())));
        }
    }
}

void TestWindowHabits::textStandsWhereItsDirectionPutsIt_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("control");
    QTest::addColumn<bool>("atTheRight");

    for (const char *label : {"Label3D2", "Label3D3", "Label3D4", "Label3D1"})
        QTest::addRow("Form1.%s at the left", label) << "Form1" << label << false;
    QTest::newRow("Form1.Frame3 caption at the right") << "Form1"
                                                       << "Frame3" << true;
    QTest::newRow("Form1.optA circle at the left") << "Form1"
                                                   << "optA" << false;
    QTest::newRow("Form1.optB circle at the left") << "Form1"
                                                   << "optB" << false;
    for (const char *label : {"Label3D2_0", "Label3D2_1", "Label3D2_2", "Label3D1"})
        QTest::addRow("Form2.%s at the right", label) << "Form2" << label << true;
}

// As drawn: the ink touches the end where the control's reading starts and leaves a margin at
// the other; an option's circle spans its first columns whole.
void TestWindowHabits::textStandsWhereItsDirectionPutsIt()
{
    QFETCH(QString, window);
    QFETCH(QString, control);
    QFETCH(bool, atTheRight);

    std::unique_ptr<QWidget> form = TestWindows::make(window);
    auto *widget = form->findChild<QWidget *>(control);
    QVERIFY(widget);
    const QList<bool> inked = inkedColumns(widget);
    const qsizetype first = inked.indexOf(true);
    const qsizetype last = inked.lastIndexOf(true);
    const qsizetype width = inked.size();
    QVERIFY(first >= 0);
    const QString where = QString("ink in columns %1 to %2 of %3").arg(first).arg(last).arg(width);
    // A frame's caption stands a character in from its end, and begins with a blank.
    const qsizetype edge =
        qobject_cast<Frame *>(widget) ? 3 * widget->fontMetrics().averageCharWidth() : 3;
    if (atTheRight)
        QVERIFY2(last >= width - 1 - edge && first >= 3, qPrintable(where));
    else
        QVERIFY2(first <= 1 && last < width - 3, qPrintable(where));

    if (auto *option = qobject_cast<QRadioButton *>(widget)) {
        QStyleOptionButton style;
        style.initFrom(option);
        const QRect circle =
            option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &style, option);
        QCOMPARE(circle.left(), 0);
        for (int x = 0; x < circle.width(); ++x)
            QVERIFY2(inked.at(x), qPrintable(where + QString(", none in column %1").arg(x)));
    }
}

void TestWindowHabits::tabComesIntoTheOptionsOnTheCheckedOne()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *optA = form.findChild<QRadioButton *>("optA");
    auto *optB = form.findChild<QRadioButton *>("optB");
    auto *about = form.findChild<QPushButton *>("Command5");

    // From About, the control before the options in the tab order, onto the checked option;
    // Space there changes nothing.
    for (const bool namesOnly : {false, true}) {
        (namesOnly ? optB : optA)->click();
        about->setFocus();
        QTest::keyClick(about, Qt::Key_Tab);
        QRadioButton *checked = namesOnly ? optB : optA;
        QCOMPARE(QApplication::focusWidget(), checked);
        QTest::keyClick(checked, Qt::Key_Space);
        QVERIFY(checked->isChecked());
        QCOMPARE(form.builder().pathMode(), !namesOnly);
        // Back with Shift+Tab, and in again from the extension box that follows them.
        QTest::keyClick(checked, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), about);
        auto *box = form.findChild<QLineEdit *>("Text1");
        box->setFocus();
        QTest::keyClick(box, Qt::Key_Backtab);
        QCOMPARE(QApplication::focusWidget(), checked);
    }
}

void TestWindowHabits::helpTextIsReadableUnderLightAndDarkSchemes_data()
{
    QTest::addColumn<QPalette>("scheme");
    QTest::newRow("standard") << QApplication::palette();
    QTest::newRow("dark") << darkPalette();
    QTest::newRow("Fusion light")
        << std::unique_ptr<QStyle>(QStyleFactory::create("Fusion"))->standardPalette();
    QTest::newRow("Fusion dark") << fusionDarkPalette();
    // The schemes that qt6ct ships, as it stores them.
    QTest::newRow("qt6ct airy") << qt6ctScheme(
        "#ff000000, #ffdcdcdc, #ffdcdcdc, #ff5e5c5b, #ff646464, #ffe1e1e1, #ff000000, #ff0a0a0a, "
        "#ff0a0a0a, #ffc8c8c8, #ffffffff, #ffe7e4e0, #ff0986d3, #ff0a0a0a, #ff0986d3, #ffa70b06, "
        "#ff5c5b5a, #ffffffff, #ff646464, #ff050505, #80000000");
    QTest::newRow("qt6ct darker") << qt6ctScheme(
        "#ffffffff, #ff424245, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffffffff, #ffffffff, "
        "#ffffffff, #ff3d3d3d, #ff222020, #ffe7e4e0, #ff12608a, #fff9f9f9, #ff0986d3, #ffa70b06, "
        "#ff5c5b5a, #ffffffff, #ff3f3f36, #ffffffff, #80ffffff");
    QTest::newRow("qt6ct dusk") << qt6ctScheme(
        "#ff000000, #ff7f7f7f, #ffffffff, #ffcbc7c4, #ff7f7f7f, #ffb8b5b2, #ff000000, #ffffffff, "
        "#ff000000, #ff7f7f7f, #ff7f7f7f, #ff707070, #ff308cc6, #ffffffff, #ff0000ff, #ffff00ff, "
        "#ff7f7f7f, #ff000000, #ff7f7f7f, #ff000000, #80000000");
    QTest::newRow("qt6ct ia_ora") << qt6ctScheme(
        "#ff000000, #ffeff3f7, #ffffffff, #ffe9e7e3, #ffc7cbce, #ffa0a0a4, #ff000000, #ffffffff, "
        "#ff000000, #ffeff3f7, #ffeff3f7, #ffb8bbbe, #ff4965ae, #ffffffff, #ff0000ff, #ffff00ff, "
        "#ffeff3f7, #ff000000, #ffffffdc, #ff000000, #80000000");
    QTest::newRow("qt6ct sand") << qt6ctScheme(
        "#ff000000, #ffffffdc, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ff000000, #ff000000, "
        "#ff000000, #ffffffdc, #ffffffdc, #ffe7e4e0, #ff5f5b5d, #fff9f9f9, #ff0986d3, #ffa70b06, "
        "#ffffffdc, #ff000000, #ff3f3f36, #ff000000, #80000000");
    QTest::newRow("qt6ct simple") << qt6ctScheme(
        "#ff000000, #ffefebe7, #ffffffff, #ffcbc7c4, #ff9f9d9a, #ffb8b5b2, #ff000000, #ffffffff, "
        "#ff000000, #ffffffff, #ffefebe7, #ffb1aeab, #ff308cc6, #ffffffff, #ff0000ff, #ffff0000, "
        "#fff7f5f3, #ff000000, #ffffffdc, #ff000000, #80000000");
    QTest::newRow("qt6ct waves") << qt6ctScheme(
        "#ffb0b0b0, #ff010b2c, #ff979797, #ff5e5c5b, #ff302f2e, #ff4a4947, #ffb0b0b0, #ffb0b0b0, "
        "#ffb0b0b0, #ff010b2c, #ff010b2c, #ffb0b0b0, #ff302f2e, #ffb0b0b0, #ff0986d3, #ffa70b06, "
        "#ff5c5b5a, #ffffffff, #ff0a0a0a, #ffffffff, #80b0b0b0");
}

// The help text is drawn in the window frame colour's ground with the highlighted-text colour,
// as the design has it, wherever the two read well together; where a scheme makes them too
// close (qt6ct's "darker": a light shadow colour under a light highlighted text), the scheme's
// darkest and lightest colours stand in, light text on the dark ground as in the design.
void TestWindowHabits::helpTextIsReadableUnderLightAndDarkSchemes()
{
    QFETCH(QPalette, scheme);
    QApplication::setPalette(scheme);

    Form3 help(nullptr);
    help.print(Form3::helpText());
    const QColor ground = help.palette().color(QPalette::Window);
    const QColor ink = help.palette().color(QPalette::WindowText);
    QVERIFY2(contrast(ground, ink) >= 4.5, qPrintable(ground.name() + " " + ink.name()));
    const QColor shadow = scheme.color(QPalette::Shadow);
    const QColor highlightedText = scheme.color(QPalette::HighlightedText);
    if (contrast(shadow, highlightedText) >= 4.5) {
        QCOMPARE(ground, shadow);
        QCOMPARE(ink, highlightedText);
    } else {
        QColor darkest = shadow;
        QColor lightest = shadow;
        for (int role = 0; role < QPalette::NColorRoles; ++role) {
            const QColor colour = scheme.color(QPalette::ColorRole(role));
            if (role == QPalette::NoRole || colour.alpha() != 255)
                continue;
            darkest = luminance(colour) < luminance(darkest) ? colour : darkest;
            lightest = luminance(colour) > luminance(lightest) ? colour : lightest;
        }
        QCOMPARE(ground, darkest);
        QCOMPARE(ink, lightest);
    }

    // And drawn so: the first words stand out against the ground.
    const QImage image = help.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int lineHeight = help.fontMetrics().height();
    int inked = 0;
    for (int y = lineHeight; y < 2 * lineHeight; ++y)
        for (int x = 0; x < image.width(); ++x)
            inked += contrast(image.pixelColor(x, y), ground) >= 3 ? 1 : 0;
    QVERIFY2(inked > 50, qPrintable(QString::number(inked)));
    QCOMPARE(image.pixel(image.width() / 2, image.height() / 2), ground.rgb());
}

void TestWindowHabits::mainWindowGroundsFollowTheScheme()
{
    QApplication::setPalette(darkPalette());
    Form1 form;
    const QPalette scheme = QApplication::palette();
    // The tree's frame takes the window colour, the frame over the picture the scroll-bar
    // colour: both dark under a dark scheme, with the light text on them readable.
    const auto *frame1 = form.findChild<QWidget *>("Frame1");
    const auto *frame2 = form.findChild<QWidget *>("Frame2");
    QCOMPARE(frame1->palette().color(QPalette::Window), scheme.color(QPalette::Base));
    QCOMPARE(frame2->palette().color(QPalette::Window), scheme.color(QPalette::Button));
    QVERIFY(contrast(frame1->palette().color(QPalette::Window), scheme.color(QPalette::Text)) >=
            4.5);
}

void TestWindowHabits::windowsOpenCentredByTheirFrame_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main") << "Form1";
    QTest::newRow("about") << "Form2";
    QTest::newRow("help") << "Form3";
}

void TestWindowHabits::windowsOpenCentredByTheirFrame()
{
    QFETCH(QString, window);
    std::unique_ptr<QWidget> form = TestWindows::make(window);
    form->show();
    QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    const QRect available = form->screen()->availableGeometry();
    QTRY_COMPARE(form->frameGeometry().center(), available.center());
}

void TestWindowHabits::centredAgainOnceTheWindowIsOnTheScreen()
{
    // A window manager that moves the window between the centring and its showing, as one
    // that learns the size of its frame only then does: the window is centred once more when
    // it is first on the screen.
    QWidget window;
    window.resize(300, 200);
    window.winId();
    QScreen *screen = window.screen();
    WindowPlacement::centreOnScreen(&window, screen);
    window.move(0, 0);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_COMPARE(window.frameGeometry().center(), screen->availableGeometry().center());

    // Afterwards the user's own moves stand.
    window.move(10, 10);
    QApplication::processEvents();
    QCOMPARE(window.frameGeometry().topLeft(), QPoint(10, 10));
}

// The about and help windows are dialogs of the main window, which a window manager keeps above
// it and minimises, if at all, with it: the help window too, although the about window that
// opens it closes first.
void TestWindowHabits::aboutAndHelpWindowsAreDialogsOfTheMainWindow()
{
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    QStringList dialogsOfTheMainWindow;
    const auto note = [&](QWidget *dialog) {
        if (dialog->windowType() == Qt::Dialog && dialog->windowHandle() &&
            dialog->windowHandle()->transientParent() == main.windowHandle())
            dialogsOfTheMainWindow.append(dialog->objectName());
    };
    ModalDriver script({
        ModalDriver::on<Form2>([&](Form2 *about) {
            note(about);
            ModalDriver::clickLater(about->findChild<QPushButton *>("Command1"));
        }),
        ModalDriver::on<Form3>([&](Form3 *help) {
            note(help);
            ModalDriver::clickLater(help->findChild<QPushButton *>("Command1"));
        }),
    });
    main.findChild<QPushButton *>("Command5")->click();
    QVERIFY2(script.finished(), qPrintable(script.report()));
    QCOMPARE(dialogsOfTheMainWindow, (QStringList{"Form2", "Form3"}));
}

void TestWindowHabits::aThemesFontsChangeNoControl_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("main") << "Form1";
    QTest::newRow("about") << "Form2";
    QTest::newRow("help") << "Form3";
}

// A desktop theme's fonts (qt6ct sets one, "Noto Sans,9" say, as the program's font and every
// kind of control's, after the program has set its own) change no control's font, in a window
// open then or opened afterwards: the captions keep their widths and the rows their heights.
void TestWindowHabits::aThemesFontsChangeNoControl()
{
    QFETCH(QString, window);
    const auto fonts = [](const QWidget *form) {
        QStringList described;
        for (const QWidget *control : form->findChildren<QWidget *>()) {
            const QFont font = control->font();
            described.append(
                QStringLiteral("%1 %2: %3 %4 %5%6")
                    .arg(control->metaObject()->className(), control->objectName(), font.family())
                    .arg(font.pointSizeF())
                    .arg(font.weight())
                    .arg(font.italic() ? " italic" : ""));
        }
        return described;
    };
    const std::unique_ptr<QWidget> open = TestWindows::make(window);
    const QStringList designed = fonts(open.get());

    QFont theme(QStringLiteral("Noto Sans"), 9);
    theme.setItalic(true);
    QApplication::setFont(theme);
    for (const char *kind : {"QPushButton", "QRadioButton", "QAbstractItemView", "QLineEdit",
                             "QLabel", "QGroupBox", "QTreeView", "QListView"})
        QApplication::setFont(theme, kind);
    // Told to every control as the running program's event loop tells them.
    QEvent changed(QEvent::ApplicationFontChange);
    for (QWidget *control : QApplication::allWidgets())
        QCoreApplication::sendEvent(control, &changed);
    QCOMPARE(fonts(open.get()), designed);
    QCOMPARE(fonts(TestWindows::make(window).get()), designed);
}

void TestWindowHabits::mainWindowKeepsItsDesignedSize_data()
{
    QTest::addColumn<Qt::WindowState>("state");
    QTest::newRow("maximised") << Qt::WindowMaximized;
    QTest::newRow("full screen") << Qt::WindowFullScreen;
}

// A window manager may maximise the main window, which has no maximise button (openbox ignores
// the hints that say so): it is put back at once to its designed size, where it stood.
void TestWindowHabits::mainWindowKeepsItsDesignedSize()
{
    QFETCH(Qt::WindowState, state);
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    const QRect placed = main.geometry();
    QCOMPARE(placed.size(), Twips::size(11535, 7170));

    main.setWindowState(state);
    QCOMPARE(main.windowState(), state);
    QTRY_COMPARE(main.windowState(), Qt::WindowNoState);
    QTRY_COMPARE(main.geometry(), placed);
}

void TestWindowHabits::windowsMinimisedUnderADialogComeBack_data()
{
    QTest::addColumn<QString>("dialog");
    QTest::addColumn<QStringList>("minimised");
    QTest::newRow("about window") << "Form2" << QStringList{"Form2"};
    // As openbox minimises a dialog: with the window it belongs to.
    QTest::newRow("about window with the main window") << "Form2" << QStringList{"Form2", "Form1"};
    QTest::newRow("main window under the about window") << "Form2" << QStringList{"Form1"};
    QTest::newRow("help window with the main window") << "Form3" << QStringList{"Form3", "Form1"};
}

// A window minimised while a modal window is up would leave nothing of the program on a screen
// without a task bar, and the program could not go on until it came back: it comes back at once,
// with the modal window active.
void TestWindowHabits::windowsMinimisedUnderADialogComeBack()
{
    QFETCH(QString, dialog);
    QFETCH(QStringList, minimised);
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    bool wereMinimised = false;
    bool cameBack = false;
    const auto window = [&](QWidget *modal, const QString &name) {
        return name == main.objectName() ? static_cast<QWidget *>(&main) : modal;
    };
    QList<ModalDriver::Step> steps;
    if (dialog == "Form3") {
        steps.append(ModalDriver::on<Form2>([](Form2 *about) {
            ModalDriver::clickLater(about->findChild<QPushButton *>("Command1"));
        }));
    }
    steps.append([&](QWidget *modal) {
        if (!modal || modal->objectName() != dialog)
            return false;
        wereMinimised = true;
        for (const QString &name : std::as_const(minimised)) {
            QWidget *target = window(modal, name);
            target->setWindowState(target->windowState() | Qt::WindowMinimized);
            wereMinimised = wereMinimised && target->isMinimized();
        }
        return true;
    });
    steps.append([&](QWidget *modal) {
        if (!modal || main.isMinimized() || modal->isMinimized() ||
            QApplication::activeWindow() != modal)
            return false;
        cameBack = true;
        modal->close();
        return true;
    });
    ModalDriver script(steps, ModalDriver::Then::WaitForDeadline, 5000);
    main.findChild<QPushButton *>("Command5")->click();

    QVERIFY2(script.finished(), qPrintable(script.report()));
    QVERIFY(wereMinimised);
    QVERIFY(cameBack);
    QVERIFY(!main.isMinimized());
}

void TestWindowHabits::mainWindowMinimisesWithNoDialogUp_data()
{
    QTest::addColumn<bool>("dialogBefore");
    QTest::newRow("no dialog yet") << false;
    QTest::newRow("after the about window has closed") << true;
}

// With no modal window up, minimising the main window minimises it, also once a dialog has
// come and gone: only what is minimised under a dialog is brought back.
void TestWindowHabits::mainWindowMinimisesWithNoDialogUp()
{
    QFETCH(bool, dialogBefore);
    Form1 main;
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    if (dialogBefore) {
        ModalDriver script({ModalDriver::on<Form2>([](Form2 *about) { about->close(); })});
        main.findChild<QPushButton *>("Command5")->click();
        QVERIFY2(script.finished(), qPrintable(script.report()));
    }
    QVERIFY(!QApplication::activeModalWidget());
    main.setWindowState(main.windowState() | Qt::WindowMinimized);
    // A window is brought back from the event loop, before anything posted after the change.
    bool turned = false;
    QTimer::singleShot(0, &main, [&] { turned = true; });
    QTRY_VERIFY(turned);
    QCoreApplication::sendPostedEvents();
    QVERIFY(main.isMinimized());
}

QTEST_MAIN(TestWindowHabits)
#include "tst_windowhabits.moc"
