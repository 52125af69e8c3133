// The standard dialogs as the user meets them: Qt's own, in Arabic, right to left.
#include "appsetup.h"
#include "messages.h"
#include "savedialog.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <functional>

namespace {

// Runs `act` on the modal dialog of type T as soon as it is shown.
template <typename T> void whenShown(std::function<void(T *)> act)
{
    auto *poll = new QTimer(qApp);
    QObject::connect(poll, &QTimer::timeout, poll, [poll, act] {
        if (auto *dialog = qobject_cast<T *>(QApplication::activeModalWidget())) {
            poll->deleteLater();
            poll->stop();
            act(dialog);
        }
    });
    poll->start(10);
}

// What Qt's Arabic translation makes of a standard button's text.
QString translated(const char *text)
{
    return QCoreApplication::translate("QPlatformTheme", text);
}

} // namespace

class TestDialogs : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void questionSpeaksArabicFromRightToLeft();
    void messageBoxShowsNamesWhole_data();
    void messageBoxShowsNamesWhole();
    void saveDialogSpeaksArabicAndTakesArabicFolderNames();
    void saveDialogOpensOnAFolderThatExists_data();
    void saveDialogOpensOnAFolderThatExists();
};

void TestDialogs::initTestCase()
{
    AppSetup::apply(*qApp);
    Messages::clearAnswers();
}

void TestDialogs::questionSpeaksArabicFromRightToLeft()
{
    QVERIFY2(translated("&Yes") != QLatin1String("&Yes"), "Qt's Arabic translation is not loaded");

    QString yes, no;
    bool rightToLeft = false;
    QAbstractButton *defaultButton = nullptr;
    QAbstractButton *noButton = nullptr;
    whenShown<QMessageBox>([&](QMessageBox *box) {
        rightToLeft = box->layoutDirection() == Qt::RightToLeft;
        yes = box->button(QMessageBox::Yes)->text();
        noButton = box->button(QMessageBox::No);
        no = noButton->text();
        defaultButton = box->defaultButton();
        QTest::mouseClick(noButton, Qt::LeftButton);
    });
    const QMessageBox::StandardButton answer = Messages::ask(
        nullptr, QStringLiteral("Korvela"), QStringLiteral("هل تريد؟"),
        QMessageBox::Yes | QMessageBox::No, QMessageBox::No, QMessageBox::Information);

    QCOMPARE(answer, QMessageBox::No);
    QVERIFY(rightToLeft);
    QCOMPARE(yes, translated("&Yes"));
    QCOMPARE(no, translated("&No"));
    QCOMPARE(defaultButton, noButton);
}

void TestDialogs::messageBoxShowsNamesWhole_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shownName");
    const QString longPath = "/home/listener/Music/" + QString(300, u'x') + ".m3u";
    const QString longArabic = QString(200, QChar(0x0645)) + ".mp3";
    QTest::newRow("long name without a break") << longPath << longPath;
    QTest::newRow("long arabic name") << longArabic << longArabic;
    const QString marked = QStringLiteral("مَ").repeated(100) + QStringLiteral("😀").repeated(20);
    QTest::newRow("long name with vowel marks and emoji") << marked << marked;
    QTest::newRow("name with a line break") << "bad\nname.mp3"
                                            << "bad↵name.mp3";
    QTest::newRow("name with a carriage return and line feed") << "bad\r\nname.mp3"
                                                               << "bad↵name.mp3";
    QTest::newRow("short name") << "a.mp3"
                                << "a.mp3";
}

