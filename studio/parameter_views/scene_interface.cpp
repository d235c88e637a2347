// The parameter panels of layers and scenes. They live with the parameter
// views, which the document model below knows only by name.

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

namespace krel {

void Layer::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    layoutLayerParameters(cache, layout);
}

void Layer::layoutLayerParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    // All three groups wear the layer colour of the settings, so a layer's
    // panel stands apart from the panels of the nodes it renders.
    const QVariant fill = applicationSetting("krel.settings.node.fill.layer");
    const QColor background = fill.canConvert<QColor>() ? fill.value<QColor>() : QColor();
    auto* own = new ParameterViewGroup(cache, translateString(TypeName));
    own->setBackgroundColor(background);
    for (unsigned int id : {PositionParameter, AnchorParameter, ScaleParameter, RotationParameter,
                            BlendingModeParameter, VisibilityParameter, OpacityParameter, RenderOrderParameter,
                            ExportParameter})
        own->addParameter(id);
    own->contractGroup(false);
    layout->addGroup(own);

    auto* material = new ParameterViewGroup(cache, QStringLiteral("Material"));
    material->setBackgroundColor(background);
    material->addParameter(LibraryMaterialParameter);
    // The layer's own material is offered only while no library material
    // stands in for it. A material item is no node, so its address resolves
    // to no object: the walk's success alone tells that the item is there.
    const QVariant library = cache ? cache->value(LibraryMaterialParameter) : QVariant();
    const GraphAddress address = library.value<GraphAddress>();
    bool resolves = false;
    if (!address.isEmpty())
        address.resolve(&resolves);
    if (!resolves)
        material->addParameter(MaterialParameterId);
    material->addParameter(FillTransformParameter);
    material->addParameter(StrokeTransformParameter);
    material->contractGroup(false);
    layout->addGroup(material);

    auto* advanced = new ParameterViewGroup(cache, QStringLiteral("Advanced"));
    advanced->setBackgroundColor(background);
    advanced->addParameter(FilterModeParameter);
    advanced->addParameter(UseCustomGammaParameter);
    if (cache && cache->boolValue(UseCustomGammaParameter))
        advanced->addParameter(GammaParameter);
    advanced->addParameter(ColorParameterId);
    advanced->addParameter(ScaleStrokesParameter);
    advanced->contractGroup(false);
    layout->addGroup(advanced);
}

void Scene::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (layout) {
        auto* group = new ParameterViewGroup(cache, translateString(TypeName));
        for (unsigned int id : {SizeParameter, ResizeParameter, DpiParameter, UnitParameter, FirstFrameParameter,
                                LastFrameParameter, FrameRateParameter, DefaultKeyTypeParameter,
                                TransparentParameter})
            group->addParameter(id);
        // The colour only matters for an opaque background, the channel
        // editor only for raster scenes.
        if (cache && !cache->boolValue(TransparentParameter))
            group->addParameter(BackgroundColorParameter);
        if (cache && cache->defaultOutputDataType(0) == DataRaster)
            group->addParameter(ChannelEditorParameter);
        layout->addGroup(group);
    }
    Graph::layoutParameters(cache, layout);
}

} // namespace krel
