/*
 * Drives an Hlink by mouse, by keyboard and through its accessibility interface, and checks which
 * texts it turns into mailto addresses and how it is painted. init() routes four URL schemes to
 * m_desktop through QDesktopServices and cleanup() takes the routes away, so an address the link
 * opens lands in a list that the test compares with its expected one. One test removes the mailto
 * route again to reach the failure path, and the painting test reads pixels from a grabbed image.
 * The define has to stand before the QTest include, which reads it.
 */
#define QTEST_QPA_MOUSE_HANDLING // clicks take the way a user's take, through the window
#include "hlink.h"
#include "messages.h"

#include <QAccessible>
#include <QAccessibleActionInterface>
#include <QApplication>
#include <QDesktopServices>
#include <QSignalSpy>
#include <QTest>

// Stands in for the desktop: takes every address handed over to be opened.
class UrlReceiver : public QObject
{
    Q_OBJECT

public:
    // Kept in order of arrival with repeats, so a test can tell how often an address was opened as
    // well as which one.
    QList<QUrl> urls;

public slots:
    // Called by its name, given as a string to setUrlHandler(), so it has to stay a slot taking
    // one QUrl; a rename here alone would still compile.
    void open(const QUrl &url) { urls.append(url); }
};

namespace {

// The link is expected to open mail addresses, but the other schemes are caught too: if it opened
// a web or file address, the test would record it instead of handing it to the real desktop.
const QStringList schemes = {QStringLiteral("mailto"), QStringLiteral("http"),
                             QStringLiteral("https"), QStringLiteral("file")};

} // namespace

class TestHlink : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around each data row, not once per test function.
    void init();
    void cleanup();

    void mailUrl_data();
    void mailUrl();
    void click_data();
    void click();
    void keyboardAndScreenReaderOpenItAsAClickDoes_data();
    void keyboardAndScreenReaderOpenItAsAClickDoes();
    void noMailProgramIsToldInAMessage();
    void drawsAnUnderlinedLinkInTheLinkColour_data();
    void drawsAnUnderlinedLinkInTheLinkColour();

private:
    // One receiver serves every test, so its list has to be emptied between rows.
    UrlReceiver m_desktop;
};

void TestHlink::init()
{
    m_desktop.urls.clear();
    for (const QString &scheme : schemes)
        QDesktopServices::setUrlHandler(scheme, &m_desktop, "open");
}

void TestHlink::cleanup()
{
    // The handlers are global to the process. Unsetting one that a test has already removed does
    // no harm.
    for (const QString &scheme : schemes)
        QDesktopServices::unsetUrlHandler(scheme);
}

void TestHlink::mailUrl_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("url"); // empty: none

    QTest::newRow("address") << "info@example.com"
                             << "mailto:info@example.com";
    QTest::newRow("dots, plus, subdomain") << "a.b+c@mail.example.org"
                                           << "mailto:a.b+c@mail.example.org";
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("no at sign") << "info.example.com"
                                << "";
    QTest::newRow("two at signs") << "info@@example.com"
                                  << "";
    // The domain needs at least two labels.
    QTest::newRow("single-label domain") << "info@example"
                                         << "";
    QTest::newRow("leading dot") << ".info@example.com"
                                 << "";
    QTest::newRow("double dot") << "in..fo@example.com"
                                << "";
    QTest::newRow("hyphen at label end") << "info@example-.com"
                                         << "";
    QTest::newRow("blank inside") << "in fo@example.com"
                                  << "";
    // Blanks at the ends are not trimmed away: they make the text no address.
    QTest::newRow("blank around") << " info@example.com"
                                  << "";
    // A second line must not slip through behind a valid first one.
    QTest::newRow("line break") << "info@example.com\nbcc@example.com"
                                << "";
    QTest::newRow("already mailto") << "mailto:info@example.com"
                                    << "";
    // A query could set further fields of the mail, so the text is turned down whole rather than
    // cut at the question mark.
    QTest::newRow("query") << "info@example.com?subject=hi"
                           << "";
    QTest::newRow("second address") << "info@example.com,x@example.com"
                                    << "";
    QTest::newRow("web address") << "http://example.com/"
                                 << "";
    QTest::newRow("file") << "file:///etc/passwd"
                          << "";
}

