#include "appsetup.h"
#include "form1.h"
#include "form2.h"
#include "form3.h"
#include "messages.h"
#include "savedialog.h"
#include "testwindows.h"
#include "windowplacement.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

#include <memory>

namespace {

// Closes every modal window that opens while it lives, so that a button that opens one
// returns; it asserts nothing itself.
class ModalCloser : public QObject
{
public:
    ModalCloser()
    {
        connect(&m_timer, &QTimer::timeout, this, [] {
            if (QWidget *modal = QApplication::activeModalWidget())
                modal->close();
        });
        m_timer.start(10);
    }

private:
    QTimer m_timer;
};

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
    ModalCloser closer;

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
