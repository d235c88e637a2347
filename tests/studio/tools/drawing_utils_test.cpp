// The drawing helpers: geometry, layouts and recolouring.

#include "studio/widgets/widget_fixture.h"

#include "studio/core/qdrawing_utils.h"
#include "support/log_capture.h"
#include "kernel/geometry/primitives.h"
#include "kernel/raster/color.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QTransform>

#include <random>

namespace krel {
namespace drawing_utils_test {

// Pins the results of the static QDrawingUtils helpers: point snapping, curve search, rectangle
// and transform maths, emptying of layouts, recolouring, swatches and fitted text. Two suites take
// their cases from small structs of input and expected output; the other tests build what they
// need locally, so they share no state and can run in any order. Recoloured results are turned
// back into ARGB32 images before pixels are read, so the checks see straight, not premultiplied,
// colour values.
struct SnapCase
{
    QPointF in;
    double step;
    QPointF out;
};

class SnapPointTest : public ::testing::TestWithParam<SnapCase>
{
};

TEST_P(SnapPointTest, RoundsEachCoordinateHalfAwayFromZero)
{
    // The coordinate is divided by the step, rounded and scaled back: -15 / 10 is -1.5, which goes
    // to -2 and gives -20, while 14.9 / 10 is 1.49 and gives 10. Ties such as 2.5 at step 5 move
    // outwards on both sides of zero.
    const SnapCase c = GetParam();
    EXPECT_EQ(QDrawingUtils::snapPoint(c.in, c.step), c.out);
}

INSTANTIATE_TEST_SUITE_P(Steps, SnapPointTest,
                         ::testing::Values(SnapCase{{14.9, -15}, 10, {10, -20}}, SnapCase{{15, 5}, 10, {20, 10}},
                                           SnapCase{{-2.5, 2.5}, 5, {-5, 5}}, SnapCase{{0.26, 0.74}, 0.5, {0.5, 0.5}}));

TEST(DrawingUtils, TheHalvingSearchStaysOnItsGrid)
{
    QPainterPath line;
    line.moveTo(0, 0);
    line.lineTo(100, 0);
    // With no halving steps the answer is the midpoint, 0.5, wherever the point lies.
    EXPECT_EQ(QDrawingUtils::percentAtPointOnCurve(line, QPointF(10, 5), 0), 0.5);
    EXPECT_EQ(QDrawingUtils::snapPointToCurve(line, QPointF(10, 5), 0), QPointF(50, 0));
    const double t = QDrawingUtils::percentAtPointOnCurve(line, QPointF(30, 5), 8);
    // Eight halvings after the start at 1/2 end on multiples of 1/512, so t * 512 must be whole.
    // For 0.3 the exact product is 153.6, and the tolerance of 1/256 admits the grid values 152 to
    // 155.
    EXPECT_DOUBLE_EQ(t * 512.0, std::round(t * 512.0));
    EXPECT_NEAR(t, 0.3, 1.0 / 256.0);
    EXPECT_NEAR(QDrawingUtils::snapPointToCurve(line, QPointF(30, 5), 8).x(), 30.0, 0.5);
}

TEST(DrawingUtils, CenteredRectanglesAndAlignedRectangles)
{
    // The right and bottom edges, 15 and 25, become the half extents of a rectangle centred on the
    // origin.
    EXPECT_EQ(QDrawingUtils::centerNormalizedRect(QRectF(10, 20, 5, 5)), QRectF(-15, -25, 30, 50));
    // The far edge lies at 1.7, so covering the area takes whole pixels from 0 to 2.
    EXPECT_EQ(QDrawingUtils::rectContainingRectF(QRectF(0.5, 0.5, 1.2, 1.2)), QRect(0, 0, 2, 2));
}

struct RotationCase
{
    double degrees;
    double angle;
};

class TransformComponentsTest : public ::testing::TestWithParam<RotationCase>
{
};

TEST_P(TransformComponentsTest, GivesTheAngleInRadiansBetweenZeroAndTwoPi)
{
    const RotationCase c = GetParam();
    QTransform transform;
    // Translating first keeps the offset at exactly (3, 4); rotating first would turn the offset
    // as well.
    transform.translate(3, 4);
    transform.rotate(c.degrees);
    QPointF translation;
    QPointF scale;
    double angle = 0;
    QDrawingUtils::componentsFromTransform(transform, translation, scale, angle);
    EXPECT_EQ(translation, QPointF(3, 4));
    EXPECT_NEAR(scale.x(), 1.0, 1e-12);
    EXPECT_NEAR(scale.y(), 1.0, 1e-12);
    // Negative turns wrap upwards: -30 degrees is expected as 2 pi - pi / 6, which is 11 pi / 6.
    // Zero stays 0 and does not become a full turn.
    EXPECT_NEAR(angle, c.angle, 1e-9);
    EXPECT_NEAR(QDrawingUtils::scaleFromTransform(QTransform::fromScale(2, 3)).y(), 3.0, 1e-12);
}

INSTANTIATE_TEST_SUITE_P(Rotations, TransformComponentsTest,
                         ::testing::Values(RotationCase{30, 0.5235987755982988}, RotationCase{-30, 11 * kPi / 6},
                                           RotationCase{0, 0}));

TEST(DrawingUtils, LayoutsAreEmptiedWithOrWithoutTheirWidgets)
{
    QWidget host;
    auto* form = new QFormLayout(&host);
    QPointer<QLabel> label = new QLabel("a");
    form->addRow(label, new QLabel("b"));
    form->addRow("c", new QLabel("d"));
    QDrawingUtils::clearFormLayout(form);
    EXPECT_EQ(form->rowCount(), 0);
    // The pointer is checked with no event loop in between, so the label has to be deleted at
    // once, not through deleteLater().
    EXPECT_FALSE(label);

    QWidget box;
    auto* row = new QHBoxLayout(&box);
    QPointer<QLabel> kept = new QLabel("kept", &box);
    auto* inner = new QHBoxLayout();
    QPointer<QLabel> innerKept = new QLabel("inner", &box);
    inner->addWidget(innerKept);
    row->addWidget(kept);
    row->addLayout(inner);
    // Only the layout lets go of its items here. Both labels, including the one in the nested
    // layout, live on as children of box.
    QDrawingUtils::removeAllFromLayout(row);
    EXPECT_EQ(row->count(), 0);
    EXPECT_TRUE(kept && innerKept);

    // This layout gets no parent, so clearing must leave the object itself alive for the delete
    // below.
    auto* again = new QHBoxLayout();
    auto* nested = new QHBoxLayout();
    QPointer<QLabel> gone = new QLabel("gone", &box);
    QPointer<QLabel> nestedGone = new QLabel("nested", &box);
    again->addWidget(gone);
    nested->addWidget(nestedGone);
    again->addLayout(nested);
    QDrawingUtils::clearLayout(again);
    EXPECT_FALSE(gone);
    EXPECT_FALSE(nestedGone);
    delete again;

    // The row layout is also a child of box, so an empty child list means that it went along with
    // the labels.
    QDrawingUtils::clearWidget(&box);
    EXPECT_FALSE(kept);
    EXPECT_TRUE(box.children().isEmpty());
}

// Qt's form layout warns when asked for an item past its end (the settings
// window's page is one): emptying it writes nothing to the log.
TEST(DrawingUtils, EmptyingAFormLayoutWritesNoWarning)
{
    for (void (*empty)(QLayout*) : {&QDrawingUtils::clearLayout, &QDrawingUtils::removeAllFromLayout}) {
        QWidget host;
        auto* form = new QFormLayout(&host);
        form->addRow(QStringLiteral("a"), new QLabel(QStringLiteral("b")));
        // Capture starts after the row is added, so only messages from the emptying are counted.
        // The second call covers a layout that is already empty.
        test::LogCapture log;
        empty(form);
        empty(form);
        EXPECT_EQ(form->count(), 0);
        EXPECT_TRUE(log.messages().isEmpty()) << log.messages().join(QStringLiteral("; ")).toStdString();
    }
}

TEST(DrawingUtils, ColorizingScalesAlphaAndReplacesTheColour)
{
    QImage image(4, 2, QImage::Format_ARGB32);
    image.fill(QColor(10, 20, 30, 255));
    image.setPixel(1, 0, qRgba(50, 60, 70, 100));
    const QImage opaque = QDrawingUtils::colorizeImage(image, QColor(200, 100, 0)).toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(opaque.pixel(0, 0), qRgba(200, 100, 0, 255));
    EXPECT_EQ(qAlpha(opaque.pixel(1, 0)), 100);

    const QImage half = QDrawingUtils::colorizePixmap(QPixmap::fromImage(image), QColor::fromRgbF(0, 0, 1, 0.5))
                            .toImage()
                            .convertToFormat(QImage::Format_ARGB32);
    // Alphas multiply: 255 at half opacity is 127.5 and is expected as 127, and 100 becomes 50.
    EXPECT_EQ(qAlpha(half.pixel(0, 0)), 127);
    EXPECT_EQ(qAlpha(half.pixel(1, 0)), 50);
    EXPECT_EQ(qBlue(half.pixel(0, 0)), 255);
}

// QPainter does the same recolouring with SourceIn and the colour's alpha
// as opacity; on random pixels the two agree within rounding.
TEST(DrawingUtils, ColorizingAgreesWithQPainterOnRandomPixels)
{
    // The fixed seed gives the same pixel data on each run, so a failure can be repeated.
    std::mt19937 random(20261214);
    for (int round = 0; round < 8; ++round) {
        QImage image(17, 9, QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            auto* row = reinterpret_cast<quint32*>(image.scanLine(y));
            for (int x = 0; x < image.width(); ++x)
                row[x] = random();
        }
        // Odd rounds use an opaque colour, even rounds a random alpha.
        const QColor color(int(random() % 256), int(random() % 256), int(random() % 256),
                           round % 2 ? 255 : int(random() % 256));
        const QImage ours = QDrawingUtils::colorizeImage(image, color).toImage().convertToFormat(QImage::Format_ARGB32);

        QImage peer = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
        {
            // The painter's scope ends before peer is converted, since an image must not be read
            // or replaced while it is being painted on.
            QPainter painter(&peer);
            painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
            painter.setOpacity(color.alphaF());
            // The alpha is already applied as opacity; leaving it in the fill colour would apply
            // it twice.
            QColor opaque = color;
            opaque.setAlpha(255);
            painter.fillRect(peer.rect(), opaque);
        }
        peer = peer.convertToFormat(QImage::Format_ARGB32);
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb a = ours.pixel(x, y);
                const QRgb b = peer.pixel(x, y);
                ASSERT_LE(std::abs(qAlpha(a) - qAlpha(b)), 1) << round << " " << x << "," << y;
                // One premultiplied step is worth 255 / alpha in straight colour, about 4 at alpha
                // 64, which matches the tolerance below. At alpha 10 it would be about 25, so
                // fainter pixels are compared by alpha alone.
                if (qAlpha(b) >= 64) {
                    ASSERT_LE(std::abs(qRed(a) - qRed(b)), 4);
                    ASSERT_LE(std::abs(qGreen(a) - qGreen(b)), 4);
                    ASSERT_LE(std::abs(qBlue(a) - qBlue(b)), 4);
                }
            }
        }
    }
}

