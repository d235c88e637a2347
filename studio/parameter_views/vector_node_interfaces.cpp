// The parameter panels of the vector node bases, the built-in vector and
// source nodes, and the shared variable and noise parameter sets. They live
// with the parameter views, which the node kinds below know only by name.

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/variable_generator_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"

#include <initializer_list>

namespace krel {

namespace {

// Hands the ids on in list order, so the lists below also decide the order of the rows. The new
// group has no owner until a layout takes it, which is why the callers test their layout before
// calling this.
ParameterViewGroup* viewGroup(AbstractParameterModel* model, const QString& title,
                              std::initializer_list<unsigned int> ids)
{
    auto* group = new ParameterViewGroup(model, title);
    for (unsigned int id : ids)
        group->addParameter(id);
    return group;
}

} // namespace

// The mask group goes first, then the groups from layoutModifierParameters, then those of
// SceneNode. A null layout returns before either of these calls.
void MaskedVirudiModifierNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    layout->addGroup(viewGroup(cache, translate(2), {MaskParameterId}));
    layoutModifierParameters(cache, layout);
    SceneNode::layoutParameters(cache, layout);
}

// The base groups come first here, unlike in the masked modifiers. The base is called even with a
// null layout; the test covers only the group added here.
void VirudiMaskGeneratorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (layout)
        layout->addGroup(viewGroup(cache, QStringLiteral("Mask Options"), {NameParameter, InvertParameter}));
}

// Same order as in the mask generator, with the mask parameter in the place of the name.
void VirudiMaskModifierNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (layout)
        layout->addGroup(viewGroup(cache, QStringLiteral("Mask Options"), {MaskParameterId, InvertParameter}));
}

void TransformPointsNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    // All six rows share one group, titled with the translated type id.
    layout->addGroup(viewGroup(cache, translateString(IdType),
                               {TranslateParameter, PivotParameter, ScaleParameter, RotateParameter,
                                PivotRotationParameter, PivotScaleParameter}));
}

void SetMaterialNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // The whole masked panel is laid out first, so the material group lands below the mask and the
    // base groups. Added through layoutModifierParameters, it would stand between them.
    MaskedVirudiModifierNode::layoutParameters(cache, layout);
    if (layout)
        layout->addGroup(viewGroup(cache, translateString(IdType), {LibraryMaterialParameter, MaterialParameter}));
}

void EmptyRasterNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (layout)
        layout->addGroup(viewGroup(cache, translateString(IdType),
                                   {WidthParameter, HeightParameter, MatchViewportParameter, ColorParameter,
                                    TransparentParameter}));
}

// The set takes four consecutive ids from base on, and the last of them is shown on top: with base
// 10 the rows are 13, 10, 11, 12. A node using the set must keep all four ids for it.
void VariableSnippet::layoutParameters(const unsigned int& base, NodeCache* cache, ParameterLayout* layout)
{
    if (layout)
        layout->addGroup(viewGroup(cache, QStringLiteral("Variable"), {base + 3, base, base + 1, base + 2}));
}

void VirudiVariableGeneratorNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    VariableSnippet::layoutParameters(VariableTypeParameter, cache, layout);
}

// Ids are base plus an offset, so nodes can place the same set at different ranges. The rows
// follow the mode held during this call; a later change of mode shows other rows only when this
// runs again.
void NoiseNodeFeatures::layoutParameters(const unsigned int& base, NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    auto* group = new ParameterViewGroup(cache, QStringLiteral("Noise"));
    for (unsigned int offset : {Amount, Frequency, Mode})
        group->addParameter(base + offset);
    // Without a cache the mode counts as 0, which matches neither branch, so only the common rows
    // are laid out.
    const int mode = cache ? cache->integerValue(base + Mode) : 0;
    // Mode 5, for example, adds the four fractal rows, mode 6 the two cellular ones, and mode 2
    // nothing.
    if (mode == 1 || mode == 3 || mode == 5 || mode == 9) {
        for (unsigned int offset : {Gain, Lacunarity, Octaves, FractalType})
            group->addParameter(base + offset);
    } else if (mode == 6) {
        for (unsigned int offset : {CellularFunction, CellularReturn})
            group->addParameter(base + offset);
    }
    for (unsigned int offset : {Interpolation, Offset, Scale, Seed, Minimum, Maximum})
        group->addParameter(base + offset);
    layout->addGroup(group);
}

} // namespace krel
