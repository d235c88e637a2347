/*
 * Puts a copy of one graphic on each selected point of another, scaled, turned and coloured by
 * what the points carry. evaluate works in two passes: collectClones turns the points into a list
 * of transforms and colours, and the list is composed only if its length fits the budget. Colours
 * take one of two routes, onto each child as it is added, or, for merged output, onto ranges of
 * paths once the composer has finished. That second route relies on the list and the composer's
 * path counts being in the same order.
 */
#include "plugins/shapes/clones/virudi_clone_to_points.h"

#include "plugins/shapes/clones/clone_support.h"
#include "plugins/shapes/commands/path_deform_command.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"

#include <cmath>

namespace krel::shapes {

namespace {

// Every path of `graphic` takes `color` in its "color" variable.
void colorEveryPath(Graphic& graphic, const Color& color)
{
    // A copy that already carries path colours of its own has them
    // replaced: a second variable of the same name would never be read.
    if (auto* own = graphic.variableIfExists<Color, VariableColor>("color", PathComponent)) {
        // The default and the items are both replaced, with one item per path, so no path keeps an
        // earlier colour.
        own->defaultValue = color;
        own->items.assign(graphic.paths.size(), color);
        return;
    }
    graphic.createVariable<Color, VariableColor>("color", PathComponent, color);
}

} // namespace

const QByteArray VirudiCloneToPoints::IdType = QByteArrayLiteral("krel.plugin.node.virudi_clone_to_points");

namespace {

constexpr ParameterRow VirudiCloneToPointsSheet[] = {
    {VirudiCloneToPoints::MaskParameterId, kindKey(".point_mask")},
    {VirudiCloneToPoints::AlignParameter, kindKey(".align_to_normals")},
    {VirudiCloneToPoints::MergeParameter, kindKey(".merge")},
    {VirudiCloneToPoints::PreTranslateParameter, kindKey(".pre_translate")},
    {VirudiCloneToPoints::PreRotateParameter, kindKey(".pre_rotate")},
    {VirudiCloneToPoints::ScaleVariableParameter, plain("Scale")},
    {VirudiCloneToPoints::RotateVariableParameter, plain("Rotate")},
};

} // namespace
const QByteArray VirudiCloneToPoints::CommandId = QByteArrayLiteral("krel.plugin.command.virudi_clone_to_points");

VirudiCloneToPoints::VirudiCloneToPoints()
    : MaskedCloneNode(IdType, VirudiCloneToPointsSheet, {PointPort, PointComponent, false}, PreTranslateParameter)
{
}

NodeInformation VirudiCloneToPoints::info()
{
    NodeInformation info = shapesNodeInfo(IdType, [] { return new VirudiCloneToPoints(); },
                                          NodeInformation::NodeCategoryIds::Modifier, DataGraphic);
    info.commandId = CommandId;
    info.commandFactory = [](CommandContainer* container) -> Command* {
        return new PickAndAppendNodeCommand(pickVectorStep(PointPort, QStringLiteral("Pick the points")), container,
                                            CommandId, IdType, Command::VirudiSelection, 0);
    };
    return info;
}

void VirudiCloneToPoints::init()
{
    initCloneBase(QStringLiteral("Point Input"), OutputPort, {AlignParameter, MergeParameter, PreRotateParameter});
    // The value is the name of a point variable, not a number. Points that carry variables called
    // "scale" and "rotation" therefore drive the copies without further setup.
    addParameter(new VariableParameter(ScaleVariableParameter, VariableDouble, PointComponent, PointPort,
                                       QStringLiteral("scale"), QString(), ValueDirtyFlags));
    addParameter(new VariableParameter(RotateVariableParameter, VariableDouble, PointComponent, PointPort,
                                       QStringLiteral("rotation"), QString(), ValueDirtyFlags));
}

void VirudiCloneToPoints::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!cache || !layout)
        return;
    addIdsGroup(cache, layout, IdType,
                {MaskParameterId, AlignParameter, MergeParameter, PreTranslateParameter, PreRotateParameter});
    auto* variables = new ParameterViewGroup(cache, QStringLiteral("Variables"));
    variables->addParameter(ScaleVariableParameter);
    variables->addParameter(RotateVariableParameter);
    layout->addWidget(variables);
}

