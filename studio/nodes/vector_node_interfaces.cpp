// The parameter panels of the vector node bases, the built-in vector and
// source nodes, and the shared variable and noise parameter sets, laid out
// through the parameter views' installed sheet builder.

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"
#include "studio/nodes/variable_generator_node.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/parameter_sheet_builder.h"

namespace krel {

void MaskedVirudiModifierNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    // The order of the calls is the order in the panel: the mask first, then the subclass's
    // groups, then those of the scene node.
    SheetGroup(cache, translate(2)).add(MaskParameterId).addTo(layout);
    layoutModifierParameters(cache, layout);
    SceneNode::layoutParameters(cache, layout);
}

void VirudiMaskGeneratorNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    // The produced mask is left out of the group because evaluate overwrites it.
    if (layout)
        SheetGroup(cache, QStringLiteral("Mask Options")).add({NameParameter, InvertParameter}).addTo(layout);
}

void VirudiMaskModifierNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    // MaskParameterId is shown here because it is this node's input. OutputMaskParameter is not,
    // being written by evaluate.
    if (layout)
        SheetGroup(cache, QStringLiteral("Mask Options")).add({MaskParameterId, InvertParameter}).addTo(layout);
}

void TransformPointsNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    SheetGroup(cache, translateString(IdType))
        .add({TranslateParameter, PivotParameter, ScaleParameter, RotateParameter, PivotRotationParameter,
              PivotScaleParameter})
        .addTo(layout);
}

void SetMaterialNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    // Overriding layoutParameters and not the hook puts this group after the scene node's groups.
    MaskedVirudiModifierNode::layoutParameters(cache, layout);
    if (layout)
        SheetGroup(cache, translateString(IdType)).add({LibraryMaterialParameter, MaterialParameter}).addTo(layout);
}

void EmptyRasterNode::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (layout)
        SheetGroup(cache, translateString(IdType))
            .add({WidthParameter, HeightParameter, MatchViewportParameter, ColorParameter, TransparentParameter})
            .addTo(layout);
}

void VariableSnippet::layoutParameters(const unsigned int& base, NodeCache* cache, ParameterLayout* layout)
{
    // The ids are offsets from the caller's base, and the fourth is shown first: a base of 10
    // gives 13, 10, 11, 12. The caller must keep four consecutive ids free for the set.
    if (layout)
        SheetGroup(cache, QStringLiteral("Variable")).add({base + 3, base, base + 1, base + 2}).addTo(layout);
}

void VirudiVariableGeneratorNode::layoutModifierParameters(NodeCache* cache, ParameterLayout* layout)
{
    VariableSnippet::layoutParameters(VariableTypeParameter, cache, layout);
}

void NoiseNodeFeatures::layoutParameters(const unsigned int& base, NodeCache* cache, ParameterLayout* layout)
{
    if (!layout)
        return;
    SheetGroup group(cache, QStringLiteral("Noise"));
    for (unsigned int offset : {Amount, Frequency, Mode})
        group.add(base + offset);
    // The mode is read once, while the panel is built, so a new mode changes the rows only when
    // the panel is laid out again. Without a cache, mode 0 is assumed.
    const int mode = cache ? cache->integerValue(base + Mode) : 0;
    // Modes 1, 3, 5 and 9 add the four fractal rows and mode 6 the two cellular rows. Any other
    // mode, such as 4, goes straight on to the common rows below.
    if (mode == 1 || mode == 3 || mode == 5 || mode == 9) {
        for (unsigned int offset : {Gain, Lacunarity, Octaves, FractalType})
            group.add(base + offset);
    } else if (mode == 6) {
        for (unsigned int offset : {CellularFunction, CellularReturn})
            group.add(base + offset);
    }
    for (unsigned int offset : {Interpolation, Offset, Scale, Seed, Minimum, Maximum})
        group.add(base + offset);
    group.addTo(layout);
}

} // namespace krel
