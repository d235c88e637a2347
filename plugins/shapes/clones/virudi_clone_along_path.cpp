/*
 * Places copies of a source along the masked segments of a path, spaced by distance, with scale
 * and rotation taken from point variables or from curves over the segment's length. evaluate
 * copies the path and has collectClones turn it into a flat list of positions, normals, scales and
 * rotations. That list is checked against the point budget before one matrix for each record goes
 * to CloneComposer. The remaining methods declare and lay out the parameters and complete nodes
 * read from older records.
 */
#include "plugins/shapes/clones/virudi_clone_along_path.h"

#include "plugins/shapes/clones/clone_support.h"
#include "plugins/shapes/commands/path_deform_command.h"
#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/core/core.h"
#include "studio/evaluation/node_cache.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/parameter_views/rows_group.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/curve_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include "kernel/graphic/graphic.h"
#include "kernel/graphic/mask_component_graphic_iterator.h"
#include "kernel/graphic/path_iterators.h"

#include <QSet>

#include <cmath>
#include <set>
#include <utility>

namespace krel::shapes {

namespace {

// The exact type is tested first, because asking a variant for a type it cannot supply yields a
// default-constructed curve instead of the fallback.
FalloffCurve alongPathCurve(const NodeCache* cache, unsigned int id, const FalloffCurve& fallback)
{
    const QVariant value = cache->value(id);
    return value.userType() == qMetaTypeId<FalloffCurve>() ? value.value<FalloffCurve>() : fallback;
}

// Flat at 1 on a range of 0 to 1, so copies keep the source's size until the curve is edited.
FalloffCurve alongPathScaleCurve()
{
    FalloffCurve curve(point_d(0.0, 1.0), point_d(1.0, 1.0));
    curve.setValueBounds(bounds_d(0.0, 0.0, 1.0, 1.0));
    return curve;
}

// 360 on a 0..360 range: 129,600 degrees, whole turns that turn nothing.
FalloffCurve alongPathRotateCurve()
{
    FalloffCurve curve(point_d(0.0, 360.0), point_d(1.0, 360.0));
    curve.setValueBounds(bounds_d(0.0, 0.0, 1.0, 360.0));
    return curve;
}

// Tied to PathPort because collectClones looks the name up on the path's graphics and not on the
// clone source.
VariableParameter* alongPathVariable(unsigned int id)
{
    return new VariableParameter(id, VariableDouble, PointComponent, VirudiCloneAlongPath::PathPort, QString(),
                                 QString(), ValueDirtyFlags);
}

} // namespace

const QByteArray VirudiCloneAlongPath::IdType = QByteArrayLiteral("krel.plugin.node.virudi_clone_along_path");
const QByteArray VirudiCloneAlongPath::CommandId = QByteArrayLiteral("krel.plugin.command.virudi_clone_along_path");

namespace {

// Most names are the point clone's, whose texts hold them.
constexpr ParameterRow VirudiCloneAlongPathSheet[] = {
    {VirudiCloneAlongPath::MaskParameterId, key("krel.plugin.node.virudi_clone_to_points.point_mask")},
    {VirudiCloneAlongPath::AlignParameter, key("krel.plugin.node.virudi_clone_to_points.align_to_normals")},
    {VirudiCloneAlongPath::MergeParameter, key("krel.plugin.node.virudi_clone_to_points.merge")},
    {VirudiCloneAlongPath::PreTranslateParameter, key("krel.plugin.node.virudi_clone_to_points.pre_translate")},
    {VirudiCloneAlongPath::PreRotateParameter, key("krel.plugin.node.virudi_clone_to_points.pre_rotate")},
    {VirudiCloneAlongPath::SpacingParameter, plain("Spacing")},
    {VirudiCloneAlongPath::ScaleCurveParameter, plain("Scale")},
    {VirudiCloneAlongPath::ScaleVariableParameter, plain("Scale")},
    {VirudiCloneAlongPath::RotateCurveParameter, plain("Rotate")},
    {VirudiCloneAlongPath::RotateVariableParameter, plain("Rotate")},
    {VirudiCloneAlongPath::ScaleSpacingParameter, plain("Scale Spacing")},
};

} // namespace

// The last value of the masked input makes a mask that falls back to everything a segment mask as
// well.
VirudiCloneAlongPath::VirudiCloneAlongPath()
    : MaskedCloneNode(IdType, VirudiCloneAlongPathSheet, {PathPort, SegmentComponent, true}, PreTranslateParameter)
{
    // Goes with the test in readFromStream: records of version 1 or below are completed there.
    setVersion(2);
}

NodeInformation VirudiCloneAlongPath::info()
{
    NodeInformation info = shapesNodeInfo(IdType, [] { return new VirudiCloneAlongPath(); },
                                          NodeInformation::NodeCategoryIds::Modifier, DataGraphic);
    info.commandId = CommandId;
    info.commandFactory = [](CommandContainer* container) -> Command* {
        return new PickAndAppendNodeCommand(pickVectorStep(PathPort, QStringLiteral("Pick the path")), container,
                                            CommandId, IdType, Command::VirudiSelection, SegmentComponent);
    };
    return info;
}

// The shared parameters come first and this kind's own follow.
void VirudiCloneAlongPath::init()
{
    initCloneBase(QStringLiteral("Segment Input"), OutputPort, {AlignParameter, MergeParameter, PreRotateParameter});
    addParameter(new DoubleParameter(SpacingParameter, 20.0, ValueDirtyFlags));
    addParameter(new CurveParameter(ScaleCurveParameter, alongPathScaleCurve(), ValueDirtyFlags));
    addParameter(new CurveParameter(RotateCurveParameter, alongPathRotateCurve(), ValueDirtyFlags));
    addParameter(new BoolParameter(ScaleSpacingParameter, false, ValueDirtyFlags));
    addParameter(alongPathVariable(ScaleVariableParameter));
    addParameter(alongPathVariable(RotateVariableParameter));
}

// The base must read first, since the set below has to show what the record brought. Each
// parameter is tested by itself, so a record holding some of them gains only the others. They are
// added in the order init uses, and scaled spacing starts off, as it does in a new node.
void VirudiCloneAlongPath::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    SceneNode::readFromStream(stream, info);
    if (info.nodeVersion > 1)
        return;
    // Looked up in the node's own list: the lookup by id would report each
    // parameter these older records are expected to lack.
    QSet<unsigned int> present;
    for (Parameter* p : parameters())
        present.insert(p->id());
    if (!present.contains(ScaleSpacingParameter))
        addParameter(new BoolParameter(ScaleSpacingParameter, false, ValueDirtyFlags));
    if (!present.contains(ScaleVariableParameter))
        addParameter(alongPathVariable(ScaleVariableParameter));
    if (!present.contains(RotateVariableParameter))
        addParameter(alongPathVariable(RotateVariableParameter));
}

