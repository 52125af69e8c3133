#include "icons.h"
#include "messages.h"
#include "modaldriver.h"
#include "savefiledialog.h"

#include <QDir>
#include <QListView>
#include <QMap>
#include <QProxyStyle>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>

#include <algorithm>

#include "testfiles.h"

namespace {

// The application's own style, counting the standard icons it is asked for.
class CountingStyle : public QProxyStyle
{
public:
    QIcon standardIcon(StandardPixmap kind, const QStyleOption *option,
                       const QWidget *widget) const override
    {
        ++asked[kind];
        return QProxyStyle::standardIcon(kind, option, widget);
    }

    mutable QMap<StandardPixmap, int> asked;
};

CountingStyle *counting()
{
    return static_cast<CountingStyle *>(QApplication::style());
}

} // namespace

class TestIcons : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // First, while no icon has been asked for.
    void iconsMadeSoonAfterStart();
    void boxesShowTheStylesPictureAskedOnce();
    void saveDialogRowsShareOneIconOfEachKind();
};

void TestIcons::initTestCase()
{
    QApplication::setStyle(new CountingStyle);
}

// Every box of a kind shows the style's own picture of that kind, asked of the style once.
void TestIcons::boxesShowTheStylesPictureAskedOnce()
{
    QList<QImage> shown;
    QList<QImage> styles;
    const auto note = [&](QMessageBox *box) {
        shown.append(box->iconPixmap().toImage());
        const int extent = box->style()->pixelMetric(QStyle::PM_MessageBoxIconSize, nullptr, box);
        styles.append(QProxyStyle()
                          .standardIcon(QStyle::SP_MessageBoxWarning)
                          .pixmap(QSize(extent, extent), box->devicePixelRatio())
                          .toImage());
        box->reject();
    };
    ModalDriver driver({ModalDriver::on<QMessageBox>(note), ModalDriver::on<QMessageBox>(note)});
    for (int i = 0; i < 2; ++i)
        Messages::tell(nullptr, QStringLiteral("كورفيلا"), QStringLiteral("تحذير"),
                       QMessageBox::Warning);

    QVERIFY2(driver.finished() && driver.closedAtDeadline().isEmpty(), qPrintable(driver.report()));
    QCOMPARE(shown.size(), 2);
    QVERIFY(!shown.first().isNull());
    QCOMPARE(shown, styles);
    QCOMPARE(counting()->asked.value(QStyle::SP_MessageBoxWarning), 1);
}

// The rows of the save dialog, painted again and again, share one icon of each kind, which the
// style was asked for once; so does the button to the folder above.
void TestIcons::saveDialogRowsShareOneIconOfEachKind()
{
    QTemporaryDir root;
    QVERIFY(root.isValid());
    for (const char *folder : {"a", "b"})
        QVERIFY(QDir(root.path()).mkdir(QLatin1StringView(folder)));
    for (const char *playlist : {"c.m3u", "d.m3u"})
        QVERIFY(TestFiles::writeFile(root.filePath(QLatin1StringView(playlist)), "a.mp3\n"));

    SaveFileDialog dialog(nullptr, QStringLiteral("حفظ"), root.path(),
                          {{QStringLiteral("قوائم التشغيل (*.m3u)"), QStringLiteral("m3u")}}, 0);
    auto *list = dialog.findChild<QListView *>(QStringLiteral("listView"));
    auto *up = dialog.findChild<QToolButton *>(QStringLiteral("toParentButton"));
    QVERIFY(list && up);
    QTRY_COMPARE_WITH_TIMEOUT(list->model()->rowCount(), 4, 20000);
    for (int paint = 0; paint < 3; ++paint)
        QVERIFY(!dialog.grab().isNull());

    const qint64 folder = Icons::standard(QStyle::SP_DirIcon).cacheKey();
    const qint64 file = Icons::standard(QStyle::SP_FileIcon).cacheKey();
    QVERIFY(folder != file);
    QList<qint64> rows;
    for (int row = 0; row < 4; ++row)
        rows.append(
            list->model()->index(row, 0).data(Qt::DecorationRole).value<QIcon>().cacheKey());
    QCOMPARE(rows, (QList<qint64>{folder, folder, file, file}));
    QCOMPARE(up->icon().cacheKey(), Icons::standard(QStyle::SP_FileDialogToParent).cacheKey());
    for (const auto kind : {QStyle::SP_DirIcon, QStyle::SP_FileIcon, QStyle::SP_FileDialogToParent})
        QCOMPARE(counting()->asked.value(kind), 1);
}

// Soon after the start every icon the boxes and the save dialog show is made, once, so that
// the first of them to open waits for none.
void TestIcons::iconsMadeSoonAfterStart()
{
    Icons::prepareLater();
    const QList<QStyle::StandardPixmap> shown{
        QStyle::SP_MessageBoxInformation,
        QStyle::SP_MessageBoxWarning,
        QStyle::SP_MessageBoxCritical,
        QStyle::SP_MessageBoxQuestion,
        QStyle::SP_DirIcon,
        QStyle::SP_FileIcon,
        QStyle::SP_FileDialogToParent,
        QStyle::SP_FileDialogNewFolder,
        QStyle::SP_DirHomeIcon,
        QStyle::SP_DriveHDIcon,
    };
    const auto allMade = [&] {
        return std::all_of(shown.begin(), shown.end(),
                           [](auto kind) { return counting()->asked.value(kind) > 0; });
    };
    QTRY_VERIFY_WITH_TIMEOUT(allMade(), 5000);
    for (const auto kind : shown)
        QCOMPARE(counting()->asked.value(kind), 1);
}

QTEST_MAIN(TestIcons)
#include "tst_icons.moc"
