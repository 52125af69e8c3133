#define QTEST_QPA_MOUSE_HANDLING // clicks take the way a user's take, through the window
#include "appsetup.h"
#include "form2.h"
#include "form3.h"
#include "hlink.h"
#include "label3d.h"
#include "modaldriver.h"
#include "programstart.h"
#include "shape.h"
#include "testwindows.h"
#include "twips.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>

namespace {

// The help text as the help window must print it, written out separately from the window's
// own copy: thirteen lines, each followed by line feed and carriage return except the last.
const QString expectedHelpText = QString::fromUtf16(
    u"      \n\r"
    u"  هذا البرنامج يصنع ملفات m3u التي تشغل الملفات الصوتية \n\r"
    u"  عن طريق معرفة مسارات الملفات اختر ملفات الصوت من القائمة\n\r"
    u"  (الملفات) بالنقر على الملف المطلوب نقرتين فتضاف إلى القائمة\n\r"
    u"  (الملفات المطلوبة) أو اضغط على الزر (تحديد الكل) لاختيار الكل\n\r"
    u"  (حذف الكل) لحذف الملفات كلها أو بالنقر على الملف المطلوب حذفه \n\r"
    u" نقرتين من القائمة(الملفات المطلوبة) ثم اضغط الزر (نفذ) لإنشاء ملف m3u\n\r"
    u" \n\r"
    u" [ اختر]\n\r"
    u" عند اختيار الأمر (مسار الملفات كاملاً) فذلك يمكنك من وضع الملف في أي مكان\n\r"
    u" من حاسوبك لكن لا تستطيع نقله من حاسوب إلى آخر أما الخيار الأمر \n\r"
    u" الثاني (أسماء الملفات فقط)فيجبرك على وضع الملف مكان ملفات الصوت\n\r"
    u" لكنه يمكنك من نقله من حاسوب إلى آخر");

QStringList expectedHelpLines()
{
    return expectedHelpText.split(QStringLiteral("\n\r"));
}

QLineEdit *counterBox(const Form2 &form)
{
    return form.findChild<QLineEdit *>(QStringLiteral("a"));
}

QString counter(const Form2 &form)
{
    return counterBox(form)->text();
}

QList<int> visibleFrames(const Form2 &form)
{
    QList<int> visible;
    for (int i = 0; i < 5; ++i)
        if (!form.findChild<Shape *>(QStringLiteral("Shape1_%1").arg(i))->isHidden())
            visible.append(i);
    return visible;
}

// One step of the animation, as a tick of the window's timer runs it.
void step(Form2 *about)
{
    QMetaObject::invokeMethod(about, "Timer1_Timer", Qt::DirectConnection);
}

QTimer *animationTimer(const Form2 &form)
{
    return form.findChild<QTimer *>(QStringLiteral("Timer1"));
}

QPushButton *button(const QWidget *window, const char *name)
{
    return window->findChild<QPushButton *>(QLatin1StringView(name));
}

// Whether a click on the button reaches it.
bool takesClick(QPushButton *target)
{
    QSignalSpy clicked(target, &QPushButton::clicked);
    QTest::mouseClick(target, Qt::LeftButton);
    return clicked.count() == 1;
}

// Notes the state of the about and help windows at the moment each of them is shown.
class ShowWatch : public QObject
{
public:
    struct Seen
    {
        QString window;
        QString counter;   // about window: the step counter
        QList<int> frames; // about window: the visible frames
        bool aboutVisible; // help window: whether the about window was still shown
    };

    ShowWatch() { qApp->installEventFilter(this); }
    ~ShowWatch() override { qApp->removeEventFilter(this); }

    QList<Seen> seen;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() != QEvent::Show || event->spontaneous())
            return false;
        if (auto *about = qobject_cast<Form2 *>(object)) {
            m_about = about;
            seen.append({QStringLiteral("Form2"), counter(*about), visibleFrames(*about), true});
        } else if (qobject_cast<Form3 *>(object)) {
            seen.append({QStringLiteral("Form3"), {}, {}, m_about && m_about->isVisible()});
        }
        return false;
    }

private:
    QPointer<Form2> m_about;
};

// Stands in for the main window: a window with a button that shows whether it takes input.
struct MainWindow
{
    QWidget window;
    QPushButton *probe = new QPushButton(QStringLiteral("probe"), &window);

    MainWindow()
    {
        window.resize(200, 100);
        probe->setGeometry(10, 10, 100, 30);
        window.show();
    }
};

