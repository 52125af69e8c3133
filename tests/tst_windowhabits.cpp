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
#include "windowplacement.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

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

private:
    QPalette m_standard;
};

void TestWindowHabits::initTestCase()
{
    AppSetup::apply(*qApp);
    m_standard = QApplication::palette();
}

void TestWindowHabits::cleanup()
{
    QApplication::setPalette(m_standard);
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
    QTest::addColumn<bool>("dark");
    QTest::newRow("standard") << false;
    QTest::newRow("dark") << true;
}

void TestWindowHabits::helpTextIsReadableUnderLightAndDarkSchemes()
{
    QFETCH(bool, dark);
    if (dark)
        QApplication::setPalette(darkPalette());
    const QPalette scheme = QApplication::palette();

    Form3 help(nullptr);
    help.print(Form3::helpText());
    // The window frame colour behind, the highlighted-text colour for the text.
    const QColor ground = help.palette().color(QPalette::Window);
    const QColor ink = help.palette().color(QPalette::WindowText);
    QCOMPARE(ground, scheme.color(QPalette::Shadow));
    QCOMPARE(ink, scheme.color(QPalette::HighlightedText));
    QVERIFY2(contrast(ground, ink) >= 4.5, qPrintable(ground.name() + " " + ink.name()));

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

QTEST_MAIN(TestWindowHabits)
#include "tst_windowhabits.moc"