void VirudiCloneAlongPath::layoutParameters(NodeCache* cache, ParameterLayout* layout)
{
    SceneNode::layoutParameters(cache, layout);
    if (!cache || !layout)
        return;
    addIdsGroup(cache, layout, IdType,
                {MaskParameterId, SpacingParameter, AlignParameter, MergeParameter, PreTranslateParameter,
                 PreRotateParameter, ScaleSpacingParameter});
    // The curve and variable rows carry the same names, Scale and Rotate, so the group titles are
    // what tells them apart.
    auto* curves = new ParameterViewGroup(cache, QStringLiteral("Curves"));
    curves->addParameter(ScaleCurveParameter);
    curves->addParameter(RotateCurveParameter);
    layout->addWidget(curves);
    auto* variables = new ParameterViewGroup(cache, QStringLiteral("Variable"));
    variables->addParameter(ScaleVariableParameter);
    variables->addParameter(RotateVariableParameter);
    layout->addWidget(variables);
}

// Answers false once a record is refused for the limit, and `out` then holds `limit` records.
// Otherwise it answers true after walking all selected segments. `path` is not const because
// resolving the mask takes it so.
bool VirudiCloneAlongPath::collectClones(NodeCache* cache, Graphic& path, std::size_t limit,
                                         std::vector<CloneData>& out) const
{
    const GraphicMask segments = resolveCloneMask(this, cache, MaskParameterId, path, SegmentComponent);
    const double spacing = cache->doubleValue(SpacingParameter);
    const bool scaleSpacing = cache->boolValue(ScaleSpacingParameter);
    const FalloffCurve scaleCurve = alongPathCurve(cache, ScaleCurveParameter, alongPathScaleCurve());
    const FalloffCurve rotateCurve = alongPathCurve(cache, RotateCurveParameter, alongPathRotateCurve());
    const QString scaleName = cache->stringValue(ScaleVariableParameter);
    const QString rotateName = cache->stringValue(RotateVariableParameter);
    // Start points already given a copy, by graphic: segments of one graphic
    // that share a start get one copy there, other graphics get their own.
    std::set<std::pair<const Graphic*, std::uint32_t>> usedStarts;

    // Tests before storing, so `out` does not grow past the limit here; the false is passed up
    // through the loops and ends the walk.
    const auto add = [&](const CloneData& data) {
        if (out.size() >= limit)
            return false;
        out.push_back(data);
        return true;
    };
    for (MaskComponentGraphicIterator<SegmentComponent> it(segments, path); it.graphicValid; it.nextGraphic()) {
        const Graphic& graphic = *it.graphic;
        // Looked up once for each graphic, as every graphic has variables of its own. Null leaves
        // the choice to the curve.
        const DoubleVariable* scaleVariable = clonePointVariable(graphic, scaleName);
        const DoubleVariable* rotateVariable = clonePointVariable(graphic, rotateName);
        for (; it.componentValid; it.nextComponent()) {
            const Segment& segment = graphic.segments[it.index];
            // The first span is read below, so a segment without spans has to be skipped.
            if (segment.spans.empty())
                continue;
            const double length = segment.length;
            // Turns a distance into the curve's 0 to 1 position: 50 along a segment of 200 gives
            // 0.25. A segment without length reads the curve at 0 instead of dividing by zero.
            const auto along = [length](double d) { return length > 0.0 ? d / length : 0.0; };
            const Span& first = segment.spans.front();
            const std::uint32_t startIndex = first.startPoint;

            CloneData start;
            start.position = first.startPosition;
            // Called for the normal only; the position is already known from the span.
            first.pointAtPercent(0.0, &start.normal);
            start.scale = scaleVariable ? scaleVariable->value(startIndex) : scaleCurve.value(0.0);
            start.rotation = rotateVariable ? rotateVariable->value(startIndex) : rotateCurve.value(0.0);
            // The insertion reports true just for a start not seen before. A repeated start
            // therefore skips the add without ending the walk, and the spaced copies of its
            // segment still follow.
            if (usedStarts.insert({&graphic, startIndex}).second && !add(start))
                return false;

            // The distance to the next copy, measured from the start of the span about to be
            // walked. With scaled spacing, a spacing of 20 and a start scale of 0.5 put it at 10.
            double carry = scaleSpacing ? spacing * start.scale : spacing;
            double accumulated = 0.0;
            for (const Span& span : segment.spans) {
                // Carrying the rest over keeps the steps even across span ends. With a spacing of
                // 20 and spans of 50 and 45, the first span has copies at 20 and 40 and the second
                // begins with 10 to go, so its copies lie at 60 and 80 along the segment.
                SpanSegmenter segmenter(span, carry, 16);
                while (segmenter.hasNextPoint()) {
                    // The segmenter counts from the start of its span; `accumulated` adds the
                    // spans before it, so the curves see the distance along the whole segment.
                    const double d = segmenter.currentDistance() + accumulated;
                    CloneData data;
                    double t = 0.0;
                    data.position = segmenter.nextPoint(0.0, &t, &data.normal);
                    if (scaleVariable) {
                        const double a = scaleVariable->value(span.startPoint);
                        // Linear between the values at the span's two end points: from 1 to 2 at t
                        // = 0.25 gives 1.25. Here `t` belongs to the span, while the curves go by
                        // the whole segment.
                        data.scale = a + t * (scaleVariable->value(span.endPoint) - a);
                    } else {
                        data.scale = scaleCurve.value(along(d));
                    }
                    if (rotateVariable) {
                        const double a = rotateVariable->value(span.startPoint);
                        data.rotation = a + t * (rotateVariable->value(span.endPoint) - a);
                    } else {
                        data.rotation = rotateCurve.value(along(d));
                    }
                    if (!add(data))
                        return false;
                    // The step after a copy follows that copy's own scale: a spacing of 20 at
                    // scale 1.5 leads to the next copy 30 further on.
                    segmenter.setNextDistance(scaleSpacing ? data.scale * spacing : spacing);
                }
                carry = segmenter.remaining();
                // Added only when the span is done, because the distances above count from its
                // start.
                accumulated += span.length;
            }
        }
    }
    return true;
}

