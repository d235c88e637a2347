#pragma once
// Boolean combination of two vector graphics along their spans.
//
// The whole operation runs in the constructor: every crossing of a span of
// A with a span of B becomes a point in both, B (a private copy) is merged
// into A, the crossing points are welded and the segments split there, and
// each resulting segment is judged inside or outside the other graphic by
// sampling its first span. The mode decides which segments are removed.
// A receives the result; B is only read. The intersections found stay
// readable until the object is destroyed.

#include "kernel/boolean/boolean_region.h"
#include "kernel/geometry/fb_bezier_curve.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace krel {

class FBBezierIntersection;
class Graphic;

class GraphicBooleaner {
public:
    // Stored by the boolean node as a plain number: the values are fixed.
    enum BooleanMode : std::int32_t {
        Union = 0,
        SubtractAMinusB = 1,
        SubtractBMinusA = 2,
        Intersection = 3,       // both outlines split at their crossings
        IntersectionRemove = 4, // the common region only
        CreatePoints = 5,       // A becomes one bare point per crossing
        FindIntersections = 6,  // A is left unchanged; any unknown value acts so
        RemoveStubs = 7,
    };

    // One record per segment of A (the merged result), at the same position.
    struct BooleanSegment {
        std::uint32_t index = 0;  // the segment's index when recorded; copies made at a split keep it
        bool onExteriorA = false; // one of A's exterior-path segments
        bool inA = false;         // came from A, or lies inside A as it was on entry
        bool onExteriorB = false; // one of B's exterior-path segments
        bool inB = false;         // came from B, or lies inside B
    };

    // a is modified in place; b is not touched. A null a does nothing; a null
    // b counts as an empty graphic.
    GraphicBooleaner(Graphic* a, Graphic* b, BooleanMode mode);
    ~GraphicBooleaner();
    GraphicBooleaner(const GraphicBooleaner&) = delete;
    GraphicBooleaner& operator=(const GraphicBooleaner&) = delete;

    // For each intersection in list order, the span index of its first
    // curve (repeats kept). These are span indices of A as it was given only
    // when nothing was inserted (CreatePoints, FindIntersections).
    std::vector<unsigned int> intersectedSpans() const;

    // The steps the constructor runs; each expects the state the previous
    // ones leave.
    void findIntersections();
    void createPoints();
    void doIntersect();
    void populateBooleanSegments();
    void findOverlaps();
    void doUnion();
    void doSubtract(bool bMinusA);
    void doRemoveIntersecting();
    void doRemoveStubs();

    // Owned; one record per place where the outlines meet (the two ends of
    // a stretch along which they coincide count as such places).
    std::vector<std::unique_ptr<FBBezierIntersection>> intersections;
    // One curve per span, segments in order. The intersections point into
    // these lists, which therefore never grow after they are built.
    std::vector<FBBezierCurve> curves1;
    std::vector<FBBezierCurve> curves2;
    std::vector<BooleanSegment> booleanSegments;
    std::unique_ptr<Graphic> initialA; // A as it was on entry
    Graphic* graphicA = nullptr;       // not owned
    std::unique_ptr<Graphic> graphicB; // the working copy of B
    BooleanMode mode = FindIntersections;

private:
    // What the side test learnt about one segment of the merged graphic.
    struct SegmentSides {
        bool fromA = false;   // made from a segment of A (else of B)
        bool bounds = false;  // part of a closed outline, so it has an inside
        bool sampled = false; // the side test could be made
        point_d plus;         // the point just left of the segment
        point_d minus;        // ... and the point just right of it
        point_d at;           // where the side points were taken
        point_d unitNormal;   // towards plus
        double offset = 0.0;  // how far off the segment they lie
        // Whether A (0, 1) and B (2, 3) hold the point left (even) or right
        // (odd) of the segment, asked only when an answer needs it:
        // -1 until asked.
        std::int8_t holds[4] = {-1, -1, -1, -1};
    };
    enum Side { APlus = 0, AMinus = 1, BPlus = 2, BMinus = 3 };
    bool sideHolds(SegmentSides& sides, Side which) const;
    // Whether the region the mode describes holds the point on the plus
    // (or minus) side of a segment, from whether A and B hold it.
    bool resultHolds(SegmentSides& sides, bool plus) const;
    void sampleSides();
    // Takes the side points again at another distance from the segment,
    // forgetting the answers given for the old ones.
    static void placeSides(SegmentSides& sides, double offset);
    // Keeps a closed-outline segment exactly when the result differs on its
    // two sides; free-ended lines follow the inside tests.
    void selectByRegion(const std::vector<bool>& lineRejected);
    // Gives outlines of the result that only touch at a point their own
    // copies of that point, so that no face between them is filled.
    void separateTouchingOutlines(const std::vector<std::uint32_t>& kept, const std::vector<bool>& forward);
    void searchAgainWhereOdd(const std::vector<std::pair<std::uint32_t, std::uint32_t>>& pairs);
    void refineAndDeduplicate(std::vector<std::unique_ptr<FBBezierIntersection>>& found);

    void splitAtCrossings(const std::vector<bool>& cut);
    void insertCrossingPoints(Graphic& graphic, std::vector<FBBezierCurve>& curves, bool first);
    void findEndPointIndices();
    // Removes the segments at the given ascending positions and tidies A.
    void removeAndTidy(const std::vector<unsigned int>& positions);

    // Points inserted into each curve's span, parallel to the curve lists.
    std::vector<unsigned int> m_inserted1;
    std::vector<unsigned int> m_inserted2;
    std::vector<SegmentSides> m_sides; // parallel to booleanSegments
    BooleanRegion m_regionA;
    BooleanRegion m_regionB;
    double m_scale = 1.0; // size of the two graphics together
    point_d m_origin;     // the curves' coordinates are relative to it
    double m_engineScale = 1.0; // and scaled by this
    double m_weldShift = 0.0; // farthest a point moved when crossings were welded
    bool m_pathsTracedLater = false; // set by the constructor for modes that recalculate at the end
};

} // namespace krel
