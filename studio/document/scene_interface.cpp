// The parameter panel of a scene, laid out through the installed sheet
// builder like every other model's panel.

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

void Scene::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed();
    if (layout && sheets) {
        SheetGroup group(cache, translateString(TypeName));
        group.add({SizeParameter, ResizeParameter, DpiParameter, UnitParameter, FirstFrameParameter,
                   LastFrameParameter, FrameRateParameter, DefaultKeyTypeParameter, TransparentParameter});
        // The colour only matters for an opaque background, the channel
        // editor only for raster scenes.
        if (cache && !sheets->cacheValue(cache, TransparentParameter).toBool())
            group.add(BackgroundColorParameter);
        if (cache && sheets->cacheOutputType(cache, 0) == DataRaster)
            group.add(ChannelEditorParameter);
        group.addTo(layout);
    }
    Graph::layoutParameters(cache, layout);
}

} // namespace krel
