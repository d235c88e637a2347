// Transform pixels scales straight 8-bit rasters whose scaled edges fall on
// pixel boundaries with a kernel of its own; its bytes must be QPainter's.
// Seeded corpora of images, scales and placements run through the kernel
// and through QPainter (directly and through the node, whose route can be
// held to Qt), and through the kernel's AVX2 and plain routes.

#include "pixels_fixture.h"

#include "plugins/pixels/nodes/transform_pixels_node.h"
#include "plugins/pixels/nodes/transform_pixels_scaling.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QTransform>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <sstream>
#include <string>

namespace krel::test {
namespace transform_scaling_test {

using namespace krel::pixels;

struct QtScaling {
    QtScaling() { forceQtScalePainting(true); }
    ~QtScaling() { forceQtScalePainting(false); }
    QtScaling(const QtScaling&) = delete;
    QtScaling& operator=(const QtScaling&) = delete;
};

struct PlainRoute {
    PlainRoute() { forceScalarScaleStores(true); }
    ~PlainRoute() { forceScalarScaleStores(false); }
    PlainRoute(const PlainRoute&) = delete;
    PlainRoute& operator=(const PlainRoute&) = delete;
};

// Straight pixels in runs of one kind: opaque (often dark, which Qt's
// grouped premultiplying tells apart), clear, or any alpha; runs of every
// length so that groups of four output pixels meet every mix.
QImage corpusImage(std::mt19937& rng, int w, int h)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y) {
        auto* p = reinterpret_cast<std::uint32_t*>(image.scanLine(y));
        int x = 0;
        while (x < w) {
            const int run = 1 + int(rng() % 12);
            const unsigned kind = rng() % 4;
            for (int i = 0; i < run && x < w; ++i, ++x) {
                const unsigned a = kind == 0 ? 255u : kind == 1 ? 0u : kind == 2 ? unsigned(rng() % 256) : 255u;
                const unsigned top = kind == 3 ? 128u : 256u;
                p[x] = a << 24 | unsigned(rng() % top) << 16 | unsigned(rng() % top) << 8 | unsigned(rng() % top);
            }
        }
    }
    return image;
}

struct ScaleCase {
    QImage image;
    QTransform transform;
    QPoint at;
    QSize target;
    std::string text;
};

// Scales whose products with the sizes below are whole: a scale n/d with
// sizes that are multiples of d.
struct Ratio {
    int n, d;
};
const Ratio ratios[] = {{2, 1}, {3, 1}, {3, 2}, {5, 4}, {1, 2}, {3, 4}, {6, 5}, {5, 2}, {4, 1}, {7, 5}, {1, 1}};

ScaleCase makeCase(unsigned index)
{
    std::mt19937 rng(104729u * index + 3u);
    const Ratio rx = ratios[rng() % 11];
    const Ratio ry = rng() % 3 == 0 ? rx : ratios[rng() % 11];
    // Now and then wider than Qt's fetches of 1024 and 2048 pixels.
    const int wide = rng() % 8 == 0 ? 1100 : 70;
    const int w = rx.d * (1 + int(rng() % unsigned(wide / rx.d)));
    const int h = ry.d * (1 + int(rng() % unsigned((wide > 100 ? 4 : 40) / ry.d + 1)));
    ScaleCase c;
    c.image = corpusImage(rng, w, h);
    c.at = QPoint(int(rng() % 9) - 4, int(rng() % 9) - 4);
    const double sx = double(rx.n) / rx.d;
    const double sy = double(ry.n) / ry.d;
    // Whole-pixel offsets, so that the scaled edges stay on boundaries.
    const int ox = int(rng() % 7);
    const int oy = int(rng() % 7);
    c.transform = QTransform(sx, 0, 0, sy, ox - c.at.x() * sx, oy - c.at.y() * sy);
    const int tw = ox + w * rx.n / rx.d + int(rng() % 3);
    const int th = oy + h * ry.n / ry.d + int(rng() % 3);
    c.target = QSize(tw, th);
    std::ostringstream text;
    text << "case " << index << ": " << w << 'x' << h << " scale " << rx.n << '/' << rx.d << ", " << ry.n << '/'
         << ry.d << " at " << c.at.x() << ',' << c.at.y() << " offset " << ox << ',' << oy;
    c.text = text.str();
    return c;
}