TEST(DrawingUtils, ColorizingConvertsImagesThatAreNot32Bit)
{
    // Neither format has an alpha channel, so each pixel counts as opaque, and the grey level of
    // 128 must not weaken the result.
    QImage grey(3, 3, QImage::Format_Grayscale8);
    grey.fill(128);
    QImage rgb(5, 1, QImage::Format_RGB888);
    rgb.fill(Qt::white);
    for (const QImage& image : {grey, rgb}) {
        const QImage out = QDrawingUtils::colorizeImage(image, QColor(0, 255, 0)).toImage()
                               .convertToFormat(QImage::Format_ARGB32);
        // The size is asserted first so that the pixel read below stays within the image.
        ASSERT_EQ(out.size(), image.size());
        EXPECT_EQ(out.pixel(0, 0), qRgba(0, 255, 0, 255));
    }
}

TEST(DrawingUtils, TintingKeepsAlpha)
{
    QImage image(2, 1, QImage::Format_ARGB32);
    image.setPixel(0, 0, qRgba(0, 0, 0, 255));
    image.setPixel(1, 0, qRgba(0, 0, 0, 0));
    const QImage tinted = QDrawingUtils::tintImage(image, Qt::red).toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(tinted.pixel(0, 0), qRgba(255, 0, 0, 255));
    // Just the alpha is checked, as a fully transparent pixel has no visible colour.
    EXPECT_EQ(qAlpha(tinted.pixel(1, 0)), 0);
}