// Sets an output whenever there is a cache: over the budget it is the new graphic without any
// copies, so nodes downstream still receive a graphic.
void VirudiCloneAlongPath::evaluate(NodeCache* cache, const EvaluationContext&) const
{
    if (!cache)
        return;
    const Graphic& source = cloneSourceOf(cache, SourcePort);
    Graphic* output = newCloneOutput(this);
    // A copy of its own, since the mask is resolved on a graphic that may be changed while the
    // cached input is const.
    Graphic path(cloneSourceOf(cache, PathPort));
    const std::uint64_t weight = clonePointWeight(source);
    // One record past what the budget allows tells that it was passed,
    // without walking (or keeping) more.
    const std::size_t limit = std::size_t(cloneCopyLimit(weight)) + 1;
    std::vector<CloneData> clones;
    // The answer is not needed, as the size of the list tells the same: if the budget allows 500
    // copies, the walk stops at 501 records and the check below fails.
    collectClones(cache, path, limit, clones);
    if (withinCloneBudget(clones.size(), weight, IdType)) {
        const bool align = cache->boolValue(AlignParameter);
        const point_d q = cache->pointValue(PreTranslateParameter);
        // The parameter is in degrees and the matrices take radians: 90 becomes about 1.571.
        const double a = cache->doubleValue(PreRotateParameter) * M_PI / 180.0;
        // The same for all copies, so built once. The source's own transform applies first, then
        // the shift that brings the pre-translation point to the origin.
        const trans_affine base = source.m_transform * trans_affine::translation(-q.x, -q.y);
        CloneComposer composer(source, *output, cache->boolValue(MergeParameter));
        for (const CloneData& clone : clones) {
            double turn = a + clone.rotation * M_PI / 180.0;
            // The angle of the normal, so that a copy's x axis points along it: a normal of (1, 0)
            // adds nothing, (0, 1) adds a quarter turn.
            if (align)
                turn += std::atan2(clone.normal.y, clone.normal.x);
            // Scaling and rotation act about the origin, where the base has put the
            // pre-translation point, so they must come before the move to the clone's position. In
            // another order that point would no longer land on the path.
            composer.add(base * trans_affine::scaling(clone.scale) * trans_affine::rotation(turn)
                         * trans_affine::translation(clone.position.x, clone.position.y));
        }
        // Needed in both modes: merged copies reach the output only here, and children have no
        // bounds built for the output before it.
        composer.finish();
    }
    cache->setData(OutputPort, output, true, 0);
}

} // namespace krel::shapes