QImage paintedByQt(const ScaleCase& c)
{
    QImage out(c.target, QImage::Format_ARGB32);
    out.fill(0u);
    QPainter painter(&out);
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setTransform(c.transform, false);
    painter.drawImage(c.at, c.image);
    return out;
}

int differingPixels(const QImage& a, const QImage& b)
{
    int n = 0;
    for (int y = 0; y < a.height(); ++y) {
        const auto* pa = reinterpret_cast<const std::uint32_t*>(a.constScanLine(y));
        const auto* pb = reinterpret_cast<const std::uint32_t*>(b.constScanLine(y));
        for (int x = 0; x < a.width(); ++x)
            n += pa[x] != pb[x];
    }
    return n;
}

constexpr unsigned CorpusSize = 120;

// Which cases the kernel takes depends on this machine's Qt routes
// (the kernel checks them once); on a machine whose routes it does not
// reproduce it takes none and every case is Qt's anyway.
TEST(TransformPixelsScaling, AlignedScalesGiveQtsBytes)
{
    int painted = 0;
    for (unsigned i = 0; i < CorpusSize; ++i) {
        const ScaleCase c = makeCase(i);
        SCOPED_TRACE(c.text);
        const QImage expected = paintedByQt(c);
        QImage actual(c.target, QImage::Format_ARGB32);
        actual.fill(0u);
        const bool ours = paintScaledStraight(actual, c.image, c.transform, c.at);
        painted += ours;
        if (!ours) {
            // Declined: the target must still be clear for Qt to paint.
            QImage clear(c.target, QImage::Format_ARGB32);
            clear.fill(0u);
            EXPECT_EQ(differingPixels(actual, clear), 0);
            continue;
        }
        EXPECT_EQ(differingPixels(actual, expected), 0);
    }
    if (__builtin_cpu_supports("avx2")) {
        // Identity scales are left to Qt (a translation is not a scale).
        EXPECT_GE(painted, int(CorpusSize) / 2);
    }
}

TEST(TransformPixelsScaling, PlainRouteGivesTheVectorRoutesBytes)
{
    for (unsigned i = 0; i < CorpusSize; ++i) {
        const ScaleCase c = makeCase(i);
        SCOPED_TRACE(c.text);
        QImage vector(c.target, QImage::Format_ARGB32);
        vector.fill(0u);
        QImage plain = vector.copy();
        const bool a = paintScaledStraight(vector, c.image, c.transform, c.at);
        bool b = false;
        {
            PlainRoute route;
            b = paintScaledStraight(plain, c.image, c.transform, c.at);
        }
        EXPECT_EQ(a, b);
        EXPECT_EQ(differingPixels(vector, plain), 0);
    }
}

