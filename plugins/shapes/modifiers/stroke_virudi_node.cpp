/*
 * Strokes each unmerged path of a copied input graphic and puts the resulting outlines in place of
 * the copy's content. The stroke settings come from the material parameter, which
 * initDefaultConnection fills from the owning layer. During evaluate the copy serves first as the
 * source of variables, transform and paths, and is emptied only when all outlines have been
 * collected, so that order has to stay.
 */
#include "plugins/shapes/modifiers/stroke_virudi_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/value_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/paint/material.h"
#include "kernel/render/path_converter.h"
#include "kernel/stroke/complex_stroker.h"

namespace krel::shapes {

const QByteArray StrokeVirudiNode::IdType = QByteArrayLiteral("krel.plugin.node.stroke_virudi");

namespace {

constexpr ParameterRow StrokeVirudiSheet[] = {
    {StrokeVirudiNode::MaterialParameterId, plain("Material")},
};

} // namespace

StrokeVirudiNode::StrokeVirudiNode() : ParameterSheetNode<SceneNode>(IdType, StrokeVirudiSheet, 0x1000) {}

void StrokeVirudiNode::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, InputPort, QStringLiteral("Input"), InputDirection));
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
    addParameter(new MaterialParameter(MaterialParameterId, Material(), ValueDirtyFlags));
}

void StrokeVirudiNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Without a cache the node's own group is left out, but the base class still lays out its
    // part.
    if (cache)
        addIdsGroup(cache, layout, IdType, {MaterialParameterId});
    SceneNode::layoutParameters(cache, layout);
}

void StrokeVirudiNode::initDefaultConnection(void* upstream, NodeCache* cache)
{
    SceneNode::initDefaultConnection(upstream, cache);
    // The layer's material is read at this moment and stored as the node's own value. A node
    // without a layer keeps the default Material set in addOwnParameters.
    if (Layer* owner = layer())
        setParameterValue(MaterialParameterId,
                          QVariant::fromValue(owner->parameterValue(Layer::MaterialParameterId).value<Material>()));
}

bool StrokeVirudiNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return SceneNode::setParameterValue(id, value);
}

void StrokeVirudiNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const auto* input = static_cast<const Graphic*>(cache->data(InputPort, 0));
    // The input is read through a const pointer to cached data, so the work is done on a copy. A
    // missing input gives an empty graphic, and the output is still set.
    auto* g = input ? new Graphic(*input) : new Graphic();
    const Material material = cache->value(MaterialParameterId).value<Material>();

    ComplexStroker stroker;
    stroker.loadVariablesFromGraphic(g);
    stroker.stroke = material.stroke();
    // Outlines of all paths gather in this one path, so a single conversion after the loop
    // produces the whole result.
    VertexPath outline;
    const trans_affine placement = g->globalTransform();
    for (const Path& path : g->paths) {
        // A path merged into an enclosing one is stroked as part of it.
        if (path.merged)
            continue;
        stroker.setPath(path, placement);
        const unsigned n = stroker.path.total_vertices();
        for (unsigned i = 0; i < n; ++i) {
            double x = 0.0;
            double y = 0.0;
            const unsigned cmd = stroker.path.vertex(i, &x, &y);
            // A stop command ends the current path only; the outer loop goes on with the next one.
            if (agg::is_stop(cmd))
                break;
            outline.vertices().add_vertex(x, y, cmd);
        }
    }
    // The material stays as it came in; everything else is rebuilt.
    g->clear();
    PathConverter::aggToGraphic(outline, *g, 0, trans_affine());
    cache->setData(OutputPort, g, true, 0);
}

} // namespace krel::shapes
