#pragma once
// The steps of the curve-intersection search: clipping a section against the
// fat lines of another, trimming collinear straight sections, recognising
// coinciding sections and the search itself. Sections are always re-derived
// from their curve's base record and current parameter range.

#include "kernel/geometry/fb_bezier_curve.h"
#include "kernel/geometry/fb_geometry.h"

namespace krel {

// Clips `section` against the fat lines of `source`. On a hit, `range` (in
// the parameters of `original`) shrinks to what can still meet the source
// and the returned section is `original` over that range; on a miss the
// range is unchanged, `hit` is false and `section` comes back.
FBBezierCurveData FBBezierCurveDataClipToFatLines(const FBBezierCurveData& section, const FBBezierCurveData& source,
                                                  const FBBezierCurveData& original, FBRange& range, bool* hit);

// Narrows two straight collinear sections (and their ranges) to their
// common part; true when they overlap.
bool FBBezierCurveDataTrimCollinearLines(FBRange& usRange, FBRange& themRange, const FBBezierCurveData& usOriginal,
                                         const FBBezierCurveData& themOriginal, FBBezierCurveData& us,
                                         FBBezierCurveData& them);

// True when the sections coincide; a new range record is then stored
// through `destination` when one is given.
bool FBBezierCurveDataRecordOverlap(FBBezierIntersectRange** destination, const FBRange& usRange,
                                    const FBRange& themRange, FBBezierCurve* usCurve, FBBezierCurve* themCurve,
                                    FBBezierCurveData us, FBBezierCurveData them);

// Looks for a partial overlap of the two whole curves through closest
// locations; on success both ranges are replaced by the overlap.
bool FBBezierCurveDataFindOverlap(FBBezierIntersectRange** destination, FBRange& usRange, FBRange& themRange,
                                  FBBezierCurve* usCurve, FBBezierCurve* themCurve, FBBezierCurveData us,
                                  FBBezierCurveData them);

// `count` clipping passes that tolerate misses; only the ranges change.
void FBBezierCurveDataExtraClipPasses(int count, FBRange& usRange, FBRange& themRange,
                                      const FBBezierCurveData& usOriginal, const FBBezierCurveData& themOriginal,
                                      FBBezierCurveData us, FBBezierCurveData them, FBBezierCurveData previousUs,
                                      FBBezierCurveData previousThem);

// One level of the search (see FBBezierCurve::intersectionsWithBezierCurve).
void FBBezierCurveDataFindIntersections(FBBezierCurveData us, FBBezierCurveData them, FBRange& usRange,
                                        FBRange& themRange, FBBezierCurve* originalUs, FBBezierCurve* originalThem,
                                        FBBezierIntersectRange** intersectRange, int depth,
                                        FBCurveIntersectionBlock outputBlock, bool* stop);

} // namespace krel
