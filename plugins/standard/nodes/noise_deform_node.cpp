/*
 * Displaces the masked points of a graphic by noise. The parameter methods layer three sources:
 * the base class, the shared noise features numbered from NoiseBase, and this node's own variable
 * name. evaluateGraphic() sets up a generator from the cached values, turns the mask into blocks
 * of point indices, moves those points and then refreshes the geometry. Its generator, masks and
 * weights are local, so nothing is kept in the node between calls.
 */
#include "plugins/standard/nodes/noise_deform_node.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/parameters/variable_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/graphic_mask.h"
#include "kernel/noise/noise_generator.h"

#include <vector>

namespace krel::standard {

const QByteArray NoiseDeformNode::IdType = QByteArrayLiteral("krel.plugin.node.noise_deformer");

NoiseDeformNode::NoiseDeformNode() : MaskedVirudiModifierNode(IdType, 0) {}

NodeInformation NoiseDeformNode::info()
{
    using C = NodeInformation::NodeCategoryIds;
    return kindInformation<NoiseDeformNode>({C::Virudi, C::Deformer}, DataGraphic, DataGraphic);
}

void NoiseDeformNode::init()
{
    MaskedVirudiModifierNode::init();
    NoiseNodeFeatures::init(NoiseBase, this);
    addParameter(new VariableParameter(AmountVariableParameter, VariableDouble, PointComponent,
                                       VariableParameter::DefaultInputPort, QString(), QString(), 0x82));
    // Comes after NoiseNodeFeatures::init(), so that 20 is the amount a new node starts with.
    setParameterValue(NoiseBase + NoiseNodeFeatures::Amount, QVariant(20));
}

// The first source to answer wins: shared noise features, then the row below, then the base class.
// The noise features report through `handled`, so even an invalid value from them is final,
// whereas an invalid answer from the row passes the question on to the base.
QVariant NoiseDeformNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    bool handled = false;
    const QVariant shared = NoiseNodeFeatures::parameterData(NoiseBase, id, role, &handled);
    if (handled)
        return shared;
    using namespace krel::rows;
    static const ParameterRow rows[] = {{AmountVariableParameter, plain("Amount Variable")}};
    const QVariant answer = rowData(rows, id, role);
    return answer.isValid() ? answer : MaskedVirudiModifierNode::parameterData(id, role);
}

void NoiseDeformNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    MaskedVirudiModifierNode::layoutModifierParameters(cache, layout);
    if (!layout)
        return;
    NoiseNodeFeatures::layoutParameters(NoiseBase, cache, layout);
    auto* advanced = new ParameterViewGroup(cache, QStringLiteral("Advanced"));
    advanced->addParameter(AmountVariableParameter);
    layout->addGroup(advanced);
}

void NoiseDeformNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    MaskedVirudiModifierNode::readFromStream(stream, info);
    // Runs once the base has read the stream; it is given the node and the read info, not the
    // stream.
    NoiseNodeFeatures::readData(NoiseBase, this, info);
}

void NoiseDeformNode::evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input,
                                      GraphicMask& output, const EvaluationContext& context) const
{
    Q_UNUSED(output)
    Q_UNUSED(context)
    if (!graphic || !cache)
        return;
    // After the conversion the block numbers are point indices, whatever component the incoming
    // mask selected.
    const GraphicMask points = input.converted(*graphic, PointComponent);
    NoiseGenerator generator(NoiseGenerator::NodeMode);
    NoiseNodeFeatures::initGenerator(NoiseBase, cache, &generator);
    const double amount = generator.amount();
    const std::string variableName = cache->stringValue(AmountVariableParameter).toStdString();

    GraphicMask everything(PointComponent);
    if (points.filled)
        everything.fillIfEmpty(graphic, true);
    // A filled mask takes its entries from `everything`, which was filled for this graphic; any
    // other mask uses its own. This is a reference, so both masks must outlive the loop.
    const std::vector<ComponentMask>& entries = points.filled ? everything.masks : points.masks;

    for (const ComponentMask& entry : entries) {
        // Skipped before the variable lookup, so a graphic with no selected points is not given
        // the variable either.
        if (entry.blocks.empty())
            continue;
        Graphic* target = nullptr;
        // Entries after a graphic that is gone are not looked at: the
        // selection no longer describes this hierarchy.
        if (!Graphic::graphicForGraphicId(entry.graphicId, *graphic, &target) || !target)
            break;
        const std::size_t count = target->points.size();
        std::vector<double> weights(count, 1.0);
        if (!variableName.empty()) {
            // With a variable name set, points start at weight 0, so those without a value get
            // amount 0; without a name all keep weight 1. With amount 20, a value of 0.5 gives
            // that point an amount of 10.
            weights.assign(count, 0.0);
            // Adds the variable, filled with zeros, where the graphic lacks it.
            const auto* variable = target->variable<double>(variableName, PointComponent, 0.0);
            if (variable)
                for (std::size_t i = 0; i < count && i < variable->items.size(); ++i)
                    weights[i] = variable->items[i];
        }
        const trans_affine& t = target->m_transform;
        for (const ComponentMask::MaskBlock& block : entry.blocks) {
            // Stopping here relies on blocks being in ascending order. The test for zero also
            // keeps `count - 1` below from wrapping around.
            if (count == 0 || block.first >= count)
                break;
            // `last` is inclusive and is cut to the existing points: with 10 points, a block from
            // 7 to 12 moves points 7, 8 and 9.
            const std::size_t last = std::min<std::size_t>(block.last, count - 1);
            for (std::size_t i = block.first; i <= last; ++i) {
                point_d& p = target->points[i];
                // With sx 2, sy 1, tx 10 and the other terms 0, point (3, 4) samples the noise at
                // (16, 4). The result is added to the untransformed point, so a d.x of 5 shows as
                // a shift of 10 after the transform.
                const point_d world(p.x * t.sx + p.y * t.shx + t.tx, p.x * t.shy + p.y * t.sy + t.ty);
                const point_d d = generator.noise(world, weights[i] * amount);
                p.x += d.x;
                p.y += d.y;
            }
        }
        target->recalculate();
        // `target` can be a graphic inside the hierarchy, so the bounds of the graphic passed in
        // are rebuilt as well after each changed target.
        graphic->rebuildBounds(true);
    }
}

} // namespace krel::standard
