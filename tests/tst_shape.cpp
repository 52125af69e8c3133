/*
 * Checks by pixels and by clicks how a Shape behaves when it lies over other widgets. The drawing
 * tests build a Scene, a small window with coloured stripes under the shape, grab it as an image
 * and compare it with colours worked out from the same stripes. The click test builds its own
 * window and sends a press through it. The define has to stand before QTest is included, since
 * that header reads it.
 */
#define QTEST_QPA_MOUSE_HANDLING // clicks take the way a user's take, through the window
#include "shape.h"

#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>

namespace {

const QRect shapeBounds(10, 8, 40, 24);
constexpr int borderWidth = 5;
const QColor blue(0, 0, 255);
const QColor white(255, 255, 255);

// Columns of colours, so that every border pixel meets a known colour below it.
QImage stripes()
{
    static const QColor colours[] = {
        QColor(0xC0, 0xFF, 0xC0), QColor(255, 0, 0), Qt::black,
        QColor(0x80, 0x40, 0xFF), Qt::white,         QColor(255, 255, 0)};
    QImage image(60, 40, QImage::Format_RGB32);
    QPainter painter(&image);
    // Fifteen stripes of 4 pixels cycle through the six colours, so x = 24 starts again with the
    // first. The shape spans x = 10 to 49, stripes 2 to 12, and so meets all six.
    for (int x = 0; x < image.width(); x += 4)
        painter.fillRect(x, 0, 4, image.height(), colours[(x / 4) % std::size(colours)]);
    return image;
}

// Channel by channel: blue over the first stripe (C0, FF, C0) gives (0, 0, C0), and over red gives
// black.
QColor andOf(QColor a, QColor b)
{
    return QColor(a.red() & b.red(), a.green() & b.green(), a.blue() & b.blue());
}

// A window showing the stripes, with the shape lying over them.
struct Scene
{
    QWidget window;
    QLabel *below;
    Shape *shape;

    Scene()
    {
        window.setFixedSize(60, 40);
        below = new QLabel(&window);
        below->setPixmap(QPixmap::fromImage(stripes()));
        below->setGeometry(0, 0, 60, 40);
        // Created after the label, the shape is stacked above it. Both are children of the window,
        // which deletes them.
        shape = new Shape(&window);
        shape->setGeometry(shapeBounds);
        shape->setBordercolor(blue);
        shape->setBorderwidth(borderWidth);
        shape->setFillcolor(white);
    }

    // RGB32 has no alpha, so every pixel reads back opaque and compares equal to the opaque
    // constants.
    QImage picture() { return window.grab().toImage().convertToFormat(QImage::Format_RGB32); }
};

} // namespace

class TestShape : public QObject
{
    Q_OBJECT

private slots:
    void drawsOverWhatLiesBelow_data();
    void drawsOverWhatLiesBelow();
    void thinDashedBorderShowsGaps();
    void clicksReachTheWidgetBelow();
};

void TestShape::drawsOverWhatLiesBelow_data()
{
    QTest::addColumn<Shape::DrawMode>("drawMode");
    QTest::addColumn<Shape::BorderStyle>("borderStyle");
    QTest::addColumn<Shape::FillStyle>("fillStyle");
    QTest::addColumn<bool>("borderAnded"); // else copied
    QTest::addColumn<bool>("hasBorder");
    QTest::addColumn<bool>("filled"); // with white, copied

    // White AND any colour leaves that colour, so the inside is expected to show the stripes and
    // `filled` is false although the style is Filled.
    QTest::newRow("AND, white inside: only the border shows, darkened")
        << Shape::MaskPen << Shape::Dash << Shape::Filled << true << true << false;
    QTest::newRow("AND, hollow") << Shape::MaskPen << Shape::Solid << Shape::Hollow << true << true
                                 << false;
    QTest::newRow("copy, white inside")
        << Shape::CopyPen << Shape::Dash << Shape::Filled << false << true << true;
    QTest::newRow("copy, hollow: a wide dashed border is solid")
        << Shape::CopyPen << Shape::Dash << Shape::Hollow << false << true << false;
    QTest::newRow("copy, no border, white inside")
        << Shape::CopyPen << Shape::Transparent << Shape::Filled << false << false << true;
}

void TestShape::drawsOverWhatLiesBelow()
{
    QFETCH(Shape::DrawMode, drawMode);
    QFETCH(Shape::BorderStyle, borderStyle);
    QFETCH(Shape::FillStyle, fillStyle);
    QFETCH(bool, borderAnded);
    QFETCH(bool, hasBorder);
    QFETCH(bool, filled);

    Scene scene;
    scene.shape->setDrawmode(drawMode);
    scene.shape->setBorderstyle(borderStyle);
    scene.shape->setFillstyle(fillStyle);
    const QImage picture = scene.picture();
    const QImage below = stripes();

    // With a border, the interior is x 15 to 44 and y 13 to 26. Without one it equals the bounds,
    // so the border branch below is not reached and `borderAnded` has no effect.
    const int inset = hasBorder ? borderWidth : 0;
    const QRect interior = shapeBounds.adjusted(inset, inset, -inset, -inset);
    int wrong = 0;
    QString first;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            const QColor under = below.pixelColor(x, y);
            QColor expected = under;
            if (interior.contains(x, y))
                expected = filled ? white : under;
            else if (shapeBounds.contains(x, y))
                expected = borderAnded ? andOf(blue, under) : blue;
            // The count goes up only on a mismatch, and the text is built only for the first one.
            if (picture.pixelColor(x, y) != expected && wrong++ == 0)
                first = QStringLiteral("(%1, %2) is %3, not %4")
                            .arg(x)
                            .arg(y)
                            .arg(picture.pixelColor(x, y).name(), expected.name());
        }
    }
    QVERIFY2(wrong == 0, qPrintable(QString::number(wrong) + " pixels wrong, first " + first));
}

void TestShape::thinDashedBorderShowsGaps()
{
    Scene scene;
    scene.below->hide();
    scene.shape->setBorderwidth(1);
    scene.shape->setBorderstyle(Shape::Dash);
    const QImage picture = scene.picture();

    int border = 0;
    for (int x = shapeBounds.left(); x <= shapeBounds.right(); ++x)
        border += picture.pixelColor(x, shapeBounds.top()) == blue;
    // Some but not all of the 40 pixels in the top row must be blue: 0 would mean no border, 40 a
    // solid one.
    QVERIFY2(border > 0 && border < shapeBounds.width(), qPrintable(QString::number(border)));
}

void TestShape::clicksReachTheWidgetBelow()
{
    QWidget window;
    window.resize(100, 60);
    auto *button = new QPushButton(QStringLiteral("below"), &window);
    button->setGeometry(10, 10, 80, 40);
    auto *shape = new Shape(&window);
    shape->setGeometry(0, 0, 100, 60);
    shape->setFillstyle(Shape::Filled);
    window.show();
    // The click goes through the window, so the window must be on the screen first.
    QVERIFY(QTest::qWaitForWindowExposed(&window));

    QSignalSpy clicked(button, &QPushButton::clicked);
    // Aimed at the shape, which covers the whole window, at a point that is also the middle of the
    // button.
    QTest::mouseClick(shape, Qt::LeftButton, {}, QPoint(50, 30));
    QCOMPARE(clicked.count(), 1);
}

QTEST_MAIN(TestShape)
#include "tst_shape.moc"
