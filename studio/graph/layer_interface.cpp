// The parameter panel of a layer: its own, material and advanced groups,
// laid out through the parameter views' installed sheet builder.

#include "studio/core/core.h"
#include "studio/graph/layer.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter_sheet_builder.h"

#include <QColor>

namespace krel {

void Layer::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    layoutLayerParameters(cache, layout);
}

void Layer::layoutLayerParameters(NodeCache* cache, ParameterLayout* layout)
{
    ParameterSheetBuilder* sheets = ParameterSheetBuilder::installed();
    if (!layout || !sheets)
        return;
    // All three groups wear the layer colour of the settings, so a layer's
    // panel stands apart from the panels of the nodes it renders.
    const QVariant fill = applicationSetting("krel.settings.node.fill.layer");
    const QColor background = fill.canConvert<QColor>() ? fill.value<QColor>() : QColor();
    SheetGroup(cache, translateString(TypeName))
        .setBackgroundColor(background)
        .add({PositionParameter, AnchorParameter, ScaleParameter, RotationParameter, BlendingModeParameter,
              VisibilityParameter, OpacityParameter, RenderOrderParameter, ExportParameter})
        .contract(false)
        .addTo(layout);

    SheetGroup material(cache, QStringLiteral("Material"));
    material.setBackgroundColor(background).add(LibraryMaterialParameter);
    // The layer's own material is offered only while no library material
    // stands in for it. A material item is no node, so its address resolves
    // to no object: the walk's success alone tells that the item is there.
    const QVariant library = sheets->cacheValue(cache, LibraryMaterialParameter);
    const GraphAddress address = library.value<GraphAddress>();
    bool resolves = false;
    if (!address.isEmpty())
        address.resolve(&resolves);
    if (!resolves)
        material.add(MaterialParameterId);
    material.add({FillTransformParameter, StrokeTransformParameter}).contract(false).addTo(layout);

    SheetGroup advanced(cache, QStringLiteral("Advanced"));
    advanced.setBackgroundColor(background).add({FilterModeParameter, UseCustomGammaParameter});
    if (sheets->cacheValue(cache, UseCustomGammaParameter).toBool())
        advanced.add(GammaParameter);
    advanced.add({ColorParameterId, ScaleStrokesParameter}).contract(false).addTo(layout);
}

} // namespace krel
