/*
 * Crops an input raster by calling Raster::trimmed with the Padding value and stores the result on
 * the output port. The ports and Padding are declared in init, and evaluate later reads them from
 * the cache by the same ids. The layout step only puts Padding into a view group.
 */
#include "plugins/pixels/nodes/trim_raster_node.h"

#include "plugins/pixels/plugin/pixel_node_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/integer_parameter.h"
#include "studio/parameters/parameter_rows.h"

#include "kernel/raster/raster.h"

namespace krel::pixels {

const QByteArray TrimRasterNode::IdType = QByteArrayLiteral("krel.plugin.node.raster.trim");

using namespace krel::rows;

const ParameterRow TrimRasterNodeRows[] = {
    {TrimRasterNode::PaddingParameter, plain("Padding")},
};

TrimRasterNode::TrimRasterNode() : WithParameterRows(TrimRasterNodeRows, IdType, RasterInput) {}

void TrimRasterNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
    // Padding starts at 0 and is bounded below by 0, so the margin handed to trimmed is not
    // negative.
    addParameter(IntegerParameter::createBoundedMin(PaddingParameter, 0, 0, 0x82));
}

void TrimRasterNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    // Tested before the group is created, so a null layout allocates nothing here.
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, translate(2));
    group->addParameter(PaddingParameter);
    layout->addWidget(group);
}

void TrimRasterNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    // The unchecked cast relies on init declaring this port as DataRaster. A null input yields a
    // default-constructed Raster, so the output port is still set.
    const auto* input = static_cast<const Raster*>(cache->data(InputPort, 0));
    // Cut straight from the input: copying it whole first would write
    // every pixel twice.
    auto* output = input ? input->trimmed(cache->integerValue(PaddingParameter)) : new Raster();
    cache->setData(OutputPort, output, true, 0);
}

} // namespace krel::pixels