bool isAboutWindow(QWidget *modal)
{
    return qobject_cast<Form2 *>(modal);
}

} // namespace

class TestAboutWindows : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void helpText_isTheThirteenLinesJoinedByLfCr();
    void animation_followsTheTable();
    void ok_closesAndEachOpeningStartsAfresh();
    void help_closesTheAboutWindowFirstAndReturnsAfterOk();
    void activation_printsAgainOnlyWhenComingFromAnotherWindow();
    void firstFrame_darkensOnGreenAndLeavesTheBannerUnchanged();
    void helpWindow_printsLightOnTheFrameColourFromTheRightEdge();
    void windows_asDesigned_data();
    void windows_asDesigned();
    void controls_standWhereTheWindowsWereDesigned_data();
    void controls_standWhereTheWindowsWereDesigned();
    void animation_runsOnItsOwnTimerAsDrawn();
};

void TestAboutWindows::initTestCase()
{
    AppSetup::apply(*qApp);
}

void TestAboutWindows::cleanup()
{
    // A failed script may leave a window open; the next test starts without it.
    while (QWidget *modal = QApplication::activeModalWidget())
        modal->close();
}

void TestAboutWindows::helpText_isTheThirteenLinesJoinedByLfCr()
{
    const QString text = Form3::helpText();
    QCOMPARE(text.toUtf8(), expectedHelpText.toUtf8());
    QCOMPARE(text.count(QStringLiteral("\n\r")), 12);
    QVERIFY(!text.contains(QStringLiteral("\r\n")));
    QCOMPARE(text.split(QStringLiteral("\n\r")).first(), QStringLiteral("      "));
}

void TestAboutWindows::animation_followsTheTable()
{
    Form2 about;
    QCOMPARE(counter(about), QStringLiteral("0"));
    QCOMPARE(visibleFrames(about), QList<int>{0});
    QVERIFY(animationTimer(about)->isActive());
    QCOMPARE(animationTimer(about)->interval(), 100);

    // Step by step from the opening: the frame shown and the counter after each tick. The
    // blue frame stays for two ticks only at the start; "5" is never left in the counter.
    const struct
    {
        int frame;
        const char *counter;
    } ticks[] = {{0, "1"}, {1, "2"}, {2, "3"}, {3, "4"}, {4, "0"}, {0, "1"},
                 {1, "2"}, {2, "3"}, {3, "4"}, {4, "0"}, {0, "1"}};
    for (const auto &tick : ticks) {
        step(&about);
        QCOMPARE(visibleFrames(about), QList<int>{tick.frame});
        QCOMPARE(counter(about), QLatin1StringView(tick.counter));
    }
}

void TestAboutWindows::ok_closesAndEachOpeningStartsAfresh()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowExposed(&main.window));
    ShowWatch watch;

    for (int opening = 0; opening < 2; ++opening) {
        bool mainBlocked = false;
        bool modal = false;
        ModalDriver script({[&](QWidget *window) {
            if (!isAboutWindow(window))
                return false;
            auto *about = static_cast<Form2 *>(window);
            modal = about->isModal() && about->windowModality() == Qt::ApplicationModal;
            mainBlocked = !takesClick(main.probe);
            // Leave the animation somewhere in its cycle before closing.
            animationTimer(*about)->stop();
            for (int i = 0; i < 3; ++i)
                step(about);
            ModalDriver::clickLater(button(about, "Command2"));
            return true;
        }});

        Form2 form2(&main.window);
        const int result = form2.exec();

        QVERIFY2(script.finished(), qPrintable(script.report()));
        QCOMPARE(result, int(QDialog::Accepted));
        QVERIFY(modal);
        QVERIFY(mainBlocked);
        QVERIFY(!form2.isVisible());
        QVERIFY(!animationTimer(form2)->isActive());
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(takesClick(main.probe));
    }

    QCOMPARE(watch.seen.size(), 2);
    for (const ShowWatch::Seen &seen : std::as_const(watch.seen)) {
        QCOMPARE(seen.counter, QStringLiteral("0"));
        QCOMPARE(seen.frames, QList<int>{0});
    }
}

