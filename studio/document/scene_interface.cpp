// The parameter panel of a scene, laid out through the installed sheet
// builder like every other model's panel.

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

void Scene::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (layout) {
        SheetGroup group(cache, translateString(TypeName));
        group.add({SizeParameter, ResizeParameter, DpiParameter, UnitParameter, FirstFrameParameter,
                   LastFrameParameter, FrameRateParameter, DefaultKeyTypeParameter, TransparentParameter});
        // The colour only matters for an opaque background, the channel
        // editor only for raster scenes.
        if (cache && !cache->boolValue(TransparentParameter))
            group.add(BackgroundColorParameter);
        if (cache && cache->defaultOutputDataType(0) == DataRaster)
            group.add(ChannelEditorParameter);
        group.addTo(layout);
    }
    Graph::layoutParameters(cache, layout);
}

} // namespace krel
