// Renders a small scene and compares it with a stored picture.

#include "render_fixtures.h"

#include "kernel/render/graphic_renderer.h"

#include <QCoreApplication>
#include <QDir>
#include <QImage>

#include <cmath>

namespace render_picture_test {

using namespace krel;
using namespace krel::test;

// Alternates the outer and inner radius over ten points, each 36 degrees after the last. The first
// angle is -90 degrees and y grows downwards in the pictures, so the first tip points up: centre
// (30, 32) with an outer radius of 26 starts at (30, 6). The outline goes tip, notch, tip, and
// polygon joins the last notch back to the first tip.
Graphic star(const point_d& centre, double outer, double inner)
{
    std::vector<point_d> pts;
    for (int i = 0; i < 10; ++i) {
        const double a = -M_PI / 2 + i * M_PI / 5;
        const double r = i % 2 ? inner : outer;
        pts.emplace_back(centre.x + r * std::cos(a), centre.y + r * std::sin(a));
    }
    return polygon(pts);
}

// Four cubic quarters.
Graphic circle(const point_d& c, double r)
{
    Graphic g;
    // The usual handle length with which one cubic closely follows a quarter of a circle; for r =
    // 22 the handles are about 12.15 long.
    const double k = 0.5522847498 * r;
    const point_d p[4] = {point_d(c.x + r, c.y), point_d(c.x, c.y + r), point_d(c.x - r, c.y), point_d(c.x, c.y - r)};
    const vector_d tangent[4] = {vector_d(0, k), vector_d(-k, 0), vector_d(0, -k), vector_d(k, 0)};
    for (const point_d& q : p)
        g.addPoint(q);
    std::vector<Span> spans;
    for (std::uint32_t i = 0; i < 4; ++i) {
        const std::uint32_t j = (i + 1) % 4;
        // Handles are given as offsets from their end points. The incoming one is the next point's
        // tangent reversed, so neighbouring quarters meet without a kink. As j wraps, the fourth
        // span ends on point 0 and closes the ring.
        spans.emplace_back(i, i, j, p[i], tangent[i], vector_d(-tangent[j].x, -tangent[j].y), p[j]);
    }
    for (Span& s : spans)
        s.recalculate();
    g.createSegment(spans);
    g.recalculate();
    return g;
}

// Draws a filled star, a stroked ring and a half-transparent rectangle as children of one root.
// The rectangle overlaps the other two, so the picture depends on blending as well as on the
// outlines.
QImage renderScene()
{
    Graphic root;
    Graphic s = star(point_d(30, 32), 26, 11);
    paintFill(s, rgb(0.85, 0.1, 0.1));
    Graphic c = circle(point_d(62, 58), 22);
    Material stroked;
    stroked.setFill(NoFill);
    stroked.setStrokeColor(rgb(0.1, 0.2, 0.8));
    stroked.setStrokeFill(ColorFill);
    Stroke st;
    st.setThickness(3.0);
    stroked.setStroke(st);
    c.material = stroked;
    Graphic q = rectangle(36, 14, 78, 52);
    paintFill(q, rgb(0.1, 0.7, 0.2, 0.5));
    root.addChild(s, trans_affine());
    root.addChild(c, trans_affine());
    root.addChild(q, trans_affine());
    root.recalculate();
    root.rebuildBounds(true);

    QImage image(96, 88, QImage::Format_ARGB32);
    image.fill(Qt::white);
    // The accessor points straight at the image's own memory, so the renderer draws into the
    // picture without a copy. The row step is taken from bytesPerLine because QImage decides how
    // long its rows are.
    row_accessor<unsigned char> rows(image.bits(), unsigned(image.width()), unsigned(image.height()),
                                     int(image.bytesPerLine()));
    GraphicRenderer r;
    r.render(rows, &root, trans_affine(), bounds_d());
    return image;
}

// Largest channel difference between two pictures of the same size.
int worstDifference(const QImage& image, const QImage& reference)
{
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Reading a row as QRgb needs 32 bits per pixel in both pictures. The loop limits come
        // from `image` alone, so a smaller reference would be read past its end; the caller
        // compares the sizes first.
        const QRgb* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
        }
    }
    return worst;
}

