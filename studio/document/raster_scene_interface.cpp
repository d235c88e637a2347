// The parameter panel of a raster scene, laid out through the installed
// sheet builder like every other model's panel.

#include "studio/document/raster_scene.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

void RasterScene::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    Scene::layoutParameters(cache, layout);
    if (!layout)
        return;
    SheetGroup(cache, QStringLiteral("Render")).add(GammaParameter).addTo(layout);
}

} // namespace krel