TEST(DrawingUtils, AnOpaqueSwatchHasNoCheckerboard)
{
    QImage image(8, 8, QImage::Format_ARGB32);
    // Starting from transparent makes an unpainted or blended edge pixel fail too, because qRgb()
    // stands for full alpha.
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        QDrawingUtils::paintColorSwatch(&painter, QRectF(0, 0, 8, 8), Color(0.0, 0.0, 1.0, 0.0, 1.0));
    }
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            ASSERT_EQ(image.pixel(x, y), qRgb(0, 0, 255));
}

TEST(DrawingUtils, ATextTwiceTooWideIsDrawnAtHalfSize)
{
    QFont font;
    font.setPointSizeF(20);
    const QString text = QStringLiteral("Brevancor");
    const QFontMetrics metrics(font);
    // Half the text's width and three times its height leave the width as the limit, so the
    // fitting factor is 0.5.
    const QRectF rect(0, 0, metrics.horizontalAdvance(text) / 2.0, metrics.height() * 3.0);
    auto draw = [&](bool fitted, double pointSize) {
        // The margin beyond the rectangle lets the comparison catch text that spills over.
        QImage image(int(rect.width()) + 40, int(rect.height()) + 10, QImage::Format_ARGB32);
        image.fill(Qt::white);
        QPainter painter(&image);
        QFont f = font;
        f.setPointSizeF(pointSize);
        painter.setFont(f);
        if (fitted)
            QDrawingUtils::drawTextInRect(&painter, rect, text, Qt::AlignLeft | Qt::AlignTop);
        else
            painter.drawText(rect, Qt::AlignLeft | Qt::AlignTop, text);
        return image;
    };
    // Whole images are compared, so the fitted text at 20 points must match plain text at 10 in
    // position as well as size.
    EXPECT_EQ(draw(true, 20), draw(false, 10));
    // A text that fits is drawn as it is.
    EXPECT_EQ(draw(true, 8), draw(false, 8));
}

} // namespace drawing_utils_test
} // namespace krel
