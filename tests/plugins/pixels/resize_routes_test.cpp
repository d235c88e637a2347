// The resize process's own smooth scaler against QImage::scaled, the route
// it replaces: every case of a seeded corpus of sizes, scales, formats and
// alpha values gives the same raster and the same bytes either way.

#include "pixels_fixture.h"

#include "plugins/pixels/process/process_resize.h"
#include "plugins/pixels/process/process_resize_scaling.h"

#include "kernel/raster/strips.h"

#include <gtest/gtest.h>

#include <QRandomGenerator>

#include <cstring>
#include <memory>

namespace krel::test {
namespace resize_routes_test {

using namespace krel::pixels;

// Qt's route and the own scaler's vector and plain routes of one resize,
// compared field by field and byte by byte.
void expectRoutesAgree(const ProcessResize& resize, const Raster& source, const QHash<unsigned int, QVariant>& values,
                       const char* what)
{
    auto& process = const_cast<ProcessResize&>(resize);
    forceQtResizing(true);
    const Raster qt = process.process(source, values);
    forceQtResizing(false);
    for (const bool scalar : {false, true}) {
        forceScalarResizing(scalar);
        const Raster own = process.process(source, values);
        forceScalarResizing(false);
        ASSERT_TRUE(own == qt) << what << (scalar ? " (plain)" : " (vector)");
        EXPECT_TRUE(samePixelBytes(own, qt)) << what << (scalar ? " (plain)" : " (vector)");
    }
}

void expectRoutesAgree(const Raster& source, int width, int height, const char* what)
{
    ProcessResize resize;
    QHash<unsigned int, QVariant> values = resize.parameterValues();
    values[ProcessResize::ModeParameter] = 1;
    values[ProcessResize::PixelParameter] = QVariant::fromValue(point_d(width, height));
    expectRoutesAgree(resize, source, values, what);
}

// Alpha through the corpus: random bytes, opaque, clear, or a few levels
// with the edges of the range among them.
void shapeAlpha(Raster& r, int kind, QRandomGenerator& random)
{
    if (r.format() != RGBA8 || kind == 0)
        return;
    static const std::uint8_t levels[] = {0, 1, 127, 128, 254, 255};
    for (unsigned y = 0; y < r.height(); ++y)
        for (unsigned x = 0; x < r.width(); ++x) {
            unsigned char* p = r.pixelData() + std::size_t(y) * r.scanWidth() + std::size_t(x) * 4;
            p[3] = kind == 1 ? 255 : kind == 2 ? 0 : levels[random.bounded(6)];
            if (r.isPremultiplied())
                for (int c = 0; c < 3; ++c)
                    p[c] = std::min(p[c], p[3]);
        }
}

TEST(ResizeRoutes, EveryCorpusCaseKeepsQtsBytes)
{
    ensurePixelKinds();
    QRandomGenerator random(2026);
    int scaledOwn = 0;
    for (int i = 0; i < 240; ++i) {
        const unsigned w = 1 + random.bounded(60u);
        const unsigned h = 1 + random.bounded(60u);
        const bool premultiplied = random.bounded(2) == 1;
        static const PixelFormat others[] = {Gray8, RGB8, RGBA16};
        const PixelFormat format = i % 8 == 7 ? others[(i / 8) % 3] : RGBA8;
        std::unique_ptr<Raster> source(randomRaster(w, h, format, quint32(i), premultiplied && format == RGBA8));
        shapeAlpha(*source, int(random.bounded(4)), random);
        // Growing, shrinking (often below half, where Qt samples straight
        // pixels by area too), one side each way, or one side kept.
        int tw = 1;
        int th = 1;
        switch (i % 5) {
        case 0: tw = int(w + random.bounded(90u)); th = int(h + random.bounded(90u)); break;
        case 1: tw = 1 + int(random.bounded(std::max(1u, w / 2))); th = 1 + int(random.bounded(std::max(1u, h / 2))); break;
        case 2: tw = 1 + int(random.bounded(w)); th = 1 + int(random.bounded(h)); break;
        case 3: tw = 1 + int(random.bounded(2 * w)); th = 1 + int(random.bounded(2 * h)); break;
        default: tw = int(w); th = int(h) * 2; break;
        }
        if (scalesLikeSmoothScaled(*source, tw, th))
            ++scaledOwn;
        const QByteArray what = QByteArray::number(i) + ": " + QByteArray::number(w) + "x" + QByteArray::number(h)
            + " to " + QByteArray::number(tw) + "x" + QByteArray::number(th);
        expectRoutesAgree(*source, tw, th, what.constData());
    }
    // The corpus reaches the own scaler often, not by chance.
    EXPECT_GT(scaledOwn, 80);
}

// Straight pixels from 2^20 on are scaled by area even where a side
// shrinks to half or more, and a source that is not premultiplied is read
// through Qt's premultiplying rounding (which is not round(c·a/255)).
// Large outputs are cut into strips: one strip or six give the same bytes.
TEST(ResizeRoutes, LargeStraightSourcesKeepQtsBytes)
{
    ensurePixelKinds();
    std::unique_ptr<Raster> source(randomRaster(1024, 1024, RGBA8, 11));
    ASSERT_TRUE(scalesLikeSmoothScaled(*source, 700, 613));
    for (const int threads : {1, 8}) {
        setStripThreadCount(threads);
        expectRoutesAgree(*source, 700, 613, "1024x1024 to 700x613");
        expectRoutesAgree(*source, 1031, 1025, "1024x1024 to 1031x1025");
        expectRoutesAgree(*source, 512, 512, "1024x1024 to 512x512");
    }
    setStripThreadCount(-1);
    std::unique_ptr<Raster> smaller(randomRaster(1023, 1024, RGBA8, 12));
    EXPECT_FALSE(scalesLikeSmoothScaled(*smaller, 700, 613));
    expectRoutesAgree(*smaller, 700, 613, "1023x1024 to 700x613");
}

// Half and double in the relative mode, as the process is usually used:
// even sides (halved exactly) and odd ones.
TEST(ResizeRoutes, HalfAndDoubleKeepQtsBytes)
{
    ensurePixelKinds();
    QRandomGenerator random(9);
    for (const int kind : {0, 1, 2, 3, 4, 5, 6, 7}) {
        const bool premultiplied = kind % 2 == 1;
        const unsigned w = kind < 4 ? 98 : 97;
        const unsigned h = kind < 2 || kind >= 6 ? 62 : 61;
        std::unique_ptr<Raster> source(randomRaster(w, h, RGBA8, quint32(5 + kind), premultiplied));
        shapeAlpha(*source, kind / 2, random);
        for (const double percent : {50.0, 200.0, 37.5, 310.0}) {
            ProcessResize resize;
            QHash<unsigned int, QVariant> values = resize.parameterValues();
            values[ProcessResize::PercentParameter] = QVariant::fromValue(point_d(percent, percent));
            expectRoutesAgree(resize, *source, values, QByteArray::number(percent).constData());
        }
    }
}

} // namespace resize_routes_test
} // namespace krel::test
