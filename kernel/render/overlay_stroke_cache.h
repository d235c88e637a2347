#pragma once
// Keeps the coverage of the selection overlay's long outlines between
// frames. A viewport redraws its overlay on every hover move while the
// outlines of a selected drawing stay where they are; stroking and
// rasterising 100,000 segments each time costs most of a frame. An outline
// asked for again with the same vertices, transform, width, dash and target
// size is blended from its stored coverage, which gives the pixels a fresh
// stroke gives. Short outlines are stroked as before.
//
// Threading: one owner at a time.

#include "kernel/geometry/trans_affine.h"
#include "kernel/geometry/vertex_path.h"
#include "kernel/raster/raster.h"
#include "kernel/render/render_types.h"

#include <memory>
#include <vector>

namespace krel {

class OverlayStrokeCache {
public:
    OverlayStrokeCache();
    ~OverlayStrokeCache();
    OverlayStrokeCache(const OverlayStrokeCache&) = delete;
    OverlayStrokeCache& operator=(const OverlayStrokeCache&) = delete;

    // As GraphicRenderer::renderAggPath and renderDashedAggPath.
    void stroke(row_accessor<unsigned char>& target, VertexPath& path, const trans_affine& transform,
                const rgba8& color, double width, bool dashed);
    // Forgets the outlines not asked for since the last call: call once a
    // frame, after its strokes.
    void endFrame();

    // Paths with fewer vertices are not kept.
    static constexpr unsigned MinVertices = 2048;

    struct Entry;

private:
    std::vector<std::unique_ptr<Entry>> m_entries;
};

} // namespace krel
