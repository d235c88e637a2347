#pragma once
// Runs every region mode of the boolean operation on a pair and compares
// the results' areas with the scan-line reference.

#include "boolean_area.h"

#include "kernel/boolean/graphic_booleaner.h"

#include <algorithm>
#include <iterator>
#include <sstream>
#include <string>

namespace krel::test {

// The region modes and the area each should have from A's, B's and the
// common area.
struct RegionMode {
    GraphicBooleaner::BooleanMode mode;
    const char* name;
};
inline const RegionMode kRegionModes[] = {{GraphicBooleaner::Union, "union"},
                                   {GraphicBooleaner::SubtractAMinusB, "A-B"},
                                   {GraphicBooleaner::SubtractBMinusA, "B-A"},
                                   {GraphicBooleaner::IntersectionRemove, "common"}};

inline double expectedArea(GraphicBooleaner::BooleanMode mode, const PairAreas& r)
{
    switch (mode) {
    case GraphicBooleaner::Union:
        return r.a + r.b - r.both;
    case GraphicBooleaner::SubtractAMinusB:
        return r.a - r.both;
    case GraphicBooleaner::SubtractBMinusA:
        return r.b - r.both;
    default:
        return r.both;
    }
}

struct PairOutcome {
    bool ok = true;
    std::string message;
};

// Runs every region mode on the pair and compares the result's area with
// the reference; also checks the area identities among the results.
// `areas` (when given) receives the four results' areas in the order of
// kRegionModes.
inline PairOutcome checkPair(const Graphic& a, const Graphic& b, const std::string& label, double* areas = nullptr)
{
    PairOutcome out;
    bounds_d box = a.bounds;
    box.include(b.bounds);
    const double extent = std::max(box.x2 - box.x1, box.y2 - box.y1);
    const double flatness = 1e-5 * extent;
    const ScanLines lines = scanLinesOver(box, 400);
    const PairAreas reference = pairAreas(a, b, lines, flatness);
    const double tolerance = 1e-3 * (reference.a + reference.b) + 1e-9 * extent * extent;

    double got[4] = {};
    for (int m = 0; m < 4; ++m) {
        Graphic result = a;
        {
            GraphicBooleaner op(&result, const_cast<Graphic*>(&b), kRegionModes[m].mode);
        }
        std::size_t free = 0;
        got[m] = scanArea(result, lines, flatness, &free);
        const double want = expectedArea(kRegionModes[m].mode, reference);
        if (free != 0 || !(std::fabs(got[m] - want) <= tolerance)) {
            std::ostringstream s;
            s << label << " " << kRegionModes[m].name << ": area " << got[m] << ", expected " << want
              << " (|A| " << reference.a << ", |B| " << reference.b << ", common " << reference.both << "), "
              << free << " open ends\n";
            out.ok = false;
            out.message += s.str();
        }
    }
    if (areas)
        std::copy(std::begin(got), std::end(got), areas);
    // |A u B| = |A| + |B| - |A n B| and |A - B| = |A| - |A n B|, from the
    // results alone.
    if (!(std::fabs(got[0] - (reference.a + reference.b - got[3])) <= 2 * tolerance)
        || !(std::fabs(got[1] - (reference.a - got[3])) <= 2 * tolerance)) {
        out.ok = false;
        out.message += label + ": area identities fail\n";
    }
    return out;
}

} // namespace krel::test