void TestHlink::mailUrl()
{
    QFETCH(QString, text);
    QFETCH(QString, url);
    Hlink link;
    link.setLinktext(text);
    QCOMPARE(link.mailUrl().toString(), url);
    // A refused text gives an invalid QUrl, which prints as an empty string, so one empty cell in
    // the table states both results.
    QCOMPARE(link.mailUrl().isValid(), !url.isEmpty());
}

void TestHlink::click_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Qt::MouseButton>("button");
    QTest::addColumn<bool>("releaseOnLink");
    QTest::addColumn<QString>("opened"); // empty: nothing

    QTest::newRow("left click") << "info@example.com" << Qt::LeftButton << true
                                << "mailto:info@example.com";
    QTest::newRow("right click") << "info@example.com" << Qt::RightButton << true << "";
    QTest::newRow("let go beside the link") << "info@example.com" << Qt::LeftButton << false << "";
    // Which texts are addresses at all is the address table's: one that is not stands for them.
    QTest::newRow("not a mail address") << "https://example.com" << Qt::LeftButton << true << "";
}

void TestHlink::click()
{
    QFETCH(QString, text);
    QFETCH(Qt::MouseButton, button);
    QFETCH(bool, releaseOnLink);
    QFETCH(QString, opened);

    QWidget window;
    window.resize(200, 60);
    auto *link = new Hlink(&window);
    link->setGeometry(10, 10, 150, 20);
    link->setLinktext(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QCOMPARE(link->cursor().shape(), Qt::PointingHandCursor);

    QSignalSpy openedSpy(link, &Hlink::opened);
    QTest::mousePress(link, button, {}, QPoint(20, 10));
    // Positions count from the link's corner. (20, 40) lies below its 20 pixels of height but, at
    // (30, 50) in the window, still inside the 200 x 60 window.
    QTest::mouseRelease(link, button, {}, releaseOnLink ? QPoint(20, 10) : QPoint(20, 40));

    const QList<QUrl> expected = opened.isEmpty() ? QList<QUrl>() : QList<QUrl>{QUrl(opened)};
    QCOMPARE(m_desktop.urls, expected);
    // The signal and the desktop have to agree: one of each for an opened address, none of either
    // otherwise.
    QCOMPARE(openedSpy.count(), expected.size());
}

void TestHlink::keyboardAndScreenReaderOpenItAsAClickDoes_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("opened"); // empty: nothing

    QTest::newRow("address") << "info@example.com"
                             << "mailto:info@example.com";
    QTest::newRow("web address") << "https://example.com"
                                 << "";
}

void TestHlink::keyboardAndScreenReaderOpenItAsAClickDoes()
{
    QFETCH(QString, text);
    QFETCH(QString, opened);

    QWidget window;
    // Created before the link and so ahead of it in the tab order: one Tab from here has to reach
    // the link.
    auto *before = new QWidget(&window);
    before->setFocusPolicy(Qt::TabFocus);
    auto *link = new Hlink(&window);
    link->setGeometry(10, 10, 150, 20);
    link->setLinktext(text);
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    before->setFocus();
    QTest::keyClick(before, Qt::Key_Tab);
    QCOMPARE(QApplication::focusWidget(), link);

    for (const Qt::Key key : {Qt::Key_Space, Qt::Key_Return, Qt::Key_Enter})
        QTest::keyClick(link, key);
    QTest::keyClick(link, Qt::Key_A); // any other key opens nothing

    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(link);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Link);
    // The name read out is the link's text, even where that text is no mail address.
    QCOMPARE(accessible->text(QAccessible::Name), text);
    QVERIFY(accessible->actionInterface());
    QVERIFY(accessible->actionInterface()->actionNames().contains(
        QAccessibleActionInterface::pressAction()));
    accessible->actionInterface()->doAction(QAccessibleActionInterface::pressAction());

    // Four openings: Space, Return, Enter and the press action. A fifth would mean that the A key
    // opened the address too.
    const QList<QUrl> expected = opened.isEmpty() ? QList<QUrl>() : QList<QUrl>(4, QUrl(opened));
    QCOMPARE(m_desktop.urls, expected);
}