void TestAboutWindows::help_closesTheAboutWindowFirstAndReturnsAfterOk()
{
    MainWindow main;
    QVERIFY(QTest::qWaitForWindowExposed(&main.window));
    ShowWatch watch;
    const int lineHeight = QFontMetrics(QApplication::font()).height();

    // Twice: the second opening prints at the top of a new window again.
    for (int opening = 0; opening < 2; ++opening) {
        QList<Form3::PrintedLine> printed;
        bool aboutVisible = true;
        bool aboutAnimating = true;
        bool mainBlocked = false;
        bool okHasFocus = false;
        ModalDriver script({
            [&](QWidget *window) {
                if (!isAboutWindow(window))
                    return false;
                ModalDriver::clickLater(button(window, "Command1"));
                return true;
            },
            [&](QWidget *window) {
                auto *help = qobject_cast<Form3 *>(window);
                if (!help || help->printedLines().isEmpty())
                    return false;
                printed = help->printedLines();
                const auto *about = main.window.findChild<Form2 *>();
                aboutVisible = about && about->isVisible();
                aboutAnimating = about && animationTimer(*about)->isActive();
                okHasFocus = QApplication::focusWidget() == button(help, "Command1");
                mainBlocked = !takesClick(main.probe);
                ModalDriver::clickLater(button(help, "Command1"));
                return true;
            },
        });

        Form2 form2(&main.window);
        form2.exec();

        QVERIFY2(script.finished(), qPrintable(script.report()));
        QVERIFY(!aboutVisible);
        QVERIFY(!aboutAnimating);
        QVERIFY(mainBlocked);
        QVERIFY(okHasFocus);
        QStringList texts;
        for (int i = 0; i < printed.size(); ++i) {
            texts.append(printed.at(i).text);
            QCOMPARE(printed.at(i).position, QPoint(0, i * lineHeight));
        }
        QCOMPARE(texts, expectedHelpLines());

        QCOMPARE(QApplication::activeModalWidget(), nullptr);
        QVERIFY(!form2.isVisible());
        for (QWidget *window : QApplication::topLevelWidgets())
            QVERIFY2(window == &main.window || !window->isVisible(),
                     window->metaObject()->className());
        QVERIFY(takesClick(main.probe));
    }

    // The about window was gone before each help window was shown.
    QCOMPARE(watch.seen.size(), 4);
    QCOMPARE(watch.seen.at(1).window, QStringLiteral("Form3"));
    QVERIFY(!watch.seen.at(1).aboutVisible);
    QCOMPARE(watch.seen.at(3).window, QStringLiteral("Form3"));
    QVERIFY(!watch.seen.at(3).aboutVisible);
}

void TestAboutWindows::activation_printsAgainOnlyWhenComingFromAnotherWindow()
{
    const int lineHeight = QFontMetrics(QApplication::font()).height();
    Form3 help(nullptr);
    help.show();
    QVERIFY(QTest::qWaitForWindowActive(&help));
    QTRY_COMPARE(help.printedLines().size(), 13);

    // From another window of the program: printed again, below the first copy.
    auto *other = new QWidget;
    other->resize(100, 100);
    other->show();
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other));
    help.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&help));
    QTRY_COMPARE(help.printedLines().size(), 26);
    QCOMPARE(help.printedLines().at(13).position, QPoint(0, 13 * lineHeight));
    QCOMPARE(help.printedLines().at(13).text, QStringLiteral("      "));
    QCOMPARE(help.printPosition(), QPoint(0, 26 * lineHeight));

    // Back after no window of the program had the focus, as after another program had it:
    // nothing printed.
    other->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(other));
    delete other;
    QTRY_COMPARE(QGuiApplication::focusWindow(), nullptr);
    help.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&help));
    // The activation is handled as the window becomes active: nothing is left to come.
    QCoreApplication::processEvents();
    QCOMPARE(help.printedLines().size(), 26);
}

