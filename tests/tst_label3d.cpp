/*
 * Paints a label into an image and judges it by the colours found there. setUp gives the label a
 * fixed size, a caption and three flat colours, render turns it into a picture, and boxOf finds
 * where one colour lies. From those boxes the tests work out the offset of the shadow and the
 * distance of the caption from the edges. The last test grabs a yellow parent widget instead,
 * because the parent's picture shows what lies behind the label.
 */
#include "label3d.h"

#include <QTest>

namespace {

const QColor red(255, 0, 0);
const QColor blue(0, 0, 255);
const QColor green(0xC0, 0xFF, 0xC0);

// The bounding box of the pixels of exactly one colour.
QRect boxOf(const QImage &image, const QColor &colour)
{
    // A null rectangle united with another gives that other one, so the first match starts the
    // box; without a match it stays null and isEmpty() is true.
    QRect box;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            if (image.pixelColor(x, y) == colour)
                box |= QRect(x, y, 1, 1);
    return box;
}

// Without antialiasing every pixel is the face, the shadow or the ground.
QFont crispFont(qreal pointSize)
{
    QFont font(QStringLiteral("Amiri"));
    font.setPointSizeF(pointSize);
    font.setStyleStrategy(QFont::NoAntialias);
    return font;
}

QImage render(Label3D &label)
{
    return label.grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void setUp(Label3D &label, qreal pointSize)
{
    label.resize(240, 100);
    label.setCaption(QStringLiteral("برمجة"));
    label.setFont(crispFont(pointSize));
    label.setFacecolor(red);
    label.setShadowcolor(blue);
    label.setBackcolor(green);
}

} // namespace

class TestLabel3D : public QObject
{
    Q_OBJECT

private slots:
    void shadowStandsOffDownRightGrowingWithSize();
    void captionStandsAtTheLeadingEdge_data();
    void captionStandsAtTheLeadingEdge();
    void withoutBackColourTheGroundShowsThrough();
};

void TestLabel3D::shadowStandsOffDownRightGrowingWithSize()
{
    int smallest = -1;
    int previous = 0;
    for (qreal pointSize : {8.25, 15.75, 21.75, 36.0}) {
        Label3D label;
        setUp(label, pointSize);
        const QImage image = render(label);
        const QRect face = boxOf(image, red);
        const QRect shadow = boxOf(image, blue);
        QVERIFY2(!face.isEmpty() && !shadow.isEmpty(), qPrintable(QString::number(pointSize)));
        QCOMPARE(image.pixelColor(0, 0), green);

        // The face lies over the shadow, so the shadow shows at the right and the bottom.
        const int offset = shadow.right() - face.right();
        // With the face ending at x 100 and the shadow at x 102 the offset is 2, and the bottom
        // edges must then differ by 2 as well.
        QCOMPARE(shadow.bottom() - face.bottom(), offset);
        QCOMPARE(offset, label.shadowOffset());
        QVERIFY(offset >= 1 && offset >= previous);
        if (smallest < 0)
            smallest = offset;
        previous = offset;
    }
    // Neighbouring sizes may tie, since offsets are whole pixels, but 36 points must give more
    // than 8.25 does.
    QVERIFY(previous > smallest);
}

void TestLabel3D::captionStandsAtTheLeadingEdge_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::newRow("right to left: at the right") << Qt::RightToLeft;
    QTest::newRow("left to right: at the left") << Qt::LeftToRight;
}

void TestLabel3D::captionStandsAtTheLeadingEdge()
{
    QFETCH(Qt::LayoutDirection, direction);
    Label3D label;
    setUp(label, 21.75);
    label.setLayoutDirection(direction);
    const QImage image = render(label);
    const QRect ink = boxOf(image, red) | boxOf(image, blue);

    const int gapLeft = ink.left();
    // The last column of a 240 pixel wide image is 239, so ink that ends at column 237 leaves a
    // gap of 2.
    const int gapRight = image.width() - 1 - ink.right();
    if (direction == Qt::RightToLeft)
        QVERIFY2(gapRight <= 4 && gapLeft > image.width() / 2,
                 qPrintable(QString::number(gapRight)));
    else
        QVERIFY2(gapLeft <= 4 && gapRight > image.width() / 2,
                 qPrintable(QString::number(gapLeft)));
}

void TestLabel3D::withoutBackColourTheGroundShowsThrough()
{
    QWidget ground;
    ground.resize(240, 100);
    QPalette palette = ground.palette();
    palette.setColor(QPalette::Window, Qt::yellow);
    ground.setPalette(palette);
    ground.setAutoFillBackground(true);
    auto *label = new Label3D(&ground);
    setUp(*label, 21.75);
    // Takes back the green that setUp gave; an invalid QColor stands for no ground at all.
    label->setBackcolor(QColor());

    const QImage image = ground.grab().toImage();
    QCOMPARE(image.pixelColor(1, 1), QColor(Qt::yellow));
    QVERIFY(!boxOf(image, red).isEmpty());
}

QTEST_MAIN(TestLabel3D)
#include "tst_label3d.moc"