// Walks the selected points graphic by graphic and appends one clone for each. The limit is tested
// before a point is added, so exactly `limit` points still return true and one more returns false.
// `points` may be changed, since normals can be built on it.
bool VirudiCloneToPoints::collectClones(NodeCache* cache, Graphic& points, const trans_affine& sourceTransform,
                                        std::size_t limit, std::vector<PointClone>& out) const
{
    const GraphicMask selected = resolveCloneMask(this, cache, MaskParameterId, points, PointComponent);
    const bool align = cache->boolValue(AlignParameter);
    const point_d q = cache->pointValue(PreTranslateParameter);
    const double a = cache->doubleValue(PreRotateParameter) * M_PI / 180.0;
    const QString scaleName = cache->stringValue(ScaleVariableParameter);
    const QString rotateName = cache->stringValue(RotateVariableParameter);
    // The pre-translation is subtracted, which makes it an anchor: with q at (50, 20), that spot
    // of the transformed source goes to the origin, is the fixed point of the scaling and
    // rotation, and ends on the clone's point.
    const trans_affine base = sourceTransform * trans_affine::translation(-q.x, -q.y);

    for (MaskComponentGraphicIterator<PointComponent> it(selected, points); it.graphicValid; it.nextGraphic()) {
        Graphic& graphic = *it.graphic;
        // Normals the graphic already carries are kept; they are built only where missing.
        if (!graphic.variableIfExists<vector_d, VariableVector>("normal", PointComponent))
            graphic.rebuildNormals();
        const VectorVariable* normals =
            graphic.variable<vector_d, VariableVector>("normal", PointComponent, vector_d(0.0, 0.0));
        // Looked up again for each graphic, because variables belong to a graphic. A null result
        // leaves the scale at 1 or adds no turn.
        const DoubleVariable* scaleVariable = clonePointVariable(graphic, scaleName);
        const DoubleVariable* rotateVariable = clonePointVariable(graphic, rotateName);
        const ColorVariable* colors = graphic.variableIfExists<Color, VariableColor>("color", PointComponent);
        for (; it.componentValid; it.nextComponent()) {
            if (out.size() >= limit)
                return false;
            const std::uint32_t i = it.index;
            const point_d& p = graphic.points[i];
            const double s = scaleVariable ? scaleVariable->value(i) : 1.0;
            double turn = a;
            if (align) {
                const vector_d& n = normals->value(i);
                // atan2 already gives radians, unlike the two degree values. A pre-rotation of 30,
                // a normal of (0, 1) and a variable of 15 add up to 135 degrees.
                turn += std::atan2(n.y, n.x);
            }
            if (rotateVariable)
                turn += rotateVariable->value(i) * M_PI / 180.0;
            PointClone clone;
            clone.transform = base * trans_affine::scaling(s) * trans_affine::rotation(turn)
                              * trans_affine::translation(p.x, p.y);
            if (colors) {
                // The flag tells evaluate that this colour came from a point, so clones of
                // uncoloured points are left as they are.
                clone.color = colors->value(i);
                clone.colored = true;
            }
            out.push_back(clone);
        }
    }
    return true;
}

void VirudiCloneToPoints::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const Graphic& source = cloneSourceOf(cache, SourcePort);
    Graphic* output = newCloneOutput(this);
    // A private copy, because collectClones may modify it while the cached input has to stay
    // unchanged.
    Graphic points(cloneSourceOf(cache, PointPort));
    const std::uint64_t weight = clonePointWeight(source);
    std::vector<PointClone> clones;
    // Asking for one more than the limit makes an excess visible without listing every point: with
    // a limit of 1000 and 5000 points the list stops at 1001, and that length is what the budget
    // check sees. The returned flag is not needed for this.
    collectClones(cache, points, source.m_transform, std::size_t(cloneCopyLimit(weight)) + 1, clones);
    if (withinCloneBudget(clones.size(), weight, IdType)) {
        const bool merge = cache->boolValue(MergeParameter);
        CloneComposer composer(source, *output, merge);
        for (const PointClone& clone : clones) {
            Graphic* child = composer.add(clone.transform);
            // Without a child there is nothing to colour yet; merged copies are handled below.
            if (child && clone.colored)
                colorEveryPath(*child, clone.color);
        }
        composer.finish();
        bool anyColor = false;
        for (const PointClone& clone : clones)
            anyColor = anyColor || clone.colored;
        // Skipped when no point had a colour, so the merged graphic is not given a colour variable
        // needlessly.
        if (merge && anyColor) {
            // The paths each merged copy brought take its point's colour.
            auto* pathColors = output->variable<Color, VariableColor>("color", PathComponent, Color(false));
            pathColors->resize(output->paths.size());
            const std::vector<std::uint32_t>& counts = composer.pathsPerCopy();
            std::size_t first = 0;
            // Path counts become consecutive ranges: counts of 2, 3 and 1 give paths 0 to 1, 2 to
            // 4 and 5. An uncoloured clone must still advance `first`, or later colours would land
            // on the wrong paths.
            for (std::size_t k = 0; k < clones.size() && k < counts.size(); ++k) {
                const std::size_t end = std::min(first + counts[k], pathColors->items.size());
                if (clones[k].colored)
                    for (std::size_t path = first; path < end; ++path)
                        pathColors->items[path] = clones[k].color;
                first = end;
            }
        }
    }
    // Also reached when the budget check fails, in which case the output holds no copies.
    cache->setData(OutputPort, output, true, 0);
}

} // namespace krel::shapes
