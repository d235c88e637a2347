// Feeds arbitrary bytes to the span, segment and path record readers (the
// first byte picks which), then puts what was read into a small graphic and
// runs the edits and measures over it, and writes it back.

#include "fuzz/fuzz_support.h"
#include "kernel/graphic/graphic.h"

#include <QByteArray>
#include <QDataStream>

#include <cstddef>
#include <cstdint>

using namespace krel;

namespace {

// Works on whatever the record left in g, which may be no spans at all. The removing and replacing
// edits run on a copy, after the measures.
void exercise(Graphic& g)
{
    g.recalculate();
    // Taken before the split below, so it may no longer match g afterwards. It serves as a
    // boundary index too: with n = 5, removeSpans gets 0, 2 and 5, and with n = 0 it gets 0 three
    // times.
    const auto n = std::uint32_t(g.spanCount);
    g.spanAtIndex(n / 2);
    g.spansWithPoint(1);
    g.splitSegmentsAtPoint(2);
    for (Segment& s : g.segments) {
        s.positionAtPercent(0.5);
        s.closestPointOnSegment(point_d(1, 1));
        s.hitTestPoint(point_d(1, 1), 2.0);
        for (const Span& sp : s.spans) {
            sp.xIntersections(0.5);
            sp.tAtLength(sp.length / 2);
        }
    }
    Graphic copy(g);
    copy.removeSpans({0, n / 2, n}, true, true);
    copy.removePoint(1, true);
    copy.replacePoint(0, 2);
    copy.removeDuplicatePoints();
    copy.removeUnusedPoints();
    copy.recalculate();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const QByteArray bytes = krel::fuzz::payloadAfterSelector(data, size);
    QDataStream in(bytes);
    Graphic g;
    // Adds (0,0), (1,1), (2,0) and (3,1) before any record is read, so that low point indexes have
    // points to refer to.
    for (int i = 0; i < 4; ++i)
        g.addPoint(point_d(i, i % 2));
    QByteArray again;
    QDataStream out(&again, QIODevice::WriteOnly);
    switch (data[0] % 3) {
    case 0: {
        Span s;
        in >> s;
        if (in.status() == QDataStream::Ok) {
            Segment seg;
            seg.appendSpan(s);
            g.addSegment(seg);
            out << s;
        }
        break;
    }
    case 1: {
        Segment s;
        in >> s;
        // The span limit bounds the work in exercise(), which measures every span of every
        // segment.
        if (in.status() == QDataStream::Ok && s.spans.size() < 4096) {
            g.addSegment(s);
            out << s;
        }
        break;
    }
    default: {
        // The path is tied to g by pointer, so g must outlive it. Unlike the other cases, this one
        // adds no segment itself.
        Path p(&g);
        in >> p;
        if (in.status() == QDataStream::Ok) {
            p.recalculate();
            p.containsPoint(1);
            p.closestPointOnPath(point_d(0, 0));
            out << p;
        }
        break;
    }
    }
    // Runs after a failed read as well, then with little more than the four points.
    exercise(g);
    return 0;
}
