// Run at several scale factors (QT_SCALE_FACTOR, set for each run by the test list): the windows
// keep their designed sizes in logical pixels, every caption fits its control and pictures are
// scaled without blurring.
#include "appsetup.h"
#include "form2.h"
#include "hlink.h"
#include "label3d.h"
#include "picture.h"
#include "programstart.h"
#include "testwindows.h"
#include "twips.h"

#include <QApplication>
#include <QPushButton>
#include <QRadioButton>
#include <QSet>
#include <QStyle>
#include <QTest>

#include <memory>

namespace {

qreal scaleFactor()
{
    const QByteArray factor = qgetenv("QT_SCALE_FACTOR");
    return factor.isEmpty() ? 1.0 : factor.toDouble();
}

// The room a control's text needs beside the text itself: a button's margins, an option's
// indicator and the gap after it, a shadowed label's shadow.
int frameAround(QWidget *control)
{
    QStyle *style = control->style();
    if (qobject_cast<QPushButton *>(control))
        return 2 * style->pixelMetric(QStyle::PM_ButtonMargin, nullptr, control);
    if (qobject_cast<QRadioButton *>(control)) {
        return style->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth, nullptr, control) +
               style->pixelMetric(QStyle::PM_RadioButtonLabelSpacing, nullptr, control);
    }
    if (auto *label = qobject_cast<Label3D *>(control))
        return label->shadowOffset();
    return 0;
}

QString textOf(QWidget *control)
{
    if (auto *button = qobject_cast<QAbstractButton *>(control))
        return button->text();
    if (auto *label = qobject_cast<Label3D *>(control))
        return label->caption();
    if (auto *link = qobject_cast<Hlink *>(control))
        return link->linktext();
    return QString();
}

} // namespace

class TestHighDpi : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void windowsKeepTheirDesignedSize_data();
    void windowsKeepTheirDesignedSize();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void bannerIsScaledWithoutBlurring();
    void iconIsDrawnForTheSizeAsked();
};

void TestHighDpi::initTestCase()
{
    AppSetup::apply(*qApp);
    qInfo("scale factor %g", scaleFactor());
}

void TestHighDpi::windowsKeepTheirDesignedSize_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QSize>("size");
    QTest::newRow("main window") << "Form1" << Twips::size(11535, 7170);
    QTest::newRow("about window") << "Form2" << Twips::size(5895, 3915);
    QTest::newRow("help window") << "Form3" << Twips::size(5385, 5460);
}

void TestHighDpi::windowsKeepTheirDesignedSize()
{
    QFETCH(QString, window);
    QFETCH(QSize, size);
    const std::unique_ptr<QWidget> form = TestWindows::shown(window);
    QVERIFY(form);
    QCOMPARE(form->size(), size);
    QCOMPARE(form->devicePixelRatioF(), scaleFactor());
}

void TestHighDpi::captionsFitTheirControls_data()
{
    windowsKeepTheirDesignedSize_data();
}

void TestHighDpi::captionsFitTheirControls()
{
    QFETCH(QString, window);
    const std::unique_ptr<QWidget> form = TestWindows::shown(window);
    QVERIFY(form);

    int checked = 0;
    for (QWidget *control : form->findChildren<QWidget *>()) {
        const QString text = textOf(control);
        if (text.trimmed().isEmpty() || !control->isVisibleTo(form.get()))
            continue;
        // The rectangle the control shows, cut by its window where it overhangs the edge.
        const QRect shown = QRect(control->mapTo(form.get(), QPoint(0, 0)), control->size())
                                .intersected(form->rect());
        const QFont font = control->font();
        const QRect needed(QPoint(0, 0),
                           QSize(QFontMetrics(font).boundingRect(text).width(),
                                 QFontMetrics(font).tightBoundingRect(text).height()));
        const QString what = QStringLiteral("%1 \"%2\": needs %3 x %4, has %5 x %6")
                                 .arg(control->objectName(), text)
                                 .arg(needed.width() + frameAround(control))
                                 .arg(needed.height())
                                 .arg(shown.width())
                                 .arg(shown.height());
        QVERIFY2(needed.width() + frameAround(control) <= shown.width(), qPrintable(what));
        QVERIFY2(needed.height() <= shown.height(), qPrintable(what));
        ++checked;
    }
    QVERIFY(checked > 0);
}

void TestHighDpi::bannerIsScaledWithoutBlurring()
{
    Form2 about;
    about.show();
    QVERIFY(QTest::qWaitForWindowExposed(&about));
    auto *image1 = about.findChild<Picture *>(QStringLiteral("Image1"));
    QVERIFY(image1);

    const QImage source =
        QImage(QStringLiteral(":/korvela/banner.bmp")).convertToFormat(QImage::Format_RGB32);
    QSet<QRgb> colours;
    for (int y = 0; y < source.height(); ++y)
        for (int x = 0; x < source.width(); ++x)
            colours.insert(source.pixel(x, y));

    const QImage shown = image1->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown.size(), (QSizeF(source.size()) * scaleFactor()).toSize());
    const int factor = int(scaleFactor());
    const bool whole = factor == scaleFactor();
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb pixel = shown.pixel(x, y);
            // No colour that the picture does not hold: no blending of neighbours.
            QVERIFY2(colours.contains(pixel),
                     qPrintable(
                         QStringLiteral("(%1, %2) is %3").arg(x).arg(y).arg(QColor(pixel).name())));
            // At a whole factor each picture pixel becomes a square of one colour.
            if (whole)
                QCOMPARE(pixel, shown.pixel(x - x % factor, y - y % factor));
        }
    }
}

void TestHighDpi::iconIsDrawnForTheSizeAsked()
{
    // The first window starts with the small drawings; all of them are there once it has
    // painted.
    QWidget window;
    window.show();
    QVERIFY(QTest::qWaitForWindowExposed(&window));
    QTRY_VERIFY(QApplication::windowIcon().availableSizes().contains(QSize(256, 256)));
    const QIcon icon = QApplication::windowIcon();
    // The window's own picture at 32 pixels, a drawing of its own at every other size, so a
    // scaled title bar gets a sharp icon rather than an enlarged one.
    const QImage own = QImage(QStringLiteral(":/korvela/korvela.png"));
    QCOMPARE(icon.pixmap(QSize(32, 32), 1.0)
                 .toImage()
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied),
             own.convertToFormat(QImage::Format_ARGB32_Premultiplied));
    for (const int size : {16, 22, 24, 32, 48, 64, 128, 256})
        QVERIFY2(icon.availableSizes().contains(QSize(size, size)),
                 qPrintable(QString::number(size)));
    QImage scaled = icon.pixmap(QSize(32, 32), 2.0).toImage();
    scaled.setDevicePixelRatio(1);
    QCOMPARE(scaled.convertToFormat(QImage::Format_ARGB32_Premultiplied),
             QImage(QStringLiteral(":/korvela/icons/korvela-64.png"))
                 .convertToFormat(QImage::Format_ARGB32_Premultiplied));
}

QTEST_MAIN(TestHighDpi)
#include "tst_highdpi.moc"
