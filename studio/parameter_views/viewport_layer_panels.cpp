// The parameter panels of the viewport's own layers: defined with the
// parameter panels because the layers' floor cannot include them.

#include "studio/core/core.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/viewport/background_layer.h"
#include "studio/viewport/grid_layer.h"
#include "studio/viewport/guide_layer.h"
#include "studio/viewport/scene_frame_layer.h"

#include <initializer_list>

namespace krel {

namespace {

// Fills the group in the order of the ids and puts it into the layout. The layout is used without
// a test, so it must not be null. The group is returned so that a caller can still set its state.
ParameterViewGroup* layerPanelGroup(AbstractParameterModel* model, ParameterLayout* layout, const QByteArray& layerId,
                                    std::initializer_list<unsigned int> ids)
{
    auto* group = new ParameterViewGroup(model, translateString(layerId));
    for (unsigned int id : ids)
        group->addParameter(id);
    layout->addWidget(group);
    return group;
}

} // namespace

void BackgroundLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    // The only panel here that asks for its group to be expanded; false means without animation.
    layerPanelGroup(model, layout, TypeName, {0, 1, 2, 3})->expandGroup(false);
}

void GridLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    // The list gives the row order, not the id order: 2 stands before 1.
    layerPanelGroup(model, layout, TypeName, {0, 2, 1, 3});
}

void SceneFrameLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    // Id 4 is shown second, between 0 and 1.
    layerPanelGroup(model, layout, TypeName, {0, 4, 1, 2, 3});
}

void GuideLayer::layoutParameters(AbstractParameterModel* model, ParameterLayout* layout)
{
    layerPanelGroup(model, layout, TypeName, {0, 1, 2, 3});
}

} // namespace krel