// Edges off pixel boundaries, shears and mirrors are declined, leaving the
// target clear; Qt paints them.
TEST(TransformPixelsScaling, DeclinesWhatItDoesNotReproduce)
{
    std::mt19937 rng(77);
    const QImage image = corpusImage(rng, 40, 30);
    const QTransform cases[] = {QTransform(2, 0, 0, 2, 0.5, 0),   QTransform(2, 0, 0, 2, 0, 0.25),
                                QTransform(1.31, 0, 0, 1.31, 0, 0), QTransform(2, 0.1, 0, 2, 0, 0),
                                QTransform(-2, 0, 0, 2, 80, 0),   QTransform(1, 0, 0, 1, 3, 3)};
    for (const QTransform& t : cases) {
        SCOPED_TRACE(std::to_string(t.m11()) + " " + std::to_string(t.m12()) + " " + std::to_string(t.dx()) + " "
                     + std::to_string(t.dy()));
        QImage target(90, 70, QImage::Format_ARGB32);
        target.fill(0u);
        EXPECT_FALSE(paintScaledStraight(target, image, t, QPoint(0, 0)));
        QImage clear(90, 70, QImage::Format_ARGB32);
        clear.fill(0u);
        EXPECT_EQ(differingPixels(target, clear), 0);
    }
    // A premultiplied image or target is Qt's too.
    QImage target(90, 70, QImage::Format_ARGB32_Premultiplied);
    target.fill(0u);
    EXPECT_FALSE(paintScaledStraight(target, image, QTransform(2, 0, 0, 2, 0, 0), QPoint(0, 0)));
    QImage straight(90, 70, QImage::Format_ARGB32);
    straight.fill(0u);
    EXPECT_FALSE(paintScaledStraight(straight, image.convertToFormat(QImage::Format_ARGB32_Premultiplied),
                                     QTransform(2, 0, 0, 2, 0, 0), QPoint(0, 0)));
}

// Through the node: whole rasters of every format scaled about whole
// pivots, as a person scales a layer by 200 %, keep the bytes of the node
// held to Qt's painting.
TEST(TransformPixelsScaling, NodeKeepsQtsBytes)
{
    struct NodeCase {
        PixelFormat format;
        unsigned w, h;
        point_d scale;
        point_d pivot;
        point_d position;
    };
    const NodeCase cases[] = {
        {RGBA8, 96, 54, {200, 200}, {48, 27}, {0, 0}},    {RGBA8, 120, 40, {150, 250}, {10, 20}, {3, -2}},
        {RGBA8, 64, 64, {50, 50}, {32, 32}, {0, 0}},      {Gray8, 80, 30, {300, 100}, {0, 0}, {5, 5}},
        {RGB8, 60, 45, {200, 200}, {30, 15}, {-7, 1}},    {RGBA8, 1030, 3, {200, 200}, {515, 1}, {0, 0}},
        {RGBA8, 40, 40, {125, 125}, {20, 20}, {1, 0}},
    };
    int seed = 1;
    for (const NodeCase& n : cases) {
        SCOPED_TRACE("format " + std::to_string(int(n.format)) + " " + std::to_string(n.w) + "x" + std::to_string(n.h));
        const std::unique_ptr<Raster> input(randomRaster(n.w, n.h, n.format, quint32(seed++)));
        input->position = point_d(4, -6);
        std::unique_ptr<Raster> expected;
        {
            QtScaling qt;
            expected.reset(transformPixels(*input, nullptr, n.position, n.pivot, 0.0, n.scale));
        }
        const std::unique_ptr<Raster> actual(transformPixels(*input, nullptr, n.position, n.pivot, 0.0, n.scale));
        ASSERT_EQ(actual->integerBounds(), expected->integerBounds());
        ASSERT_EQ(actual->format(), expected->format());
        EXPECT_TRUE(*actual == *expected);
        EXPECT_EQ(actual->isPremultiplied(), expected->isPremultiplied());
        EXPECT_EQ(actual->colorSpace, expected->colorSpace);
        EXPECT_EQ(actual->hasAlpha, expected->hasAlpha);
        EXPECT_EQ(actual->position.x, expected->position.x);
        EXPECT_EQ(actual->position.y, expected->position.y);
        const std::size_t bytes = std::size_t(actual->width()) * actual->pitch();
        int rows = 0;
        for (unsigned y = 0; y < actual->height(); ++y)
            rows += std::memcmp(actual->pixelData() + std::size_t(y) * actual->scanWidth(),
                                expected->pixelData() + std::size_t(y) * expected->scanWidth(), bytes)
                != 0;
        EXPECT_EQ(rows, 0);
    }
}

} // namespace transform_scaling_test
} // namespace krel::test
