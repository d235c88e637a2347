/*
 * Loads the image named by the cached path through the plug-in factory and puts a raster on the
 * output port. A failed load still produces output, an empty 0 by 0 RGBA8 raster, so the port does
 * not keep an older picture. Pressing reload marks the node dirty, which leads to a new evaluation
 * and a new read.
 */
#include "plugins/standard/nodes/raster_from_file_node.h"

#include "plugins/standard/nodes/raster_output_port.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/file_parameter_view.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/raster/raster.h"

#include <QFile>

#include <memory>

namespace krel::standard {

const QByteArray RasterFromFileNode::IdType = QByteArrayLiteral("krel.plugin.node.raster_from_file");

using namespace krel::rows;

const ParameterRow RasterFromFileNodeRows[] = {
    {RasterFromFileNode::PathParameter, key("krel.plugin.node.raster_from_file.path")},
    {RasterFromFileNode::ReloadParameter, key("krel.plugin.node.raster_from_file.reload")},
};

RasterFromFileNode::RasterFromFileNode() : WithParameterRows(RasterFromFileNodeRows, IdType, RasterInput)
{
    qCDebug(lcNodes) << "Create raster from file";
}

NodeInformation RasterFromFileNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<RasterFromFileNode>({C::Raster, C::Generator}, 0, DataRaster);
}

void RasterFromFileNode::init()
{
    SceneNode::init();
    // The path starts empty, and evaluating before a file is chosen takes the same route as any
    // other failed load.
    auto* path = new FileParameter(PathParameter, QString(), 0, QByteArray(), 0x82);
    path->setExtensions({QStringLiteral("jpg"), QStringLiteral("png"), QStringLiteral("gif")});
    addParameter(path);
    addParameter(new ButtonParameter(ReloadParameter, 0x82));
    addDataPort(emptyRasterPort(OutputPort, QStringLiteral("Output"), OutputDirection));
}

void RasterFromFileNode::initAfterUserAdded()
{
    SceneNode::initAfterUserAdded();
    // The cast gives null if the parameter is not a FileParameter. This runs from the user-added
    // hook and not from init, so init by itself opens no chooser.
    FileParameterView::startPickSession(dynamic_cast<FileParameter*>(parameter(PathParameter)));
}

void RasterFromFileNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    addIdsGroup(cache, layout, IdType, {PathParameter, ReloadParameter});
}

// The base class handles the event first. The test for a null sender matters because parameter()
// could also give null, and two nulls would compare equal and mark the node dirty.
void RasterFromFileNode::receiveEvent(int code, void* sender, void* a, void* b)
{
    SceneNode::receiveEvent(code, sender, a, b);
    // Compared by address: other senders of the code need not be parameters.
    if (code == ParameterValueChanged && sender && sender == parameter(ReloadParameter))
        markDirty();
}

void RasterFromFileNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    if (!cache)
        return;
    const QString path = cache->value(PathParameter).toString();
    QFile file(path);
    // Starts as null so that a loader which sets nothing leaves a testable value.
    Raster* loaded = nullptr;
    const IOResult result = PluginFactory::current()->loadRasterFromFile(&file, &loaded);
    // Takes ownership before the result is checked, so a raster handed back together with a
    // failure is still freed.
    std::unique_ptr<Raster> raster(loaded);
    if (result.first && raster) {
        qCDebug(lcNodes).noquote() << QStringLiteral("loaded image: ") + path;
    } else {
        raster = std::make_unique<Raster>(0, 0, RGBA8, Color());
        qCDebug(lcNodes).noquote() << QStringLiteral("could not open: ") + path;
    }
    SceneNode::evaluate(cache, context);
    // The cache gets its own heap copy, and the loaded raster is freed when this function returns.
    cache->setData(OutputPort, new Raster(*raster), true, 0);
}

} // namespace krel::standard
