/*
 * Hands the plug-in's parameter type, tool, node kinds, commands and raster processes to the
 * framework's registries, in one run of initialize. Apart from the node kinds, which arrive as
 * ready records, an entry pairs a type id with a function that makes the object later. The
 * parameter factory and the plug-in factory are looked up separately, and a null one means its
 * entries are skipped while the rest goes on.
 */
#include "plugins/pixels/plugin/krel_plugin_raster.h"

#include "plugins/pixels/commands/copy_merged_raster_command.h"
#include "plugins/pixels/commands/copy_raster_layer_command.h"
#include "plugins/pixels/commands/create_mask_command.h"
#include "plugins/pixels/commands/cut_raster_layer_command.h"
#include "plugins/pixels/commands/extract_raster_command.h"
#include "plugins/pixels/commands/paste_raster_command.h"
#include "plugins/pixels/nodes/histogram_data.h"
#include "plugins/pixels/nodes/histogram_parameter.h"
#include "plugins/pixels/nodes/histogram_parameter_view.h"
#include "plugins/pixels/plugin/pixel_kinds.h"
#include "plugins/pixels/process/process_add_bg_color.h"
#include "plugins/pixels/process/process_flip.h"
#include "plugins/pixels/process/process_gradient_remap.h"
#include "plugins/pixels/process/process_resize.h"
#include "plugins/pixels/process/process_rotate.h"
#include "plugins/pixels/process/process_trim.h"
#include "plugins/pixels/tools/raster_select_tool.h"

#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/command_factory.h"
#include "studio/plugins/plugin_factory.h"

namespace krel::pixels {

// Passes the name, description and identifier to the base; nothing is registered until initialize
// runs.
KrelPluginRaster::KrelPluginRaster()
    : DescribedPlugin({QStringLiteral("Raster"), QStringLiteral("Adds raster nodes"), QStringLiteral("krel.core.raster")})
{
}

bool KrelPluginRaster::initialize(const PluginContext&)
{
    // The histogram value travels inside stored parameter values, so its
    // type and stream operators come before anything that reads them.
    HistogramData::registerMetaType();
    // The parameter and its view are registered under the same type name, which is what ties them
    // together; changing one key alone would separate them.
    if (ParameterFactory* parameters = ParameterFactory::current()) {
        parameters->registerCustomParameter(HistogramParameter::TypeName, [] { return new HistogramParameter(); });
        parameters->registerCustomParameterView(HistogramParameter::TypeName,
                                                [](AbstractParameterModel* model, Parameter* parameter, int flags) {
                                                    return new HistogramParameterView(model, parameter, flags);
                                                });
    }
    // The registries keep this order: menus and searches list the kinds
    // as they arrive.
    PluginFactory* registry = PluginFactory::installed();
    // The pointer is tested here and again below because the node kinds go in between, through
    // registerNode. Merging the two blocks would change the order of tool, nodes, commands and
    // processes.
    if (registry)
        registry->registerPluginTool(RasterSelectTool::TypeName, &RasterSelectTool::createTool);
    // Runs even when registry is null, since this loop does not use that pointer.
    for (const NodeInformation& info : pixelNodeInfos())
        registerNode(info);
    if (registry) {
        // The id and the template argument must name the same class: nothing here checks that they
        // match, and a mixed pair would make one command under another's id.
        registry->registerPluginCommand(CopyMergedRasterCommand::IdType, &commandFactory<CopyMergedRasterCommand>);
        registry->registerPluginCommand(CopyRasterLayerCommand::IdType, &commandFactory<CopyRasterLayerCommand>);
        registry->registerPluginCommand(CutRasterLayerCommand::IdType, &commandFactory<CutRasterLayerCommand>);
        registry->registerPluginCommand(PasteRasterCommand::IdType, &commandFactory<PasteRasterCommand>);
        registry->registerPluginCommand(CreateMaskCommand::IdType, &commandFactory<CreateMaskCommand>);
        registry->registerPluginCommand(ExtractRasterCommand::IdType, &commandFactory<ExtractRasterCommand>);
        // These lambdas capture nothing and return a new process on each call.
        registry->registerPluginProcessRaster(ProcessResize::IdType, [] { return new ProcessResize(); });
        registry->registerPluginProcessRaster(ProcessRotate::IdType, [] { return new ProcessRotate(); });
        registry->registerPluginProcessRaster(ProcessFlip::IdType, [] { return new ProcessFlip(); });
        registry->registerPluginProcessRaster(ProcessAddBGColor::IdType, [] { return new ProcessAddBGColor(); });
        registry->registerPluginProcessRaster(ProcessGradientRemap::IdType, [] { return new ProcessGradientRemap(); });
        registry->registerPluginProcessRaster(ProcessTrim::IdType, [] { return new ProcessTrim(); });
    }
    // A null factory is not treated as a failure, so the result is true in that case too.
    return true;
}

} // namespace krel::pixels
