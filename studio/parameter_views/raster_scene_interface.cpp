// The parameter panel of a raster scene. It lives with the parameter
// views, which the scene below knows only by name.

#include "studio/document/raster_scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

void RasterScene::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    Scene::layoutParameters(cache, layout);
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, QStringLiteral("Render"));
    group->addParameter(GammaParameter);
    layout->addGroup(group);
}

} // namespace krel
