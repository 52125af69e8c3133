// The style and colours the windows are drawn with under light and dark colour schemes: the
// style chosen for a scheme, and the captions of the buttons and the text of the extension box
// as drawn, each readable on its ground; the shadowed captions and the options' circles, as
// designed on a light scheme and readable on a dark one. On Wine's Windows platform the scheme is
// the prefix's own (KORVELA_DARK_SCHEME says the test was given a dark one).
#include "appsetup.h"
#include "form1.h"
#include "label3d.h"
#include "vbcolor.h"

#include <QApplication>
#include <QHash>
#include <QImage>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>

namespace {

QPalette scheme(QColor window, QColor windowText, QColor base, QColor text, QColor button,
                QColor buttonText)
{
    QPalette palette(windowText, button, button.lighter(150), button.darker(200),
                     button.darker(150), text, Qt::white, base, window);
    palette.setColor(QPalette::ButtonText, buttonText);
    return palette;
}

bool onWindowsPlatform()
{
    return QGuiApplication::platformName() == QLatin1String("windows");
}

// How often each colour is drawn inside the rectangle.
QHash<QRgb, int> colourCounts(const QImage &image, const QRect &inner)
{
    QHash<QRgb, int> counts;
    for (int y = inner.top(); y <= inner.bottom(); ++y)
        for (int x = inner.left(); x <= inner.right(); ++x)
            ++counts[image.pixel(x, y)];
    return counts;
}

QRgb mostCommon(const QHash<QRgb, int> &counts)
{
    QRgb ground = 0;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it) {
        if (it.value() > counts.value(ground))
            ground = it.key();
    }
    return ground;
}

// The contrast of the drawing's most contrasting colour (the text's ink) with its most common
// one (the ground), away from the edges where frames and bevels are drawn.
double inkContrast(QWidget *control, int margin)
{
    const QImage image = control->grab().toImage();
    const QHash<QRgb, int> counts =
        colourCounts(image, image.rect().adjusted(margin, margin, -margin, -margin));
    const QRgb ground = mostCommon(counts);
    double best = 1;
    for (auto it = counts.cbegin(); it != counts.cend(); ++it)
        best = std::max(best, VbColor::contrastRatio(QColor(ground), QColor(it.key())));
    return best;
}

} // namespace

class TestDarkScheme : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void styleFollowsTheScheme_data();
    void styleFollowsTheScheme();
    void windowsSchemeChoosesTheStyle();
    void captionsAndBoxReadOnTheirGround_data();
    void captionsAndBoxReadOnTheirGround();
    void labelsAndOptionCirclesUnderTheScheme_data();
    void labelsAndOptionCirclesUnderTheScheme();
};

void TestDarkScheme::initTestCase()
{
    AppSetup::apply(*qApp);
}

void TestDarkScheme::styleFollowsTheScheme_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<QString>("style");
    const QColor black(0, 0, 0), white(255, 255, 255);
    QTest::newRow("Windows standard")
        << scheme(QColor(240, 240, 240), black, white, black, QColor(240, 240, 240), black)
        << QString();
    QTest::newRow("Windows classic")
        << scheme(QColor(212, 208, 200), black, white, black, QColor(212, 208, 200), black)
        << QString();
    QTest::newRow("high contrast white")
        << scheme(white, black, white, black, white, black) << QString();
    QTest::newRow("dark") << scheme(QColor(45, 45, 45), white, QColor(32, 32, 32), white,
                                    QColor(45, 45, 45), white)
                          << QStringLiteral("Fusion");
    QTest::newRow("high contrast black")
        << scheme(black, white, black, white, black, white) << QStringLiteral("Fusion");
    QTest::newRow("dark boxes only") << scheme(QColor(240, 240, 240), black, QColor(32, 32, 32),
                                               white, QColor(240, 240, 240), black)
                                     << QStringLiteral("Fusion");
    QTest::newRow("dark buttons only")
        << scheme(QColor(240, 240, 240), black, white, black, QColor(45, 45, 45), white)
        << QStringLiteral("Fusion");
    QTest::newRow("dark windows only")
        << scheme(QColor(45, 45, 45), white, white, black, QColor(240, 240, 240), black)
        << QStringLiteral("Fusion");
}

void TestDarkScheme::styleFollowsTheScheme()
{
    QFETCH(QPalette, palette);
    QFETCH(QString, style);
    QCOMPARE(AppSetup::styleFor(palette), style);
}

// The scheme Windows gives, and the style chosen for it at start: Fusion for a dark one, the
// Vista style as before for a light one.
void TestDarkScheme::windowsSchemeChoosesTheStyle()
{
    if (!onWindowsPlatform())
        QSKIP("Windows' own colour scheme and style");
    const bool dark = qEnvironmentVariableIsSet("KORVELA_DARK_SCHEME");
    QCOMPARE(AppSetup::styleFor(QApplication::palette()),
             dark ? QStringLiteral("Fusion") : QString());
    QCOMPARE(QApplication::style()->name(),
             dark ? QStringLiteral("fusion") : QStringLiteral("windowsvista"));
}

