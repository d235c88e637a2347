// The transform-points node: its matrix, the masked walk with curve
// handles, old records, and the drag modifier.

#include "node_test_support.h"

#include "studio/evaluation/scene_node_cache.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/tools/transform_modifier.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <cmath>

namespace krel::test {
namespace transform_points_test {

// The cases below fill this by position, so the order of the fields matters. Scales are
// percentages, with 100 as neutral, and rotations are in degrees.
struct MatrixCase
{
    point_d translate, pivot, scale, pivotScale;
    double rotate, pivotRotation;
    point_d in, out;
};

class TransformMatrix : public ::testing::TestWithParam<MatrixCase>
{
};

TEST_P(TransformMatrix, MapsThePoint)
{
    const MatrixCase c = GetParam();
    const trans_affine m =
        TransformPointsNode::transformFor(c.translate, c.pivot, c.scale, c.pivotScale, c.rotate, c.pivotRotation);
    const point_d p = m.map(c.in);
    // Rotations go through sine and cosine, so results such as 0 for cos 90 are not exact and need
    // a tolerance.
    EXPECT_NEAR(p.x, c.out.x, 1e-9);
    EXPECT_NEAR(p.y, c.out.y, 1e-9);
}

// In the second case x is scaled about the pivot: 10 + (20 - 10) * 2 = 30. In the fifth the pivot
// scale divides the translation: 5 / 2 = 2.5. In the last the x scale is 0, so x becomes the
// pivot's 2 while y keeps its 9.
INSTANTIATE_TEST_SUITE_P(
    Cases, TransformMatrix,
    ::testing::Values(
        // Defaults move nothing.
        MatrixCase{{0, 0}, {0, 0}, {100, 100}, {100, 100}, 0, 0, {7, -3}, {7, -3}},
        MatrixCase{{0, 0}, {10, 0}, {200, 100}, {100, 100}, 0, 0, {20, 5}, {30, 5}},
        MatrixCase{{0, 0}, {0, 0}, {100, 100}, {100, 100}, 90, 0, {1, 0}, {0, 1}},
        // A pivot frame turned by 90 stretches along the graphic's y axis.
        MatrixCase{{0, 0}, {0, 0}, {200, 100}, {100, 100}, 0, 90, {3, 4}, {3, 8}},
        // Translation is in pivot-frame units: a pivot scale of 200 doubles it.
        MatrixCase{{5, 0}, {0, 0}, {100, 100}, {200, 200}, 0, 0, {0, 0}, {2.5, 0}},
        // A pivot scale of zero counts as 100 percent.
        MatrixCase{{5, 1}, {0, 0}, {100, 100}, {0, 0}, 0, 0, {0, 0}, {5, 1}},
        // A zero scale flattens onto a line through the pivot.
        MatrixCase{{0, 0}, {2, 2}, {0, 100}, {100, 100}, 0, 0, {9, 9}, {2, 9}}));

TEST(TransformPoints, KindParametersAndNames)
{
    // The ids used in these tests are 4 translation, 5 pivot, 6 pivot rotation, 7 scale, 8
    // rotation and 9 pivot scale.
    auto* node = made<TransformPointsNode>();
    std::unique_ptr<Node> owner(node);
    EXPECT_EQ(node->nodeType(), QByteArrayLiteral("krel.plugin.node.transform_points"));
    EXPECT_EQ(node->version(), 2u);
    EXPECT_TRUE(node->attributes() & Node::MaskedVectorModifier);
    EXPECT_EQ(node->parameterValue(9).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(node->parameterValue(7).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(node->parameterData(6, Parameter::NameRole).toString(), QStringLiteral("Pivot Rotation"));
    EXPECT_EQ(node->parameterData(9, Parameter::NameRole).toString(), QStringLiteral("Pivot Scale"));
    EXPECT_EQ(node->parameterData(4, Parameter::UnitMaskRole).toInt(), 255);
    EXPECT_EQ(node->parameterData(8, Parameter::UnitMaskRole).toInt(), 768);
    EXPECT_EQ(node->parameterData(7, Parameter::UnitMaskRole).toInt(), 3072);
    for (unsigned int id : {4u, 5u, 6u, 7u, 8u, 9u})
        EXPECT_EQ(node->parameter(id)->dirty(), 0x82u) << id;
}

TEST(TransformPoints, MovesOnlyTheSelectedPointsWithTheirHandles)
{
    Graphic g = polyline(3);
    // A curve from point 1 to point 2 with handles.
    Span& curve = g.spanAtIndex(1);
    curve.type = Span::Curve;
    // Handles are stored relative to their end points. From (10, 0) this one lies at (11, 1), and
    // the one below, from (20, 0), at (19, 1).
    curve.controlOut = vector_d(1, 1);
    curve.controlIn = vector_d(-1, 1);

    // The mask selects spans, not points, so index 1 stands for both ends of the second span:
    // points 1 and 2 move, 0 and 3 stay.
    GraphicMask mask(SpanComponent);
    ComponentMask entry(g.graphicId());
    entry.setIndex(1, true);
    mask.appendMask(entry);
    TransformPointsNode::transformSelected(g, mask, trans_affine::translation(0, 10));

    EXPECT_EQ(g.points[0], point_d(0, 0));
    EXPECT_EQ(g.points[1], point_d(10, 10));
    EXPECT_EQ(g.points[2], point_d(20, 10));
    EXPECT_EQ(g.points[3], point_d(30, 0));
    // A span keeps its own copy of the end positions beside g.points, so the transform has to
    // update both or the two would disagree.
    const Span& moved = g.spanAtIndex(1);
    EXPECT_EQ(moved.startPosition, point_d(10, 10));
    EXPECT_EQ(moved.endPosition, point_d(20, 10));
    // The offset (1, 1) is unchanged by a translation, so the handle follows its point from (11,
    // 1) to (11, 11).
    EXPECT_EQ(moved.p1(), point_d(11, 11));
    EXPECT_EQ(moved.p2(), point_d(19, 11));
}

TEST(TransformPoints, IndicesPastTheGraphicAndMissingGraphicsAreSkipped)
{
    Graphic g = polyline(1);
    GraphicMask mask(PointComponent);
    ComponentMask entry(g.graphicId());
    // The graphic has only points 0 and 1, so of this long range just index 1 exists; the rest
    // must not be accessed.
    entry.setRange(1, 500, true);
    mask.appendMask(entry);
    // This entry names a graphic that is not in g, with a fresh id, and must be passed over
    // without stopping the walk.
    mask.appendMask(ComponentMask(GraphicId(QUuid::createUuid(), {7})));
    TransformPointsNode::transformSelected(g, mask, trans_affine::translation(1, 0));
    EXPECT_EQ(g.points[0], point_d(0, 0));
    EXPECT_EQ(g.points[1], point_d(11, 0));
}

TEST(TransformPoints, ChildPointsMoveInTheirOwnSpace)
{
    Graphic root;
    root.addChild(polyline(1), trans_affine::scaling(2.0));
    GraphicMask all(PointComponent);
    // Filling from the root also selects the points of the child, which is needed here because the
    // root has none of its own.
    all.fill(&root, true);
    TransformPointsNode::transformSelected(root, all, trans_affine::translation(4, 0));
    const Graphic& child = root.children.front();
    // 4 units in the parent's space are 2 in the child's.
    EXPECT_EQ(child.points[0], point_d(2, 0));
    EXPECT_EQ(child.points[1], point_d(12, 0));
}

TEST(TransformPoints, EvaluatesTheSelectedComponents)
{
    NodeGraph g;
    auto* source = addSource(g, polyline(2));
    auto* node = g.add(made<TransformPointsNode>());
    g.connect(source, node);
    // No mask is set, so the whole graphic turns about the default pivot at the origin: (10, 0)
    // goes to (0, 10) and (20, 0) to (0, 20).
    node->setParameterValue(8, 90.0);
    g.run();
    const Graphic* out = g.graphicOut(node);
    ASSERT_NE(out, nullptr);
    EXPECT_NEAR(out->points[1].x, 0.0, 1e-9);
    EXPECT_NEAR(out->points[1].y, 10.0, 1e-9);
    // The upper bound follows the turned end point, so the bounds are recalculated after the
    // points have moved.
    EXPECT_NEAR(out->bounds.y2, 20.0, 1e-9);
    // The node works on its own copy; the source's output must stay as it was for other readers.
    EXPECT_EQ(g.graphicOut(source)->points[1], point_d(10, 0));
}

// Two open runs of curves over points of their own: points 0-2 and 3-5.
Graphic twoCurvedRuns()
{
    Graphic g;
    for (int i = 0; i < 6; ++i)
        g.addPoint(point_d(10.0 * i, i < 3 ? 0.0 : 30.0));
    // Point indices run through the whole graphic, so the second run starts at 3, while the span
    // index i starts again at 0 in each segment.
    for (std::uint32_t first : {0u, 3u}) {
        std::vector<Span> spans;
        for (std::uint32_t i = 0; i < 2; ++i)
            spans.push_back(Span(i, first + i, first + i + 1, g.points[first + i], vector_d(2, 3), vector_d(-2, 3),
                                 g.points[first + i + 1]));
        g.createSegment(spans);
    }
    g.recalculate();
    return g;
}

TEST(TransformPoints, TheOutputSharesTheSpansItDoesNotMove)
{
    NodeGraph g;
    auto* source = addSource(g, twoCurvedRuns());
    auto* node = g.add(made<TransformPointsNode>());
    g.connect(source, node);
    GraphicMask firstRun(PointComponent);
    // The range below lies within the first run, and the second run gets no selection at all,
    // which is what the sharing check relies on.
    firstRun.maskMode = GraphicMask::CustomMask;
    firstRun.maskForGraphicId(GraphicId(source->uniqueId())).setRange(0, 2, true);
    node->maskParameter()->initializeParameter(firstRun);
    node->setParameterValue(4, QVariant::fromValue(point_d(0, 5)));
    g.run();

    const Graphic* in = g.graphicOut(source);
    const Graphic* out = g.graphicOut(node);
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->segments.size(), 2u);
    EXPECT_EQ(out->points[1], point_d(10, 5));
    // The start moves from (0, 0) to (0, 5), and the handle offset (2, 3) is added to it, giving
    // (2, 8).
    EXPECT_EQ(out->spanAtIndex(0).p1(), point_d(2, 8));
    EXPECT_EQ(in->points[1], point_d(10, 0));
    // Input and output start out sharing span storage, so this would fail if the node wrote to the
    // spans without detaching them first.
    EXPECT_EQ(in->spanAtIndex(0).p1(), point_d(2, 3));
    EXPECT_FALSE(out->segments[0].spans.sharesWith(in->segments[0].spans));
    // Storage is detached per segment. A walk that asked for writable spans everywhere would give
    // the right geometry but fail here.
    EXPECT_TRUE(out->segments[1].spans.sharesWith(in->segments[1].spans));
}

TEST(TransformPoints, VersionOneRecordsGainThePivotScale)
{
    ensureNodeKinds();
    TransformPointsNode original;
    original.init();
    // Builds an old record from a current node by taking out the parameter that version 1 did not
    // have. The unique_ptr deletes it, as it no longer belongs to the node.
    std::unique_ptr<Parameter> dropped(original.parameter(9));
    original.removeParameter(dropped.get());
    // The lowered version is written to the record and tells the reader to add the missing
    // parameter.
    original.setVersion(1);
    original.setParameterValue(4, QVariant::fromValue(point_d(3, 4)));
    const QByteArray bytes = toBytes(static_cast<Node*>(&original));
    Node* read = nullptr;
    ASSERT_EQ(fromBytes(bytes, read), QDataStream::Ok);
    std::unique_ptr<Node> owner(read);
    ASSERT_NE(read, nullptr);
    ASSERT_NE(read->parameter(9), nullptr);
    // The added pivot scale is the neutral 100 percent, so an old record keeps its result, and its
    // stored translation is left alone.
    EXPECT_EQ(read->parameterValue(9).value<point_d>(), point_d(100, 100));
    EXPECT_EQ(read->parameterValue(4).value<point_d>(), point_d(3, 4));
}

// A layer-space cache whose global transform is a fixed scaling.
class ScaledLayerCache : public SceneNodeCache
{
public:
    // The null parent is enough because globalTransform() is overridden and needs no chain of
    // layers above it.
    ScaledLayerCache(SceneNode* node, double s) : SceneNodeCache(node, nullptr), m_scale(s) {}
    trans_affine globalTransform() const override { return trans_affine::scaling(m_scale); }

private:
    double m_scale;
};

TEST(TransformModifier, DragsSetTheirParameterFromThePress)
{
    auto* node = made<TransformPointsNode>();
    std::unique_ptr<Node> owner(node);
    // The pivot parameter is in scene units, and the layer's scale of 2 turns 10 into 5 for the
    // modifier. If a press wrote the converted value back, three presses would shrink it step by
    // step; the last check rules that out.
    node->setParameterValue(5, QVariant::fromValue(point_d(10, 0)));
    ScaledLayerCache layer(node, 2.0);
    ToolContext press;
    press.info.cache = &layer;
    press.position = point_d(40, 0); // (20, 0) in the layer, 15 right of the pivot (5, 0)

    TransformModifier move(node, TransformModifier::TranslateMode, nullptr);
    EXPECT_EQ(move.mousePressEvent(press), 1);
    EXPECT_EQ(move.pivot(), point_d(5, 0));
    ToolContext drag = press;
    // The scene movement is (6, 8), which the layer's scale of 2 turns into the translation (3,
    // 4).
    drag.position = point_d(46, 8);
    move.mouseMoveEvent(drag);
    EXPECT_EQ(node->parameterValue(4).value<point_d>(), point_d(3, 4));
    EXPECT_EQ(move.mouseReleaseEvent(drag), 2);

    TransformModifier scale(node, TransformModifier::ScaleMode, nullptr);
    // Each modifier needs its own press, since a drag is measured from there. The translation just
    // set does not shift the pivot: offsets still count from (5, 0).
    scale.mousePressEvent(press);
    drag.position = point_d(60, 4); // d = (25, 2); e = (15, 0): y is within the dead zone
    scale.mouseMoveEvent(drag);
    const point_d scaled = node->parameterValue(7).value<point_d>();
    // The scale is the ratio of the drag offset to the press offset, 25 / 15 in x. In y the press
    // offset is 0, where a plain ratio would divide by zero, so the dead zone has to supply a
    // finite value.
    EXPECT_NEAR(scaled.x, 100.0 * 25.0 / 15.0, 1e-9);
    EXPECT_NEAR(scaled.y, 200.0, 1e-9);

    TransformModifier turn(node, TransformModifier::RotateMode, nullptr);
    turn.mousePressEvent(press);
    drag.position = point_d(10, 20); // d = (0, 10)
    // The press lies at (15, 0) from the pivot, at angle 0, and the drag at (0, 10), at 90
    // degrees; the difference becomes the rotation.
    turn.mouseMoveEvent(drag);
    EXPECT_NEAR(node->parameterValue(8).toDouble(), 90.0, 1e-9);

    // Repeated presses under the scaled layer leave the pivot parameter.
    EXPECT_EQ(node->parameterValue(5).value<point_d>(), point_d(10, 0));
}

TEST(TransformModifier, APressWithoutALayerIsAcceptedInSceneSpace)
{
    auto* node = made<TransformPointsNode>();
    std::unique_ptr<Node> owner(node);
    TransformModifier move(node, TransformModifier::TranslateMode, nullptr);
    // No cache is set in either context, so positions are used unconverted: (4, 5) - (1, 1) = (3,
    // 4).
    ToolContext press;
    press.position = point_d(1, 1);
    EXPECT_EQ(move.mousePressEvent(press), 1);
    ToolContext drag;
    drag.position = point_d(4, 5);
    move.mouseMoveEvent(drag);
    EXPECT_EQ(node->parameterValue(4).value<point_d>(), point_d(3, 4));
}

} // namespace transform_points_test
} // namespace krel::test
