#pragma once
// The scene whose layers composite into one raster.
//
// Scaffolding: only the construction exists; compositing comes with raster
// scenes proper.

#include "studio/document/scene.h"

namespace krel {

class RasterScene : public Scene
{
public:
    static const QByteArray TypeName;

    RasterScene();
    // The caller owns the scene.
    static RasterScene* create();

    void processLayers() override;
};

} // namespace krel