void TestDarkScheme::captionsAndBoxReadOnTheirGround_data()
{
    QTest::addColumn<QPalette>("palette");
    if (onWindowsPlatform()) {
        QTest::newRow("system") << QApplication::palette();
        return;
    }
    const QColor black(0, 0, 0), white(255, 255, 255);
    QTest::newRow("light") << QApplication::palette();
    QTest::newRow("dark") << scheme(QColor(45, 45, 45), white, QColor(32, 32, 32), white,
                                    QColor(45, 45, 45), white);
}

void TestDarkScheme::captionsAndBoxReadOnTheirGround()
{
    QFETCH(QPalette, palette);
    QApplication::setPalette(palette);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    auto *box = form.findChild<QLineEdit *>(QStringLiteral("Text1"));
    QVERIFY(box);
    box->setText(QStringLiteral("mp3"));
    const QList<QPushButton *> buttons = form.findChildren<QPushButton *>();
    QVERIFY(!buttons.isEmpty());
    for (QPushButton *button : buttons) {
        if (!button->isVisible() || button->text().trimmed().isEmpty())
            continue;
        const double contrast = inkContrast(button, 4);
        QVERIFY2(contrast >= VbColor::leastTextContrast,
                 qPrintable(QStringLiteral("%1: %2").arg(button->text()).arg(contrast)));
    }
    const double contrast = inkContrast(box, 3);
    QVERIFY2(contrast >= VbColor::leastTextContrast, qPrintable(QString::number(contrast)));
}

void TestDarkScheme::labelsAndOptionCirclesUnderTheScheme_data()
{
    QTest::addColumn<QPalette>("palette");
    QTest::addColumn<bool>("dark");
    if (onWindowsPlatform()) {
        QTest::newRow("system") << QApplication::palette()
                                << qEnvironmentVariableIsSet("KORVELA_DARK_SCHEME");
        return;
    }
    const QColor white(255, 255, 255);
    // The style's own, whatever scheme an earlier test set.
    QTest::newRow("light") << QApplication::style()->standardPalette() << false;
    // Windows' dark scheme as the registry sets it.
    QTest::newRow("dark") << scheme(QColor(45, 45, 45), white, QColor(32, 32, 32), white,
                                    QColor(45, 45, 45), white)
                          << true;
}

// The shadowed captions' faces keep the design's reds on a light scheme and read on a dark
// one; under a dark scheme the unchecked option's circle reads on its
// ground, and the checked one's mark on its circle.
void TestDarkScheme::labelsAndOptionCirclesUnderTheScheme()
{
    QFETCH(QPalette, palette);
    QFETCH(bool, dark);
    QApplication::setPalette(palette);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    const QHash<QString, QColor> designed{{"Label3D1", VbColor::fixed(0x000000FF)},
                                          {"Label3D2", VbColor::fixed(0x000000C0)},
                                          {"Label3D3", VbColor::fixed(0x000000C0)},
                                          {"Label3D4", VbColor::fixed(0x000000C0)}};
    const QList<Label3D *> labels = form.findChildren<Label3D *>();
    QCOMPARE(labels.size(), designed.size());
    for (Label3D *label : labels) {
        const QImage image = label->grab().toImage();
        const QHash<QRgb, int> counts = colourCounts(image, image.rect());
        const QColor ground(mostCommon(counts));
        const QColor face = label->facecolor();
        const double contrast = VbColor::contrastRatio(face, ground);
        QVERIFY2(dark ? contrast >= VbColor::leastTextContrast
                      : face == designed[label->objectName()],
                 qPrintable(QStringLiteral("%1: %2 on %3, %4:1")
                                .arg(label->objectName(), face.name(), ground.name())
                                .arg(contrast)));
    }
    if (!dark)
        return;
    const auto circle = [](QRadioButton *option, double across) {
        QStyleOptionButton styled;
        styled.initFrom(option);
        const QRect indicator =
            option->style()->subElementRect(QStyle::SE_RadioButtonIndicator, &styled, option);
        const QImage image = option->grab().toImage();
        const QPoint at = indicator.center() + QPoint(int(indicator.width() * across / 2), 0);
        return std::pair{QColor(image.pixel(at)),
                         QColor(mostCommon(colourCounts(image, image.rect())))};
    };
    auto *checked = form.findChild<QRadioButton *>(QStringLiteral("optA"));
    auto *unchecked = form.findChild<QRadioButton *>(QStringLiteral("optB"));
    QVERIFY(checked && unchecked && checked->isChecked() && !unchecked->isChecked());
    const auto [fill, ground] = circle(unchecked, 0);
    QVERIFY2(VbColor::contrastRatio(fill, ground) >= VbColor::leastTextContrast,
             qPrintable(QStringLiteral("%1 on %2").arg(fill.name(), ground.name())));
    const QColor mark = circle(checked, 0).first;
    const QColor checkedFill = circle(checked, 0.6).first;
    // The guidelines' least contrast for a mark that is not text.
    QVERIFY2(VbColor::contrastRatio(mark, checkedFill) >= 3,
             qPrintable(QStringLiteral("%1 on %2").arg(mark.name(), checkedFill.name())));
}

QTEST_MAIN(TestDarkScheme)
#include "tst_darkscheme.moc"
