// The parameter panels of viewport layers, the viewport's own layers'
// among them, built through the parameter views' installed sheet builder;
// and the component selection tool's options bar.

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameters/parameter_sheet_builder.h"
#include "studio/viewport/background_layer.h"
#include "studio/viewport/component_selection_tool.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/scene_frame_layer.h"
#include "studio/viewport/viewport_layer.h"

#include <initializer_list>

namespace krel {

namespace {

// The one group of a layer's panel, titled after the layer.
SheetGroup layerPanelGroup(AbstractParameterModel* model, ParameterLayout* layout, const QByteArray& layerId,
                           std::initializer_list<unsigned int> ids)
{
    SheetGroup group(model, translateString(layerId));
    group.add(ids).addTo(layout);
    return group;
}

} // namespace

void ViewportLayer::buildInterface(QWidget* parent, NodeCache* cache)
{
    if (ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed())
        sheets->buildPanel(parent, [&](ParameterLayout* layout) { layoutParameters(cache, layout); });
}

void BackgroundLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    layerPanelGroup(model, layout, TypeName, {0, 1, 2, 3}).expand(false);
}

void GridLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    layerPanelGroup(model, layout, TypeName, {0, 2, 1, 3});
}

void SceneFrameLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    layerPanelGroup(model, layout, TypeName, {0, 4, 1, 2, 3});
}

void GuideLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    layerPanelGroup(model, layout, TypeName, {0, 1, 2, 3});
}

void ComponentSelectionTool::buildToolbar(ParameterToolbar* toolbar)
{
    if (ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed(); sheets && toolbar)
        sheets->addToolbarParameter(toolbar, this, ModeParameter);
}

} // namespace krel