void TestAboutWindows::firstFrame_darkensOnGreenAndLeavesTheBannerUnchanged()
{
    const QImage banner(QStringLiteral(":/korvela/banner.bmp"));
    QCOMPARE(banner.size(), QSize(332, 99));
    QCOMPARE(banner.depth(), 32); // read from 24 bits per pixel

    Form2 about;
    animationTimer(about)->stop();
    const QImage window = about.grab().toImage().convertToFormat(QImage::Format_RGB32);

    // The frame is 5 pixels wide around 24, 16 .. 368, 120; the banner lies at 32, 16.
    const QColor darkBlue(0, 0, 0xC0);
    QCOMPARE(window.pixelColor(24, 60), darkBlue); // left border, over the window's green
    QCOMPARE(window.pixelColor(28, 60), darkBlue);
    QCOMPARE(window.pixelColor(29, 60), QColor(0xC0, 0xFF, 0xC0)); // inside, over the green
    QCOMPARE(window.pixelColor(200, 120), darkBlue);               // bottom border

    // The top border lies over the banner's green top rows; inside, the banner is untouched.
    for (int y = 0; y < banner.height(); ++y) {
        for (int x = 0; x < banner.width(); ++x) {
            const QColor below = banner.pixelColor(x, y);
            const QColor expected = y < 5 ? QColor(0, 0, below.blue()) : below;
            if (window.pixelColor(32 + x, 16 + y) != expected)
                QFAIL(qPrintable(
                    QStringLiteral("banner pixel (%1, %2) is %3, not %4")
                        .arg(x)
                        .arg(y)
                        .arg(window.pixelColor(32 + x, 16 + y).name(), expected.name())));
        }
    }
}

void TestAboutWindows::helpWindow_printsLightOnTheFrameColourFromTheRightEdge()
{
    Form3 help(nullptr);
    help.print(Form3::helpText());
    const QImage window = help.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int lineHeight = QFontMetrics(help.font()).height();

    // Where the ink of a printed line lies: leftmost and rightmost column with light pixels.
    const auto inkOf = [&](int line) {
        int left = window.width();
        int right = -1;
        for (int y = line * lineHeight; y < (line + 1) * lineHeight; ++y)
            for (int x = 0; x < window.width(); ++x)
                if (window.pixelColor(x, y).lightness() > 128) {
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        return std::pair(left, right);
    };

    // The window frame colour of the scheme behind.
    QCOMPARE(window.pixel(window.width() / 2, window.height() / 2),
             QApplication::palette().color(QPalette::Shadow).rgb());
    QCOMPARE(inkOf(0).second, -1); // six blanks
    const auto [left, right] = inkOf(1);
    QVERIFY2(right >= window.width() - 20 && left > 10, qPrintable(QString::number(right)));
    QCOMPARE(inkOf(7).second, -1); // one blank
}

void TestAboutWindows::windows_asDesigned_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QSize>("twips");

    QTest::newRow("about") << "Form2"
                           << "حول" << QSize(5895, 3915);
    QTest::newRow("help") << "Form3"
                          << "المساعدة" << QSize(5385, 5460);
}

void TestAboutWindows::windows_asDesigned()
{
    QFETCH(QString, window);
    QFETCH(QString, caption);
    QFETCH(QSize, twips);

    std::unique_ptr<QDialog> form;
    if (window == u"Form2")
        form = std::make_unique<Form2>();
    else
        form = std::make_unique<Form3>(nullptr);
    QCOMPARE(form->windowTitle(), caption);
    // Fixed single border: the client area cannot be resized.
    QCOMPARE(form->minimumSize(), Twips::size(twips.width(), twips.height()));
    QCOMPARE(form->maximumSize(), Twips::size(twips.width(), twips.height()));
    QCOMPARE(form->layoutDirection(), Qt::RightToLeft);
    // No control menu, no minimise or maximise box.
    const Qt::WindowFlags flags = form->windowFlags();
    QVERIFY(flags & Qt::CustomizeWindowHint);
    QVERIFY(!(flags & (Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint |
                       Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint)));
    QVERIFY(form->windowIcon().isNull() || !(flags & Qt::WindowSystemMenuHint));
}