void TestDialogs::messageBoxShowsNamesWhole()
{
    QFETCH(QString, name);
    QFETCH(QString, shownName);
    // The message's own line break stays; the name's do not break the message.
    const QString message = QStringLiteral("لم يُضف الملف «\u2066%1\u2069»:\nاسمه لا يصلح.");
    const auto box = Messages::create(nullptr, QStringLiteral("Korvela"), message.arg(name),
                                      QMessageBox::Ok, QMessageBox::Ok, QMessageBox::Warning);
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.get()));
    const auto *label = box->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);

    // Nothing is cut off: the widest piece that cannot wrap fits in the label, and the box fits
    // on the screen.
    QVERIFY2(
        label->minimumSizeHint().width() <= label->width(),
        qPrintable(QString("%1 > %2").arg(label->minimumSizeHint().width()).arg(label->width())));
    QVERIFY(box->screen()->availableGeometry().contains(box->frameGeometry()));
    // It may wrap between any two characters, never inside one (a letter and its vowel mark, an
    // emoji's two halves).
    QString shown = label->text();
    for (qsizetype i = 1; i < shown.size(); ++i) {
        if (shown[i - 1] == QChar(0x200B))
            QVERIFY(!shown[i].isMark() && !shown[i].isLowSurrogate());
    }
    // The name's line breaks show as marks; the text is otherwise the same.
    shown.remove(QChar(0x200B));
    QCOMPARE(shown, message.arg(shownName));
}

void TestDialogs::saveDialogSpeaksArabicAndTakesArabicFolderNames()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    const QString folder = QStringLiteral("أغاني قديمة");
    QVERIFY(QDir(root.path()).mkdir(folder));

    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setExtension(QStringLiteral("m3u"));
    dialog.setInitialDir(root.path());

    bool rightToLeft = false;
    QString saveText;
    whenShown<QFileDialog>([&](QFileDialog *fileDialog) {
        rightToLeft = fileDialog->layoutDirection() == Qt::RightToLeft;
        if (auto *buttons = fileDialog->findChild<QDialogButtonBox *>())
            if (QPushButton *save = buttons->button(QDialogButtonBox::Save))
                saveText = save->text();
        // The user types the name into a subfolder with an Arabic name and presses Enter.
        auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
        QVERIFY(name);
        for (const QChar c : folder + QStringLiteral("/قائمتي")) {
            // Typed as a keyboard types Arabic: a key event that carries the character.
            QTest::sendKeyEvent(QTest::Click, name, Qt::Key_unknown, QString(c), Qt::NoModifier);
        }
        QTest::keyClick(name, Qt::Key_Return);
    });
    QVERIFY(dialog.ShowSave());

    QVERIFY(rightToLeft);
    QVERIFY2(!saveText.isEmpty() && saveText != QLatin1String("&Save"), qPrintable(saveText));
    // The dialog adds the playlist suffix to a name typed without one.
    QCOMPARE(dialog.FileName(),
             QDir::toNativeSeparators(root.path() + u'/' + folder + QStringLiteral("/قائمتي.m3u")));
}

void TestDialogs::saveDialogOpensOnAFolderThatExists_data()
{
    // Folders under a fresh folder: the dialog is given `initial` after `removed` is deleted.
    QTest::addColumn<QString>("initial");
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QString>("opened");
    QTest::newRow("folder that exists") << "music"
                                        << ""
                                        << "music";
    QTest::newRow("folder removed") << "vanish"
                                    << "vanish"
                                    << "";
    QTest::newRow("folder removed with its parent") << "music/gone/vanish"
                                                    << "music/gone"
                                                    << "music";
}

void TestDialogs::saveDialogOpensOnAFolderThatExists()
{
    QFETCH(QString, initial);
    QFETCH(QString, removed);
    QFETCH(QString, opened);
    QTemporaryDir root;
    QVERIFY(root.isValid());
    QVERIFY(QDir(root.path()).mkpath(initial));
    if (!removed.isEmpty())
        QVERIFY(QDir(root.filePath(removed)).removeRecursively());

    QWidget owner;
    SaveDialog dialog(&owner);
    dialog.setExtension(QStringLiteral("m3u"));
    dialog.setInitialDir(QDir::toNativeSeparators(root.filePath(initial)));
    QString shownFolder;
    QString shownName = QStringLiteral("<not shown>");
    whenShown<QFileDialog>([&](QFileDialog *fileDialog) {
        shownFolder = fileDialog->directory().absolutePath();
        if (auto *name = fileDialog->findChild<QLineEdit *>(QStringLiteral("fileNameEdit")))
            shownName = name->text();
        fileDialog->reject();
    });
    QVERIFY(!dialog.ShowSave());
    QCOMPARE(shownFolder, QDir::cleanPath(root.filePath(opened)));
    QCOMPARE(shownName, QString());
}

QTEST_MAIN(TestDialogs)
#include "tst_dialogs.moc"
