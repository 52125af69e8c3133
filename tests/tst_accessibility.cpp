#include "appsetup.h"
#include "form1.h"
#include "form3.h"
#include "programstart.h"
#include "testwindows.h"

#include <QAccessible>
#include <QApplication>
#include <QLineEdit>
#include <QSignalSpy>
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
    void textBoxOffersItsTextAsOneRun_data();
    void textBoxOffersItsTextAsOneRun();
    void textBoxKeepsItsSelectionWhenLeft();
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

// The help text is one static text, read whole (its short heading line too) by its name, whose
// lines a screen reader finds one below the other, each where the window draws it; nothing
// else holds the text.
void TestAccessibility::helpWindowOffersItsTextToScreenReaders()
{
    Form3 help(nullptr);
    help.show();
    QVERIFY(QTest::qWaitForWindowExposed(&help));
    QApplication::setActiveWindow(&help);
    QTRY_VERIFY(!help.printedLines().isEmpty());
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(&help);
    QVERIFY(accessible);
    QList<QAccessibleInterface *> texts;
    for (int i = 0; i < accessible->childCount(); ++i) {
        if (accessible->child(i)->role() == QAccessible::StaticText)
            texts.append(accessible->child(i));
    }
    QCOMPARE(texts.size(), 1);
    const QStringList printed = Form3::helpText().split(QStringLiteral("\n\r"));
    QCOMPARE(texts.first()->text(QAccessible::Name), printed.join(u'\n'));
    QAccessibleTextInterface *text = texts.first()->textInterface();
    QVERIFY(text);
    QStringList lines;
    int previousTop = -1;
    for (int offset = 0; offset < text->characterCount();) {
        int start = -1;
        int end = -1;
        const QString line = text->textAtOffset(offset, QAccessible::LineBoundary, &start, &end);
        QVERIFY(end > offset);
        lines.append(QString(line).remove(u'\n'));
        // Where its last letter is drawn (the first may be a blank at the line's end).
        const QRect place = text->characterRect(int(start + lines.last().size() - 1));
        QVERIFY2(place.top() > previousTop, qPrintable(lines.last()));
        QVERIFY(accessible->rect().contains(place.center()));
        previousTop = place.top();
        offset = end;
    }
    QCOMPARE(lines, printed);
    QVERIFY(accessible->text(QAccessible::Description).isEmpty());
}

void TestAccessibility::textBoxOffersItsTextAsOneRun_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("all files") << ".";
    QTest::newRow("an extension") << "mp3";
    QTest::newRow("patterns") << "mp3;*.flac";
    QTest::newRow("arabic") << "ملف";
}

// Every offset of the extension box's text, its end included, lies in one run of attributes
// that covers the whole text: a screen reader builds the line it reads from these runs.
void TestAccessibility::textBoxOffersItsTextAsOneRun()
{
    QFETCH(QString, text);
    Form1 form;
    auto *box = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    QVERIFY(box);
    box->setText(text);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    QVERIFY(accessible && accessible->textInterface());
    QCOMPARE(accessible->role(), QAccessible::EditableText);
    QAccessibleTextInterface *shown = accessible->textInterface();
    QCOMPARE(shown->text(0, shown->characterCount()), text);
    for (int offset = 0; offset <= text.size(); ++offset) {
        int start = -1;
        int end = -1;
        shown->attributes(offset, &start, &end);
        QCOMPARE(std::pair(start, end), std::pair(0, int(text.size())));
    }
}

// Tab into the extension box selects its text, as before; leaving it keeps the selection
// (nothing is unselected for a screen reader to tell) and shows it no longer; coming back
// shows it again.
void TestAccessibility::textBoxKeepsItsSelectionWhenLeft()
{
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QApplication::setActiveWindow(&form);
    QVERIFY(QTest::qWaitForWindowActive(&form));
    auto *box = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    QVERIFY(box);
    const auto selectionShown = [box] {
        return box->palette().color(QPalette::Highlight) != box->palette().color(QPalette::Base);
    };
    box->setFocus(Qt::TabFocusReason);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("."));
    QVERIFY(selectionShown());
    QSignalSpy selection(box, &QLineEdit::selectionChanged);
    QTest::keyClick(box, Qt::Key_Tab);
    QVERIFY(!box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("."));
    QCOMPARE(selection.count(), 0);
    QVERIFY(!selectionShown());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Backtab);
    QVERIFY(box->hasFocus());
    QCOMPARE(box->selectedText(), QStringLiteral("."));
    QVERIFY(selectionShown());
}

QTEST_MAIN(TestAccessibility)
#include "tst_accessibility.moc"
