// Writes the vector-graphic sample that the scene-creation preview draws
// (":/resources/preview-art.brvvg"): a root graphic holding five shapes, as
// a record of the first graphic record version, so that the reader of the
// oldest files is the one the preview exercises.
//
//   krel_preview_art <output file>

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "kernel/paint/stroke.h"

#include <QFile>
#include <QUuid>

#include <cmath>
#include <cstdio>

using namespace krel;

namespace {

// The graphic record without the fields of later versions.
void writeVersion1(QDataStream& s, const Graphic& g)
{
    // The stream holds no field names, so the order of these writes and their integer widths are
    // the layout itself; a field moved, added or widened here makes a record that no longer fits
    // its version number.
    s << qint16(1) << g.id;
    s << qint32(g.points.size());
    for (const point_d& p : g.points)
        s << p.x << p.y;
    s << qint32(g.segments.size());
    for (const Segment& seg : g.segments)
        s << seg;
    s << qint32(g.paths.size());
    for (const Path& p : g.paths)
        s << p;
    s << qint32(g.compoundPaths.size());
    for (const Path& p : g.compoundPaths)
        s << p;
    s << qint32(g.children.size());
    // Each child is a complete record with a version number of its own, written depth first right
    // after the count; the root with its five shapes gives six records, five of them inside the
    // first.
    for (const Graphic& c : g.children)
        writeVersion1(s, c);
    s << g.exterior;
    s << g.bounds.x1 << g.bounds.y1 << g.bounds.x2 << g.bounds.y2;
    s << g.selfBounds.x1 << g.selfBounds.y1 << g.selfBounds.x2 << g.selfBounds.y2;
    s << g.material.compacted() << g.m_activeSelection << g.m_activeGraphicId << qint32(g.m_activePointIndex);
    s << qint32(0) << qint32(0) << qint32(0); // variables, masks, handles
    s << g.fillTransform << g.strokeTransform << g.inheritFillTransform << g.inheritStrokeTransform << g.m_transform;
    s << qint32(g.flags) << qint32(g.blendingMode) << g.opacity << qint32(std::uint32_t(g.spanCount));
    s << QString::fromStdString(g.name) << qint32(g.childIndex) << qint32(g.clipMode) << qint32(g.renderOrder);
}

Material paint(const Color& fill, const Color& stroke, double thickness)
{
    Material m;
    m.setFill(ColorFill);
    m.setFillColor(fill);
    m.setStrokeFill(ColorFill);
    m.setStrokeColor(stroke);
    // The stroke is changed on a copy, so it has to be set back for the thickness to reach the
    // material.
    Stroke s = m.stroke();
    s.setThickness(thickness);
    m.setStroke(s);
    return m;
}

// Builds one leaf graphic. The builder writes into g through a pointer, and the outline is ended
// before recalculation works on it. The draw argument is a plain function pointer, so the lambdas
// passed in main cannot capture anything.
Graphic shape(const char* name, const char* uuid, const Material& material, void (*draw)(GraphicBuilder&))
{
    Graphic g{GraphicId(QUuid(QString::fromLatin1(uuid)))};
    GraphicBuilder builder(&g);
    draw(builder);
    builder.endGraphic();
    g.recalculate();
    g.name = name;
    g.material = material;
    return g;
}

Color rgb(double r, double g, double b)
{
    return Color(r, g, b, 0.0, 1.0);
}

} // namespace

int main(int argc, char** argv)
{
    // Exit codes: 2 for a wrong argument count, 1 for a file that cannot be opened or a stream
    // error, 0 otherwise.
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s <output file>\n", argv[0]);
        return 2;
    }
    const Color ink = rgb(0.16, 0.17, 0.2);
    // The ids are fixed literals, the root's ending in 60 and the shapes' in 61 to 65, so every
    // run writes the same ids.
    Graphic root{GraphicId(QUuid(QStringLiteral("{5d6a3c1e-2f4b-4c7d-9e8a-1b2c3d4e5f60}")))};
    root.name = "preview";

    root.addChild(shape("sky", "{5d6a3c1e-2f4b-4c7d-9e8a-1b2c3d4e5f61}", paint(rgb(0.55, 0.75, 0.93), ink, 0.0),
                        [](GraphicBuilder& b) { b.drawRect(0, 0, 200, 140, 1, 12.0); }),
                  trans_affine());
    root.addChild(shape("sun", "{5d6a3c1e-2f4b-4c7d-9e8a-1b2c3d4e5f62}", paint(rgb(0.98, 0.8, 0.25), ink, 2.0),
                        [](GraphicBuilder& b) { b.drawEllipse(point_d(150, 40), 22, 22); }),
                  trans_affine());
    root.addChild(shape("hill", "{5d6a3c1e-2f4b-4c7d-9e8a-1b2c3d4e5f63}", paint(rgb(0.36, 0.62, 0.33), ink, 2.0),
                        [](GraphicBuilder& b) {
                            // Starts at the lower left corner of the 200 by 140 scene; the closing
                            // edge runs back along the bottom from (200, 140).
                            b.moveTo(0.0, 140.0);
                            b.curveTo(point_d(40, 70), point_d(110, 70), point_d(200, 120));
                            b.lineTo(200.0, 140.0);
                            b.closeSegment();
                        }),
                  trans_affine());
    root.addChild(shape("house", "{5d6a3c1e-2f4b-4c7d-9e8a-1b2c3d4e5f64}", paint(rgb(0.85, 0.42, 0.32), ink, 2.0),
                        [](GraphicBuilder& b) {
                            b.moveTo(40.0, 125.0);
                            b.lineTo(40.0, 95.0);
                            b.lineTo(60.0, 78.0);
                            b.lineTo(80.0, 95.0);
                            b.lineTo(80.0, 125.0);
                            b.closeSegment();
                        }),
                  trans_affine());
    root.addChild(shape("star", "{5d6a3c1e-2f4b-4c7d-9e8a-1b2c3d4e5f65}", paint(rgb(1.0, 1.0, 1.0), ink, 1.0),
                        [](GraphicBuilder& b) {
                            const double pi = std::acos(-1.0);
                            for (int i = 0; i < 10; ++i) {
                                const double r = (i % 2) ? 4.0 : 10.0;
                                // Ten points in steps of 36 degrees, the first straight up because
                                // y grows downwards: i = 0 gives radius 10 and (60, 25), i = 1
                                // radius 4 and about (62.4, 31.8), i = 5 radius 4 and (60, 39).
                                const double a = -pi / 2 + i * pi / 5;
                                const point_d p(60 + r * std::cos(a), 35 + r * std::sin(a));
                                if (i == 0)
                                    b.moveTo(p);
                                else
                                    b.lineTo(p);
                            }
                            b.closeSegment();
                        }),
                  trans_affine());
    // The numbers 0 to 4 follow the order of the child list. They are part of each child's record,
    // so they are set before writing.
    unsigned index = 0;
    for (Graphic& child : root.children)
        child.childIndex = index++;
    // Done once the last child is in, because the bounds are written with the root's record.
    root.recalculate();
    root.rebuildBounds(true);

    QFile file(QString::fromLocal8Bit(argv[1]));
    // Truncating keeps the tail of a longer earlier file out of the new one.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) {
        std::fprintf(stderr, "cannot write %s\n", argv[1]);
        return 1;
    }
    QDataStream out(&file);
    writeVersion1(out, root);
    return out.status() == QDataStream::Ok ? 0 : 1;
}
