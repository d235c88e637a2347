/*
 * Compares two graphics with GoogleTest checks at three depths. The first walks points, segments
 * and spans and, on request, measures, owners and paths; the second goes into traced paths, fill
 * paths and the exterior through a per-path helper; the third compares serialized records and
 * falls back on the first walk to locate a difference. Doubles must match exactly, so a result
 * that is off by one rounding step fails. A failed ASSERT leaves just the helper it is in, and the
 * calling test runs on.
 */
#pragma once
// Field-by-field equality of two graphics, for tests that compare a fast
// path with the plain one.

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/segment.h"

#include <QByteArray>
#include <QDataStream>

#include <gtest/gtest.h>

#include <string>

namespace krel::test {

inline void expectSameBounds(const bounds_d& a, const bounds_d& b, const char* what)
{
    // Two invalid boxes count as equal whatever their corners hold; when just one is valid, this
    // check fails and the corners are skipped.
    EXPECT_EQ(a.isValid(), b.isValid()) << what;
    if (a.isValid() && b.isValid()) {
        EXPECT_EQ(a.x1, b.x1) << what;
        EXPECT_EQ(a.y1, b.y1) << what;
        EXPECT_EQ(a.x2, b.x2) << what;
        EXPECT_EQ(a.y2, b.y2) << what;
    }
}

// Points, segments and spans always; with `whole`, also the measures
// (bounds, lengths, flags), the owners and the paths.
inline void expectSameGraphic(const Graphic& a, const Graphic& b, bool whole = true)
{
    // The loop indexes b by a's count, so unequal counts must end the comparison here rather than
    // read past b's list.
    ASSERT_EQ(a.points.size(), b.points.size());
    for (std::size_t i = 0; i < a.points.size(); ++i) {
        EXPECT_EQ(a.points[i].x, b.points[i].x) << "point " << i;
        EXPECT_EQ(a.points[i].y, b.points[i].y) << "point " << i;
    }
    EXPECT_EQ(a.spanCount, b.spanCount);
    if (whole) {
        EXPECT_EQ(a.flags, b.flags);
        expectSameBounds(a.bounds, b.bounds, "bounds");
        expectSameBounds(a.selfBounds, b.selfBounds, "self bounds");
    }
    ASSERT_EQ(a.segments.size(), b.segments.size());
    for (std::size_t i = 0; i < a.segments.size(); ++i) {
        const Segment& s = a.segments[i];
        const Segment& t = b.segments[i];
        if (whole) {
            // Owners are compared by address with the graphic each segment sits in, which catches
            // a copy whose segments still point at the graphic they were copied from.
            EXPECT_EQ(s.graphic, &a);
            EXPECT_EQ(t.graphic, &b);
            EXPECT_EQ(s.index, t.index);
            EXPECT_EQ(s.length, t.length);
            expectSameBounds(s.bounds, t.bounds, "segment bounds");
        }
        EXPECT_EQ(s.startIndex(), t.startIndex());
        EXPECT_EQ(s.lowestPoint, t.lowestPoint);
        EXPECT_EQ(s.highestPoint, t.highestPoint);
        ASSERT_EQ(s.spans.size(), t.spans.size()) << "segment " << i;
        for (std::size_t k = 0; k < s.spans.size(); ++k) {
            const Span& x = s.spans[k];
            const Span& y = t.spans[k];
            // The suffix is segment/span, both from zero: 2/0 is the first span of the third
            // segment.
            EXPECT_EQ(x.startPoint, y.startPoint) << i << "/" << k;
            EXPECT_EQ(x.endPoint, y.endPoint) << i << "/" << k;
            EXPECT_EQ(x.index, y.index) << i << "/" << k;
            EXPECT_EQ(x.globalIndex, y.globalIndex) << i << "/" << k;
            EXPECT_EQ(x.type, y.type);
            EXPECT_EQ(x.startPosition.x, y.startPosition.x);
            EXPECT_EQ(x.startPosition.y, y.startPosition.y);
            EXPECT_EQ(x.endPosition.x, y.endPosition.x);
            EXPECT_EQ(x.endPosition.y, y.endPosition.y);
            EXPECT_EQ(x.controlOut.x, y.controlOut.x);
            EXPECT_EQ(x.controlOut.y, y.controlOut.y);
            EXPECT_EQ(x.controlIn.x, y.controlIn.x);
            EXPECT_EQ(x.controlIn.y, y.controlIn.y);
            EXPECT_EQ(x.length, y.length) << i << "/" << k;
            if (whole)
                expectSameBounds(x.bounds, y.bounds, "span bounds");
        }
    }
    if (!whole)
        return;
    ASSERT_EQ(a.paths.size(), b.paths.size());
    for (std::size_t i = 0; i < a.paths.size(); ++i) {
        EXPECT_EQ(a.paths[i].graphic, &a);
        ASSERT_EQ(a.paths[i].segments.size(), b.paths[i].segments.size());
        for (std::size_t k = 0; k < a.paths[i].segments.size(); ++k) {
            EXPECT_EQ(a.paths[i].segments[k].segment, b.paths[i].segments[k].segment);
            EXPECT_EQ(a.paths[i].segments[k].reversed, b.paths[i].segments[k].reversed);
        }
    }
    // From here on only counts are compared, not the segments of the fill paths and the exterior
    // or the contents of the children; expectSameTracing goes into the first two.
    EXPECT_EQ(a.compoundPaths.size(), b.compoundPaths.size());
    EXPECT_EQ(a.exteriorPath().segments.size(), b.exteriorPath().segments.size());
    EXPECT_EQ(a.children.size(), b.children.size());
}

inline void expectSamePath(const Path& a, const Path& b, const Graphic& owner, const std::string& what)
{
    // The owner is checked against the graphic the caller passes, since a.graphic and b.graphic
    // differ whenever the two paths belong to separate graphics.
    EXPECT_EQ(a.graphic, &owner) << what;
    EXPECT_EQ(a.orientation, b.orientation) << what;
    EXPECT_EQ(a.length, b.length) << what;
    EXPECT_EQ(a.index, b.index) << what;
    EXPECT_EQ(a.merged, b.merged) << what;
    EXPECT_EQ(a.reserved, b.reserved) << what;
    expectSameBounds(a.bounds, b.bounds, what.c_str());
    EXPECT_TRUE(a.segments == b.segments) << what;
}

// The traced paths, the fill paths and the exterior field by field, owners
// and scratch marks included; and the active point, which measuring resets.
inline void expectSameTracing(const Graphic& a, const Graphic& b)
{
    EXPECT_EQ(a.m_activePointIndex, b.m_activePointIndex);
    ASSERT_EQ(a.paths.size(), b.paths.size());
    for (std::size_t i = 0; i < a.paths.size(); ++i)
        expectSamePath(a.paths[i], b.paths[i], a, "path " + std::to_string(i));
    ASSERT_EQ(a.compoundPaths.size(), b.compoundPaths.size());
    for (std::size_t i = 0; i < a.compoundPaths.size(); ++i)
        expectSamePath(a.compoundPaths[i], b.compoundPaths[i], a, "fill path " + std::to_string(i));
    expectSamePath(a.exterior, b.exterior, a, "exterior");
}

// The graphics' records byte for byte (points, spans with their numbers,
// segments, paths, measures; not-a-number values compare by their bits),
// plus the span count, which the record leaves out. On a difference the
// field-by-field comparison above tells where.
inline void expectSameGraphicBytes(const Graphic& a, const Graphic& b)
{
    auto record = [](const Graphic& g) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << g;
        return bytes;
    };
    EXPECT_EQ(a.spanCount, b.spanCount);
    // The failure is raised on its own because the field walk can pass on differing records: 0.0
    // equals -0.0 as a double but not in its bits. The walk runs only after a difference, so equal
    // records holding not-a-number values pass, though a field check would call those values
    // unequal.
    if (record(a) != record(b)) {
        ADD_FAILURE() << "the graphics' records differ";
        expectSameGraphic(a, b);
    }
}

} // namespace krel::test