void TestAboutWindows::controls_standWhereTheWindowsWereDesigned_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("family"); // empty: the window's own font
    QTest::addColumn<double>("points");

    const QString display = AppSetup::displayFontFamily();
    const QString sans = TestWindows::designSansFamily();
    QTest::newRow("Label3D2(0)") << "Form2"
                                 << "Label3D2_0" << QRect(4440, 2280, 1260, 765) << "برمجة "
                                 << display << 21.75;
    QTest::newRow("Label3D2(2)") << "Form2"
                                 << "Label3D2_2" << QRect(4200, 2280, 630, 765) << ":" << display
                                 << 21.75;
    QTest::newRow("Label3D2(1)") << "Form2"
                                 << "Label3D2_1" << QRect(1440, 2280, 2700, 765) << "فريق كورفيلا"
                                 << display << 21.75;
    QTest::newRow("Label3D1") << "Form2"
                              << "Label3D1" << QRect(1440, 3000, 4200, 585)
                              << QString::fromUtf16(u"للاستفسار اتصل بالرقم \u2066555-0100\u2069")
                              << display << 15.75;
    QTest::newRow("Hlink1") << "Form2"
                            << "Hlink1" << QRect(3480, 3600, 1845, 240) << "info@example.com"
                            << sans << 9.75;
    QTest::newRow("Form2.Command1") << "Form2"
                                    << "Command1" << QRect(0, 3240, 1095, 375) << "المساعدة"
                                    << "" << 0.0;
    QTest::newRow("Form2.Command2") << "Form2"
                                    << "Command2" << QRect(0, 3600, 1095, 375) << "موافق"
                                    << "" << 0.0;
    QTest::newRow("Image1") << "Form2"
                            << "Image1" << QRect(480, 240, 4980, 1485) << ""
                            << "" << 0.0;
    for (int i = 0; i < 5; ++i)
        QTest::addRow("Shape1(%d)", i)
            << "Form2" << QStringLiteral("Shape1_%1").arg(i) << QRect(360, 240, 5175, 1575) << ""
            << "" << 0.0;
    QTest::newRow("a") << "Form2"
                       << "a" << QRect(1920, 3720, 375, 285) << "0"
                       << "" << 0.0;
    QTest::newRow("Form3.Command1") << "Form3"
                                    << "Command1" << QRect(-120, 5160, 975, 375) << "موافق"
                                    << "" << 0.0;
}

void TestAboutWindows::controls_standWhereTheWindowsWereDesigned()
{
    QFETCH(QString, window);
    QFETCH(QString, name);
    QFETCH(QRect, twips);
    QFETCH(QString, text);
    QFETCH(QString, family);
    QFETCH(double, points);

    std::unique_ptr<QDialog> form;
    if (window == u"Form2")
        form = std::make_unique<Form2>();
    else
        form = std::make_unique<Form3>(nullptr);
    auto *control = form->findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(control->parentWidget(), form.get());
    QCOMPARE(control->geometry(), Twips::rect(twips.x(), twips.y(), twips.width(), twips.height()));

    QString shown;
    if (auto *button = qobject_cast<QPushButton *>(control))
        shown = button->text();
    else if (auto *label = qobject_cast<Label3D *>(control))
        shown = label->caption();
    else if (auto *link = qobject_cast<Hlink *>(control))
        shown = link->linktext();
    else if (auto *box = qobject_cast<QLineEdit *>(control))
        shown = box->text();
    QCOMPARE(shown, text);

    if (family.isEmpty()) {
        QCOMPARE(control->font(), form->font());
    } else {
        QCOMPARE(control->font().family(), family);
        QCOMPARE(control->font().pointSizeF(), points);
        QCOMPARE(control->font().weight(), QFont::Normal);
        QVERIFY(!control->font().italic() && !control->font().strikeOut());
    }

    // The shadowed labels: red face, blue shadow, on the window's own green.
    if (auto *label = qobject_cast<Label3D *>(control)) {
        QCOMPARE(label->facecolor(), QColor(255, 0, 0));
        QCOMPARE(label->shadowcolor(), QColor(0, 0, 255));
        QCOMPARE(label->backcolor(), QColor(0xC0, 0xFF, 0xC0));
        QVERIFY(!label->font().underline());
    }
    if (auto *link = qobject_cast<Hlink *>(control)) {
        QVERIFY(link->font().underline());
        QCOMPARE(link->backstyle(), Hlink::Transparent);
    }
}

void TestAboutWindows::animation_runsOnItsOwnTimerAsDrawn()
{
    // The frame's colour as drawn on the left border, over the window's green, read from the
    // window itself while its own timer runs: blue (ANDed with the green), then red, light
    // green, cyan, pink and blue again.
    Form2 about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    const auto borderColour = [&about] {
        return about.grab().toImage().convertToFormat(QImage::Format_RGB32).pixelColor(26, 60);
    };
    const QColor sequence[] = {QColor(0, 0, 0xC0),       QColor(0xFF, 0, 0),
                               QColor(0x80, 0xFF, 0x80), QColor(0, 0xFF, 0xFF),
                               QColor(0xFF, 0x80, 0xFF), QColor(0, 0, 0xC0)};
    for (const QColor &colour : sequence)
        QTRY_COMPARE_WITH_TIMEOUT(borderColour(), colour, 2000);
}

QTEST_MAIN(TestAboutWindows)
#include "tst_aboutwindows.moc"
