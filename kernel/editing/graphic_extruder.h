#pragma once
// Extrudes selected parts of a graphic. Selected spans are gathered into
// chunks (runs along a path) and pushed out along their normals, by a
// per-point distance or by one offset vector: either as an offset copy
// joined to the run by two side spans, or by detaching the run and moving
// it, so that the detached ends become the side spans. Selected points get
// a new one-span segment to a moved copy of themselves. Every operation
// returns a mask of what it made.

#include "kernel/geometry/primitives.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/graphic/span.h"

#include <cstdint>
#include <string>
#include <vector>

namespace krel {

class Graphic;

class GraphicExtruder {
public:
    struct ChunkPoint {
        std::uint32_t index = 0;
        point_d position {0.0, 0.0}; // where the point was when the chunk was made
    };

    struct ExtrudeChunk {
        std::vector<ChunkPoint> points;
        std::uint32_t startSpan = 0; // the run's first span
        std::uint32_t endSpan = 0;   // the span after the run's last span
    };

    GraphicExtruder() = default;

    // Appends the runs of selected spans of every unoriented path: one per
    // span, or with `joinAdjacent` one per run of neighbouring spans.
    void chunkify(ComponentMask& spanMask, Graphic* graphic, std::vector<ExtrudeChunk>* chunks, bool joinAdjacent);
    // The segment from the chunk's first point through the new points
    // firstNew..lastNew to its last point; selects its spans between new points.
    // The spans from a run's first point through the new points
    // `firstNew`..`lastNew` to its last point; none when an end is missing.
    static std::vector<Span> joiningSpans(const ExtrudeChunk& chunk, const Graphic& g, std::uint32_t firstNew,
                                          std::uint32_t lastNew);
    void createSpans(ExtrudeChunk& chunk, Graphic* graphic, std::uint32_t firstNew, std::uint32_t lastNew,
                     ComponentMask& out);
    // Detaches the run at both ends by zero-length spans, keeping every
    // chunk of the list in step with the new spans and points.
    void splitChunk(ExtrudeChunk& chunk, Graphic* graphic, std::vector<ExtrudeChunk>& chunks);

    GraphicMask extrudeSpansAlongNormal(GraphicMask& mask, Graphic* graphic, double distance, bool keepSource,
                                        bool joinAdjacent);
    GraphicMask extrudeSpansAlongNormal(GraphicMask& mask, Graphic* graphic, std::string variableName,
                                        bool keepSource, bool joinAdjacent);
    GraphicMask extrudeSpansByOffset(GraphicMask& mask, Graphic* graphic, const point_d& offset, bool keepSource,
                                     bool joinAdjacent);
    GraphicMask extrudePointsAlongNormal(GraphicMask& mask, Graphic* graphic, std::string variableName);
    GraphicMask extrudePointsAlongNormal(GraphicMask& mask, Graphic* graphic, double distance);
    GraphicMask extrudePointsByOffset(GraphicMask& mask, Graphic* graphic, const point_d& offset);

private:
    GraphicMask extrudeSpans(GraphicMask& mask, Graphic* graphic, const std::string* variableName,
                             const point_d& offset, bool keepSource, bool joinAdjacent);
    GraphicMask extrudePoints(GraphicMask& mask, Graphic* graphic, const std::string* variableName,
                              const point_d& offset);
};

} // namespace krel
