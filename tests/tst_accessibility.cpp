#include "appsetup.h"
#include "form3.h"
#include "testwindows.h"

#include <QAccessible>
#include <QApplication>
#include <QTest>

#include <memory>

namespace {

// The controls a user meets in a window: its own named widgets that are shown, not the parts
// Qt builds inside them (viewports, scroll bars).
QList<QWidget *> shownControls(QWidget *window)
{
    QList<QWidget *> controls;
    for (QWidget *child : window->findChildren<QWidget *>()) {
        if (!child->objectName().isEmpty() && !child->objectName().startsWith(u"qt_") &&
            child->isVisibleTo(window))
            controls.append(child);
    }
    return controls;
}

// Presses Tab from the widget that has the focus and notes where the focus goes, until it is
// back where it started.
QStringList tabStops()
{
    QStringList stops;
    QWidget *start = QApplication::focusWidget();
    if (!start)
        return stops;
    QWidget *current = start;
    do {
        stops.append(current->objectName());
        QTest::keyClick(current, Qt::Key_Tab);
        current = QApplication::focusWidget();
    } while (current && current != start && stops.size() < 50);
    return stops;
}

} // namespace

class TestAccessibility : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void everyControlHasARoleAndAName_data();
    void everyControlHasARoleAndAName();
    void helpWindowOffersItsTextToScreenReaders();
};

void TestAccessibility::initTestCase()
{
    AppSetup::apply(*qApp);
}

void TestAccessibility::everyControlHasARoleAndAName_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QStringList>("tabStops"); // from the control that has the focus at opening

    // The main window's order is walked in its own tests, the options included.
    QTest::newRow("main window") << "Form1" << QStringList();
    QTest::newRow("about window") << "Form2" << QStringList{"Command1", "Command2", "Hlink1"};
    QTest::newRow("help window") << "Form3" << QStringList{"Command1"};
}

void TestAccessibility::everyControlHasARoleAndAName()
{
    QFETCH(QString, window);
    QFETCH(QStringList, tabStops);

    const std::unique_ptr<QWidget> form = TestWindows::shown(window);
    QVERIFY(form);
    QApplication::setActiveWindow(form.get());

    QAccessibleInterface *windowInterface = QAccessible::queryAccessibleInterface(form.get());
    QVERIFY(windowInterface);
    QCOMPARE(windowInterface->text(QAccessible::Name), form->windowTitle());

    const QList<QWidget *> controls = shownControls(form.get());
    QVERIFY(!controls.isEmpty());
    for (QWidget *control : controls) {
        QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(control);
        QVERIFY(accessible);
        const QString what = QStringLiteral("%1: role %2, name \"%3\"")
                                 .arg(control->objectName())
                                 .arg(int(accessible->role()), 0, 16)
                                 .arg(accessible->text(QAccessible::Name));
        // A plain widget's role says nothing to a screen reader.
        QVERIFY2(accessible->role() != QAccessible::Client &&
                     accessible->role() != QAccessible::NoRole,
                 qPrintable(what));
        // Only a container that shows no caption of its own goes without a name.
        if (accessible->role() != QAccessible::Pane)
            QVERIFY2(!accessible->text(QAccessible::Name).trimmed().isEmpty(), qPrintable(what));
    }

    if (!tabStops.isEmpty())
        QCOMPARE(::tabStops(), tabStops);
}

// The help text is read line by line as it is shown: one text a line, top to bottom, each where
// the window draws it, and nothing else holds it.
void TestAccessibility::helpWindowOffersItsTextToScreenReaders()
{
    Form3 help(nullptr);
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QApplication::setActiveWindow(&help);
    QTRY_VERIFY(!help.printedLines().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&help);
    QVERIFY(accessible);
    QStringList lines;
    int previousTop = -1;
    for (int i = 0; i < accessible->childCount(); ++i) {
        QAccessibleInterface *child = accessible->child(i);
        if (child->role() != QAccessible::StaticText)
            continue;
        lines.append(child->text(QAccessible::Name));
        const QRect place = child->rect();
        QVERIFY(place.top() > previousTop);
        previousTop = place.top();
        QVERIFY(accessible->rect().contains(place.center()));
    }
    QCOMPARE(lines, Form3::helpText().split(QStringLiteral("\n\r")));
    QVERIFY(accessible->text(QAccessible::Description).isEmpty());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