void TestHlink::noMailProgramIsToldInAMessage()
{
    // No handler for mail addresses: the desktop (offscreen, here) has nothing to open it with.
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
    Messages::clearAnswers();
    Messages::setNextAnswer(QMessageBox::Ok);
    // The count is compared with this starting value, so boxes counted earlier do not matter.
    const int boxes = Messages::count();

    QWidget window;
    window.setWindowTitle(QStringLiteral("حول"));
    auto *link = new Hlink(&window);
    link->setGeometry(10, 10, 150, 20);
    link->setLinktext(QStringLiteral("info@example.com"));
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QSignalSpy openedSpy(link, &Hlink::opened);
    QTest::mouseClick(link, Qt::LeftButton, {}, QPoint(20, 10));

    // A failed attempt must not be announced as opened.
    QCOMPARE(openedSpy.count(), 0);
    // Told from the event loop, once the click is over.
    QTRY_COMPARE(Messages::count(), boxes + 1);
    QVERIFY(Messages::lastText().contains(QStringLiteral("لا يوجد برنامج بريد")));
    // The address stands between a left-to-right isolate and its closing mark, which keep its
    // characters in order within the right-to-left sentence.
    QVERIFY(Messages::lastText().contains(QStringLiteral("\u2066info@example.com\u2069")));
}

void TestHlink::drawsAnUnderlinedLinkInTheLinkColour_data()
{
    QTest::addColumn<Hlink::BackStyle>("backstyle");
    QTest::newRow("transparent") << Hlink::Transparent;
    QTest::newRow("opaque") << Hlink::Opaque;
}

void TestHlink::drawsAnUnderlinedLinkInTheLinkColour()
{
    QFETCH(Hlink::BackStyle, backstyle);
    // Three different colours, so each pixel tells its source: the link's text, the parent's
    // ground or the link's own background.
    const QColor linkColour(0, 0, 255);
    const QColor ground(0xC0, 0xFF, 0xC0);
    const QColor window(Qt::yellow);

    QWidget parent;
    parent.resize(200, 40);
    QPalette groundPalette = parent.palette();
    groundPalette.setColor(QPalette::Window, ground);
    parent.setPalette(groundPalette);
    parent.setAutoFillBackground(true);
    auto *link = new Hlink(&parent);
    // The link covers the whole parent, so with the opaque style no ground may show anywhere.
    link->setGeometry(0, 0, 200, 40);
    QPalette linkPalette = link->palette();
    linkPalette.setColor(QPalette::Link, linkColour);
    linkPalette.setColor(QPalette::Window, window);
    link->setPalette(linkPalette);
    QFont font = link->font();
    font.setPointSizeF(9.75);
    // Smoothed glyph edges would be blends of two colours and fail the exact comparison below.
    font.setStyleStrategy(QFont::NoAntialias);
    link->setFont(font);
    link->setLinktext(QStringLiteral("info@example.com"));
    link->setBackstyle(backstyle);

    const QImage image = parent.grab().toImage();
    const QColor behind = backstyle == Hlink::Transparent ? ground : window;
    int longestRun = 0;
    for (int y = 0; y < image.height(); ++y) {
        int run = 0;
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            QVERIFY2(pixel == linkColour || pixel == behind, qPrintable(pixel.name()));
            // The run starts again at each pixel of the background and at each row: link, link,
            // behind, link counts 1, 2, 0, 1 and leaves a longest run of 2.
            run = pixel == linkColour ? run + 1 : 0;
            longestRun = std::max(longestRun, run);
        }
    }
    // The underline runs the length of the text.
    QFont underlined = font;
    underlined.setUnderline(true);
    // Gaps between letters break up the runs in the text itself, so a run this long has to be the
    // underline. A tenth is allowed for: an advance of 110 asks for 99 pixels. Multiplying first
    // matters, as 9 / 10 alone is 0 in integers.
    QVERIFY2(longestRun >= QFontMetrics(underlined).horizontalAdvance(link->linktext()) * 9 / 10,
             qPrintable(QString::number(longestRun)));
}

QTEST_MAIN(TestHlink)
#include "tst_hlink.moc"
