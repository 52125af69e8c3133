#include "mainwindowtest.h"
#include "savedialog.h"
#include "savefiledialog.h"
#include "testlistings.h"

#include <QApplication>
#include <QProcess>
#include <QTimer>

using TestListings::listed;

// GTK's own save dialog, as Qt's GTK platform theme shows it, driven by keys on an X server
// (run under xvfb-run with QT_QPA_PLATFORMTHEME=gtk3): a full path typed into its location
// entry and Enter save the playlist there, in the type chosen in the dialog's type box.
class TestPlatformDialog : public MainWindowTest
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void fullPathTyped_data();
    void fullPathTyped();
    void typeChosenIsReadBack_data();
    void typeChosenIsReadBack();

private:
    // Types into the next save dialog of that title, once it is shown: the keys `before` (xdotool
    // key names, blank-separated), Ctrl+L, the text, Enter. Pressing Escape after 30 s, the
    // dialog is never left open.
    void typeIntoDialog(const QString &text, const QString &before = {});
    QList<QProcess *> m_keys;
};

void TestPlatformDialog::init()
{
    QVERIFY(openMainWindow({"a.mp3"}));
    file1()->setPath(QDir::toNativeSeparators(m_dir->path()));
    QVERIFY(listed(*file1()));
}

void TestPlatformDialog::cleanup()
{
    for (QProcess *keys : std::as_const(m_keys)) {
        keys->kill();
        keys->waitForFinished();
        delete keys;
    }
    m_keys.clear();
    closeMainWindow();
}

void TestPlatformDialog::typeIntoDialog(const QString &text, const QString &before)
{
    auto *keys = new QProcess;
    m_keys.append(keys);
    // The dialog's window is found by its title; keys go to the focus, GTK's name box.
    const QString script = QStringLiteral(
        "xdotool search --sync --name \"$1\" >/dev/null && sleep 1 && "
        "{ [ -z \"$3\" ] || { xdotool key --delay 200 $3 && sleep 0.3; }; } && xdotool key ctrl+l "
        "&& sleep 0.3 && xdotool type --delay 20 \"$2\" && sleep 0.3 && "
        "xdotool key Return && sleep 30 && xdotool key Escape");
    keys->start(QStringLiteral("sh"), {QStringLiteral("-c"), script, QStringLiteral("sh"),
                                       QStringLiteral("حفظ قائمة التشغيل"), text, before});
}

void TestPlatformDialog::fullPathTyped_data()
{
    QTest::addColumn<QString>("typed"); // relative to the test's folder
    QTest::addColumn<QString>("written");
    QTest::newRow("a name") << "list"
                            << "list.m3u";
    QTest::newRow("a name with another extension") << "Party.mp3"
                                                   << "Party.mp3.m3u";
    QTest::newRow("a name with the UTF-8 suffix") << "list.m3u8"
                                                  << "list.m3u8";
}

// Execute opens GTK's dialog, not Korvela's own, and the name typed there is read by the rule
// every dialog's answer goes through.
void TestPlatformDialog::fullPathTyped()
{
    QFETCH(QString, typed);
    QFETCH(QString, written);
    QCOMPARE(SaveDialog::kind(), SaveDialog::Kind::Platform);

    m_form->builder().addChosenFile(QDir::toNativeSeparators(m_dir->path()),
                                    QStringLiteral("a.mp3"));
    bool ownDialogShown = false;
    QTimer watch;
    connect(&watch, &QTimer::timeout, this, [&] {
        ownDialogShown =
            ownDialogShown || qobject_cast<SaveFileDialog *>(QApplication::activeModalWidget());
    });
    watch.start(50);
    typeIntoDialog(m_dir->filePath(typed));
    QVERIFY(execute());

    QVERIFY(!ownDialogShown);
    QCOMPARE(QDir(m_dir->path()).entryList({"*.m3u", "*.m3u8"}, QDir::Files), QStringList{written});
    QCOMPARE(TestFiles::readAll(m_dir->filePath(written)),
             QDir::toNativeSeparators(m_dir->filePath("a.mp3")).toUtf8());
}

void TestPlatformDialog::typeChosenIsReadBack_data()
{
    QTest::addColumn<int>("opensWith");
    QTest::addColumn<QString>("keys"); // pressed in the dialog before the name is typed
    QTest::newRow("opened on the UTF-8 type") << 1 << QString();
    // From the name box, Shift+Tab goes to Cancel, then to the type box, where Down chooses
    // the next type (Tab in the name box completes the name instead).
    QTest::newRow("the UTF-8 type chosen in the type box") << 0 << "shift+Tab shift+Tab Down";
}

// GTK's dialog gives back the type it opened with, or the one chosen in it, and a name typed
// without a suffix gets that type's suffix.
void TestPlatformDialog::typeChosenIsReadBack()
{
    QFETCH(int, opensWith);
    QFETCH(QString, keys);
    auto *coco = m_form->findChild<SaveDialog *>(QStringLiteral("Coco"));
    QVERIFY(coco);
    coco->setInitialDir(m_dir->path());
    coco->setTypeIndex(opensWith);
    bool ready = false;
    coco->prepare([&] { ready = true; });
    QTRY_VERIFY(ready);
    typeIntoDialog(m_dir->filePath(QStringLiteral("list")), keys);
    QVERIFY(coco->ShowSave());
    QCOMPARE(coco->typeIndex(), 1);
    QCOMPARE(coco->FileName(), QDir::toNativeSeparators(m_dir->filePath("list.m3u8")));
}

QTEST_MAIN(TestPlatformDialog)
#include "tst_platformdialog.moc"