// A radial gradient star, a pattern-filled square and a circle stroked with
// a strip along and a rectangle stroked with a strip across.
QImage renderPaints()
{
    // The four shapes stay clear of each other and of the picture's edges, strokes included: the
    // ring reaches 18 from (30, 66), and its stroke takes the rectangle out to 52..92 by 48..84 in
    // a picture of 96 by 88. The drawing order therefore does not affect the result.
    Graphic root;

    Graphic s = star(point_d(30, 32), 26, 11);
    Gradient radial(rgb(1, 0.9, 0.2), rgb(0.7, 0.05, 0.1));
    radial.type = Gradient::Radial;
    radial.overshoot = Gradient::Reflect;
    Material gm;
    gm.setFillGradient(radial);
    gm.setFill(GradientFill);
    gm.setStrokeFill(NoFill);
    s.material = gm;
    s.inheritFillTransform = false;

    Graphic q = rectangle(56, 8, 90, 42);
    Raster tile(4, 4, RGBA8, rgb(0.1, 0.5, 0.2));
    for (unsigned y = 0; y < 4; ++y)
        for (unsigned x = 0; x < 2; ++x) {
            // Each row marks two neighbouring columns, one further along than the row above: 0 and
            // 1, then 1 and 2, 2 and 3, and 3 and 0. Because the column wraps at 4, the diagonal
            // stripe continues across the edges of repeated tiles. The fourth byte keeps what the
            // constructor set.
            unsigned char* p = tile.pixelData() + y * tile.scanWidth() + ((x + y) % 4) * 4;
            p[0] = 230;
            p[1] = 230;
            p[2] = 240;
        }
    Pattern pattern;
    pattern.setRaster(tile);
    pattern.setScaleMode(Pattern::Texture);
    pattern.setTransform(trans_affine::rotation(0.4) * trans_affine::scaling(2.0));
    Material pm;
    pm.setFillPattern(pattern);
    pm.setFill(PatternFill);
    pm.setStrokeFill(NoFill);
    q.material = pm;
    q.inheritFillTransform = false;

    Graphic c = circle(point_d(30, 66), 15);
    Gradient along(rgb(0.1, 0.3, 0.9), rgb(0.9, 0.4, 0.1));
    along.type = Gradient::AlongStroke;
    Material sm;
    sm.setFill(NoFill);
    sm.setStrokeGradient(along);
    sm.setStrokeFill(GradientFill);
    Stroke st;
    st.setThickness(6.0);
    sm.setStroke(st);
    c.material = sm;

    Graphic r = rectangle(56, 52, 88, 80);
    Gradient across(rgb(0.2, 0.2, 0.2), rgb(0.95, 0.8, 0.3));
    across.type = Gradient::AcrossStroke;
    Material am;
    am.setFill(NoFill);
    am.setStrokeGradient(across);
    am.setStrokeFill(GradientFill);
    Stroke wide;
    wide.setThickness(8.0);
    am.setStroke(wide);
    r.material = am;

    root.addChild(s, trans_affine());
    root.addChild(q, trans_affine());
    root.addChild(c, trans_affine());
    root.addChild(r, trans_affine());
    root.recalculate();
    root.rebuildBounds(true);

    QImage image(96, 88, QImage::Format_ARGB32);
    image.fill(Qt::white);
    row_accessor<unsigned char> rows(image.bits(), unsigned(image.width()), unsigned(image.height()),
                                     int(image.bytesPerLine()));
    GraphicRenderer renderer;
    renderer.render(rows, &root, trans_affine(), bounds_d());
    return image;
}

TEST(RenderPictureTest, PaintsMatchTheStoredPicture)
{
    const QImage image = renderPaints();
    const QString outDir = QCoreApplication::applicationDirPath() + QStringLiteral("/test-output/render");
    QDir().mkpath(outDir);
    // Saved before the reference is loaded, so a missing or differing reference still leaves the
    // new picture on disk to look at.
    ASSERT_TRUE(image.save(outDir + QStringLiteral("/paints.png")));

    const QImage reference =
        QImage(QStringLiteral(KREL_TEST_DATA_DIR "/paints.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(reference.isNull()) << "missing reference picture";
    ASSERT_EQ(reference.size(), image.size());
    // A channel may be off by up to 2 of 255. One pixel with a difference of 3 in one channel
    // fails the test.
    EXPECT_LE(worstDifference(image, reference), 2);
}

TEST(RenderPictureTest, SceneMatchesTheStoredPicture)
{
    const QImage image = renderScene();
    const QString outDir = QCoreApplication::applicationDirPath() + QStringLiteral("/test-output/render");
    QDir().mkpath(outDir);
    ASSERT_TRUE(image.save(outDir + QStringLiteral("/scene.png")));

    const QImage reference =
        QImage(QStringLiteral(KREL_TEST_DATA_DIR "/scene.png")).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(reference.isNull()) << "missing reference picture";
    ASSERT_EQ(reference.size(), image.size());
    // The same measure as worstDifference, written out here; a change to how pictures are compared
    // has to be made in both places.
    int worst = 0;
    for (int y = 0; y < image.height(); ++y) {
        const QRgb* a = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            worst = std::max({worst, std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
        }
    }
    EXPECT_LE(worst, 2);
}

} // namespace render_picture_test
