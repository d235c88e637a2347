// Selections that name a child graphic: the edit nodes and deformers work
// on the child's components, in the child's own space, and leave the top
// graphic alone.

#include "shapes_fixture.h"

#include "plugins/shapes/deformers/align_points_node.h"
#include "plugins/shapes/edits/move_along_normals_node.h"
#include "plugins/shapes/edits/move_component_node.h"
#include "plugins/shapes/edits/remove_point_node.h"

#include "studio/parameters/mask_parameter.h"

#include <gtest/gtest.h>

#include <QUuid>

#include <cmath>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace child_selection_test {

// A top graphic with one free point at (0, 0) and one child, turned a
// quarter and scaled twice, holding the line (10, 10)-(20, 10).
Graphic topWithChild(const QUuid& childId)
{
    Graphic child{GraphicId(childId)};
    child.addPoint(point_d(10, 10));
    child.addPoint(point_d(20, 10));
    child.createSegment({Span(0, 0, 1, child.points[0], child.points[1])});
    child.recalculate();
    Graphic top;
    top.addPoint(point_d(0, 0));
    top.addChild(child, trans_affine::rotation(std::acos(-1.0) / 2) * trans_affine::scaling(2.0));
    top.recalculate();
    return top;
}

// Both points of the child, and nothing else: the child's entry alone.
GraphicMask childPoints(const QUuid& childId)
{
    GraphicMask mask(PointComponent);
    mask.maskMode = GraphicMask::CustomMask;
    ComponentMask& entry = mask.maskForGraphicId(GraphicId(childId, {0}));
    entry.setIndex(0, true);
    entry.setIndex(1, true);
    return mask;
}

struct ChildEdit
{
    const char* name;
    QByteArray kind;
    NodeValues values;
};

class ChildSelection : public ::testing::TestWithParam<ChildEdit>
{
};

TEST_P(ChildSelection, EditsTheChildAndLeavesTheTopGraphic)
{
    const QUuid childId = QUuid::createUuid();
    const Graphic input = topWithChild(childId);
    ShapesChain chain(input);
    ASSERT_NE(chain.appendMasked(GetParam().kind, childPoints(childId), GetParam().values), nullptr);
    const Graphic& out = chain.result();
    ASSERT_EQ(out.points.size(), 1u);
    EXPECT_EQ(out.points[0], point_d(0, 0)) << "the top graphic's point is not selected";
    ASSERT_EQ(out.children.size(), 1u);
    const Graphic& child = out.children.front();
    EXPECT_NE(child.points, input.children.front().points) << "the child's points are the selection";
}

INSTANTIATE_TEST_SUITE_P(
    EditsAndDeformers, ChildSelection,
    ::testing::Values(
        ChildEdit{"MoveComponent", MoveComponentNode::IdType,
                  {{MoveComponentNode::OffsetParameter, QVariant::fromValue(point_d(10, 0))}}},
        ChildEdit{"RemovePoint", RemovePointNode::IdType, {}},
        ChildEdit{"MoveAlongNormals", MoveAlongNormalsNode::IdType, {}},
        ChildEdit{"AlignPoints", AlignPointsNode::IdType,
                  {{AlignPointsNode::ModeParameter, QVariant(int(AlignPointsNode::AlignTop))}}}),
    [](const ::testing::TestParamInfo<ChildEdit>& info) { return std::string(info.param.name); });

TEST(ChildSelection, AMoveIsReplayedInTheChildsOwnSpace)
{
    // The offset (10, 0) of the top graphic's space is (0, -5) inside a
    // child turned a quarter and scaled twice.
    const QUuid childId = QUuid::createUuid();
    ShapesChain chain(topWithChild(childId));
    chain.appendMasked(MoveComponentNode::IdType, childPoints(childId),
                       {{MoveComponentNode::OffsetParameter, QVariant::fromValue(point_d(10, 0))}});
    const Graphic& out = chain.result();
    ASSERT_EQ(out.children.size(), 1u);
    const std::vector<point_d>& moved = out.children.front().points;
    ASSERT_EQ(moved.size(), 2u);
    EXPECT_NEAR(moved[0].x, 10.0, 1e-9);
    EXPECT_NEAR(moved[0].y, 5.0, 1e-9);
    EXPECT_NEAR(moved[1].x, 20.0, 1e-9);
    EXPECT_NEAR(moved[1].y, 5.0, 1e-9);
    ASSERT_EQ(out.points.size(), 1u);
    EXPECT_EQ(out.points[0], point_d(0, 0));
}

TEST(ChildSelection, EntriesWithoutAnIdBelongToTheTopGraphic)
{
    // A selection picked before the graphic had its id names no graphic:
    // it is the top graphic's, beside the child's own entry.
    const QUuid childId = QUuid::createUuid();
    ShapesChain chain(topWithChild(childId));
    GraphicMask mask = childPoints(childId);
    ComponentMask unnamed;
    unnamed.setIndex(0, true);
    mask.appendMask(unnamed);
    chain.appendMasked(MoveComponentNode::IdType, mask,
                       {{MoveComponentNode::OffsetParameter, QVariant::fromValue(point_d(10, 0))}});
    const Graphic& out = chain.result();
    ASSERT_EQ(out.points.size(), 1u);
    EXPECT_EQ(out.points[0], point_d(10, 0));
    ASSERT_EQ(out.children.size(), 1u);
    ASSERT_EQ(out.children.front().points.size(), 2u);
    EXPECT_NEAR(out.children.front().points[0].y, 5.0, 1e-9);
}

} // namespace child_selection_test
} // namespace krel::test
