/*
 * Folds the graphics on input B one after another into a working copy of input A, so the outcome
 * of one boolean is the A operand of the next. evaluate makes the copy, runs the kernel booleaner
 * once per usable connection and puts the result on the output port. The mode parameter also
 * steers the layout, which offers the clean-up switch only in the mode where evaluate reads it.
 */
#include "plugins/shapes/modifiers/boolean_virudi_node.h"

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/option_parameter.h"

#include "kernel/boolean/graphic_booleaner.h"
#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphics_utilities.h"

namespace krel::shapes {

const QByteArray BooleanVirudiNode::IdType = QByteArrayLiteral("krel.plugin.node.graphic_boolean");

namespace {

constexpr ParameterRow BooleanVirudiSheet[] = {
    {BooleanVirudiNode::ModeParameter, common(CommonMode), 0, 0, IconButtons},
    {BooleanVirudiNode::RemoveNonInteriorParameter, plain("Remove Non-Interior Lines")},
};

} // namespace

BooleanVirudiNode::BooleanVirudiNode() : ParameterSheetNode<SceneNode>(IdType, BooleanVirudiSheet, 0x1000) {}

void BooleanVirudiNode::addOwnParameters()
{
    addDataPort(portWithEmptyData(DataGraphic, InputAPort, QStringLiteral("Input A"), InputDirection));
    Port* b = portWithEmptyData(DataGraphic, InputBPort, QStringLiteral("Input B"), InputDirection);
    // Input B takes several connections or none; with none, evaluate passes on a plain copy of A.
    b->setAllowMultiple(true);
    b->setIsOptional(true);
    addDataPort(b);
    addDataPort(portWithEmptyData(DataGraphic, OutputPort, QStringLiteral("Output"), OutputDirection));
    // The position of a name is cast straight to the kernel's mode, so the order must not change:
    // index 3, Intersection, has to stay equal to IntersectionMode. The default index 2 is B Minus
    // A. A change uses the layout flags because it can show or hide the clean-up row.
    addParameter(new OptionParameter(ModeParameter,
                                     translatedOptions(IdType + ".modes",
                                                       {QStringLiteral("Union"), QStringLiteral("A Minus B"),
                                                        QStringLiteral("B Minus A"), QStringLiteral("Intersection"),
                                                        QStringLiteral("Intersection Remove"),
                                                        QStringLiteral("Create Points"),
                                                        QStringLiteral("Find Intersections"),
                                                        QStringLiteral("Remove Stubs")}),
                                     DefaultMode, LayoutDirtyFlags));
    addParameter(new BoolParameter(RemoveNonInteriorParameter, false, ValueDirtyFlags));
}

void BooleanVirudiNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!cache)
        return;
    // The clean-up only means something for the plain intersection.
    if (cache->integerValue(ModeParameter) == IntersectionMode)
        addIdsGroup(cache, layout, IdType, {ModeParameter, RemoveNonInteriorParameter});
    else
        addIdsGroup(cache, layout, IdType, {ModeParameter});
}

void BooleanVirudiNode::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    // The booleaner writes into its first operand, so it gets a copy and the cached input stays as
    // it was. A missing input A counts as an empty graphic.
    const auto* a = static_cast<const Graphic*>(cache->data(InputAPort, 0));
    auto* result = a ? new Graphic(*a) : new Graphic();
    const PortCache* b = cache->port(InputBPort);
    const int connections = b ? b->connections.size() : 0;
    if (connections > 0) {
        const int mode = cache->integerValue(ModeParameter);
        // The order of connections can matter: with B1 and B2 connected, A Minus B gives (A - B1)
        // - B2, while B Minus A gives B2 - (B1 - A).
        for (int i = 0; i < connections; ++i) {
            // A connection without data is skipped, and the result so far carries over to the next
            // one.
            const auto* other = static_cast<const Graphic*>(cache->data(InputBPort, unsigned(i)));
            if (!other)
                continue;
            // The booleaner only reads B, but takes it as a plain pointer.
            const GraphicBooleaner combined(result, const_cast<Graphic*>(other), GraphicBooleaner::BooleanMode(mode));
        }
        // Runs once, after the last connection, and not at all when B is unconnected. The mode is
        // tested again because the switch keeps its stored value while its row is hidden.
        if (mode == IntersectionMode && cache->boolValue(RemoveNonInteriorParameter))
            GraphicsUtilities::removeNonInteriorLines(*result);
    }
    cache->setData(OutputPort, result, true, 0);
}

} // namespace krel::shapes
