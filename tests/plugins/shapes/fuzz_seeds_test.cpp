// Writes the seed records of the built kinds for the fuzz corpora: run it
// with --gtest_also_run_disabled_tests and KREL_SHAPES_SEED_DIR naming the
// fuzz/corpus folder after adding a kind. Each kind gets a node-record seed
// (default and changed values) and an evaluation seed (the record followed
// by a graphic record of a small closed shape with a child).

#include "shapes_fixture.h"

#include "plugins/shapes/deformers/align_points_node.h"
#include "plugins/shapes/deformers/bend_deformer.h"
#include "plugins/shapes/deformers/blend_virudi_node.h"
#include "plugins/shapes/deformers/path_deformer.h"
#include "plugins/shapes/deformers/perspective_virudi_deform_node.h"
#include "plugins/shapes/edits/create_point_node.h"
#include "plugins/shapes/edits/distribute_points_node.h"
#include "plugins/shapes/edits/insert_point_node.h"
#include "plugins/shapes/edits/move_control_point_node.h"
#include "plugins/shapes/edits/remove_point_node.h"
#include "plugins/shapes/edits/subdivide_node.h"
#include "plugins/shapes/edits/weld_points_node.h"
#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/generators/point_disk_node.h"
#include "plugins/shapes/generators/point_grid_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/generators/torus_node.h"
#include "plugins/shapes/generators/rectangle_node.h"
#include "plugins/shapes/generators/spiral_generator_node.h"
#include "plugins/shapes/masks/convert_mask_node.h"
#include "plugins/shapes/masks/mask_angle_node.h"
#include "plugins/shapes/masks/mask_contains_node.h"
#include "plugins/shapes/masks/mask_grow_and_shrink_node.h"
#include "plugins/shapes/masks/mask_index_node.h"
#include "plugins/shapes/masks/mask_random_node.h"
#include "plugins/shapes/masks/virudi_extrude_node.h"
#include "plugins/shapes/pen/virudi_pen_node.h"
#include "plugins/shapes/variables/create_variable_node.h"
#include "plugins/shapes/variables/customize_stroke_node.h"
#include "plugins/shapes/variables/fill_color_node.h"
#include "plugins/shapes/variables/fill_material_node.h"

#include "studio/parameters/parameter.h"

#include "studio/parameters/mask_parameter.h"

#include "kernel/graphic/graphic_builder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace fuzz_seeds_test {

// Builds every listed shape kind as a node, streams it to bytes and stores those bytes as files
// under one root folder. The test drives it all: it draws one input graphic, goes over the kinds
// with default and then changed values, and ends with records put together by hand. Two helpers
// supply the values that the kinds chain doesn't spell out itself, one for the point edits and one
// for the pen. Both target folders have to exist before the first file is written, because QFile
// doesn't create them. A file that cannot be opened fails the test but ends only that one write,
// and an existing file is replaced.
void write(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
}

// The point edits select every component of their kind and take values
// that make them edit: answers whether the node is one of them.
bool setPointEditValues(Node* node)
{
    // Points are the starting choice, so only the branches that edit spans reassign the component;
    // create, remove, weld and distribute keep it.
    const QByteArray kind = node->nodeType();
    Component component = PointComponent;
    if (kind == CreatePointNode::IdType) {
        node->setParameterValue(CreatePointNode::PositionParameter, QVariant::fromValue(point_d(12.5, 40)));
    } else if (kind == InsertPointNode::IdType) {
        node->setParameterValue(InsertPointNode::PercentageParameter, 35.0);
        component = SpanComponent;
    } else if (kind == MoveControlPointNode::IdType) {
        node->setParameterValue(MoveControlPointNode::OffsetParameter, QVariant::fromValue(point_d(3, -4)));
        node->setParameterValue(MoveControlPointNode::LinkParameter, true);
        component = SpanComponent;
    } else if (kind == RemovePointNode::IdType) {
        node->setParameterValue(RemovePointNode::ModeParameter, 1);
    } else if (kind == WeldPointsNode::IdType) {
        node->setParameterValue(WeldPointsNode::DistanceParameter, 12.0);
    } else if (kind == SubdivideNode::IdType) {
        node->setParameterValue(SubdivideNode::ModeParameter, 1);
        node->setParameterValue(SubdivideNode::MaximumLengthParameter, 4.0);
        component = SpanComponent;
    } else if (kind == DistributePointsNode::IdType) {
        node->setParameterValue(DistributePointsNode::AxisParameter, 1);
    } else {
        // Leaving here matters for more than the answer: the cast below is unchecked, so a node of
        // another kind must not reach it.
        return false;
    }
    // The mask's component has to be the one picked by the branch above, since AllMask selects
    // everything of that component and nothing of the other.
    GraphicMask all(component);
    all.maskMode = GraphicMask::AllMask;
    // A static_cast does no check at run time. Each kind named in the chain must therefore derive
    // from MaskedVirudiModifierNode; adding one that doesn't gives undefined behaviour here.
    static_cast<MaskedVirudiModifierNode*>(node)->maskParameter()->initializeParameter(all);
    return true;
}

// Pen samples along a wave, 10 ms apart, with a 60 ms pause halfway.
QVector<StrokeData> penSeedSamples(int count)
{
    QVector<StrokeData> samples;
    // With 24 samples, x runs from 0 to 92 and the pressure from 0.2 to 0.89. Above 27 samples the
    // pressure would pass 1.
    for (int i = 0; i < count; ++i) {
        StrokeData s;
        s.x = 4.0 * i;
        s.y = 10.0 * std::sin(i / 3.0);
        s.pressure = 0.2 + 0.03 * i;
        s.tiltX = 0.1;
        // Times are in nanoseconds. From the middle sample on, 50 ms are added to the usual 10 ms
        // step: with 24 samples, number 11 is at 110 ms and number 12 at 120 + 50 = 170 ms. The
        // sum is computed as int, which holds up to 210 samples; index 210 would need 2150000000
        // and overflow.
        s.time = qint32(i * 10000000 + (i >= count / 2 ? 50000000 : 0));
        samples.append(s);
    }
    return samples;
}

// The ASSERT checks written directly in this body end the whole test, so one kind that cannot be
// made also stops the kinds after it and the hand-built records at the end.
TEST(FuzzSeeds, DISABLED_WriteTheSeedsOfTheBuiltKinds)
{
    ensureShapesKinds();
    const QString root = qEnvironmentVariable("KREL_SHAPES_SEED_DIR");
    // An empty root would turn the paths below into /node_record and /shapes_evaluation at the top
    // of the file system.
    ASSERT_FALSE(root.isEmpty());
    // mkpath creates missing parents and accepts a folder that is already there. Its result isn't
    // looked at; a failure shows up when the first file can't be opened.
    QDir().mkpath(root + QStringLiteral("/node_record"));
    QDir().mkpath(root + QStringLiteral("/shapes_evaluation"));
    // One graphic serves all evaluation seeds, so two of them differ only in the node record in
    // front of it.
    Graphic input;
    {
        GraphicBuilder builder(&input);
        builder.startGraphic();
        builder.drawRect(0, 0, 40, 30, 2, 5.0);
        builder.endGraphic();
        Graphic child;
        GraphicBuilder inner(&child);
        inner.startGraphic();
        inner.drawEllipse(point_d(5, 5), 3, 2, 1, 0.0);
        inner.endGraphic();
        // The child's own drawing is finished before it is added, and the recalculation comes
        // last, once both the outline and the child are in place.
        input.addChild(child, trans_affine());
        input.recalculate();
    }
    for (const NodeInformation& info : shapesNodeInfos()) {
        for (bool changed : {false, true}) {
            // A fresh node is made for each pass, so nothing set for the changed record can leak
            // into a default one. The unique_ptr frees it at the end of the pass.
            std::unique_ptr<Node> node(Node::makeKind(info.id, true));
            ASSERT_NE(node, nullptr);
            // The ids are compared one by one and the first match sets the values. Many lie at or
            // past an edge: 0 teeth, -1 points, -100 steps, or 70000, which is more than the 65535
            // that 16 bits can hold. A new kind needs its own branch here to get a changed seed.
            if (changed) {
                if (info.id == RectangleNode::IdType) {
                    node->setParameterValue(RectangleNode::ModeParameter, 1);
                    node->setParameterValue(RectangleNode::RadiusParameter, 12.0);
                    node->setParameterValue(RectangleNode::CountParameter, 4);
                } else if (info.id == EllipseNode::IdType) {
                    node->setParameterValue(EllipseNode::ModeParameter, 1);
                    node->setParameterValue(EllipseNode::RoundnessParameter, 0.5);
                    node->setParameterValue(EllipseNode::CountParameter, 3);
                } else if (info.id == ArcGeneratorNode::IdType) {
                    node->setParameterValue(ArcGeneratorNode::ClosedParameter, true);
                    node->setParameterValue(ArcGeneratorNode::CountParameter, 70000);
                } else if (info.id == LineNode::IdType) {
                    node->setParameterValue(LineNode::ModeParameter, 1);
                    node->setParameterValue(LineNode::CustomControlPointsParameter, true);
                    node->setParameterValue(LineNode::CountParameter, -1);
                } else if (info.id == SpiralGeneratorNode::IdType) {
                    // Every ordered comparison with NaN is false, so a limit written as "radius <
                    // 0" does not catch this value.
                    node->setParameterValue(SpiralGeneratorNode::Radius1Parameter, std::nan(""));
                    node->setParameterValue(SpiralGeneratorNode::CountParameter, 0);
                } else if (info.id == NSidedNode::IdType) {
                    node->setParameterValue(NSidedNode::SidesParameter, 70000);
                } else if (info.id == StarNode::IdType) {
                    node->setParameterValue(StarNode::PointCountParameter, -1);
                } else if (info.id == GearGeneratorNode::IdType) {
                    node->setParameterValue(GearGeneratorNode::TeethParameter, 0);
                    node->setParameterValue(GearGeneratorNode::Radius1Parameter, std::nan(""));
                } else if (info.id == TorusNode::IdType) {
                    node->setParameterValue(TorusNode::CountParameter, -1);
                } else if (info.id == GridNode::IdType) {
                    node->setParameterValue(GridNode::RowsParameter, 3);
                    node->setParameterValue(GridNode::WidthParameter, 0.0);
                } else if (info.id == PointDiskNode::IdType) {
                    node->setParameterValue(PointDiskNode::PointCountParameter, 70000);
                } else if (info.id == PointGridNode::IdType) {
                    node->setParameterValue(PointGridNode::ModeParameter, 1);
                    node->setParameterValue(PointGridNode::RadiusParameter, std::nan(""));
                } else if (info.id == MaskAngleNode::IdType) {
                    node->setParameterValue(MaskAngleNode::ThresholdParameter, -90.0);
                } else if (info.id == MaskContainsNode::IdType) {
                    node->setParameterValue(MaskContainsNode::ComponentTypeParameter, 1);
                    node->setParameterValue(MaskContainsNode::IntersectionModeParameter, 2);
                } else if (info.id == MaskIndexNode::IdType) {
                    node->setParameterValue(MaskIndexNode::ComponentTypeParameter, 4);
                    node->setParameterValue(MaskIndexNode::IndexParameter, 70000);
                } else if (info.id == MaskRandomNode::IdType) {
                    node->setParameterValue(MaskRandomNode::ComponentTypeParameter, 1);
                    node->setParameterValue(MaskRandomNode::ProbabilityParameter, 100.0);
                    node->setParameterValue(MaskRandomNode::SeedParameter, 7);
                } else if (info.id == MaskGrowAndShrinkNode::IdType) {
                    node->setParameterValue(MaskGrowAndShrinkNode::StepsParameter, -100);
                } else if (info.id == ConvertMaskNode::IdType) {
                    node->setParameterValue(ConvertMaskNode::TargetKindParameter, 4);
                } else if (info.id == VirudiExtrudeNode::IdType) {
                    node->setParameterValue(VirudiExtrudeNode::DirectionParameter, QVariant::fromValue(point_d(0, 15)));
                    node->setParameterValue(VirudiExtrudeNode::InsetParameter, 3.0);
                } else if (info.id == CreateVariableNode::IdType) {
                    // A colour variable over the total points of every
                    // component: one element divides by nothing.
                    node->setParameterValue(VirudiVariableGeneratorNode::NameParameter, QStringLiteral("v"));
                    // Ids from two classes are used on the same node here, so they have to be
                    // distinct from one another within it.
                    node->setParameterValue(VirudiVariableGeneratorNode::VariableTypeParameter, 2);
                    node->setParameterValue(CreateVariableNode::InterpolationParameter, 1);
                    node->setParameterValue(CreateVariableNode::UseCurveParameter, true);
                } else if (info.id == CustomizeStrokeNode::IdType) {
                    node->setParameterValue(CustomizeStrokeNode::CapParameter, 2);
                    node->setParameterValue(CustomizeStrokeNode::DashModeParameter, 1);
                    node->setParameterValue(CustomizeStrokeNode::ThicknessParameter, std::nan(""));
                } else if (info.id == FillColorNode::IdType) {
                    node->setParameterValue(FillColorNode::ColorParameterId,
                                            QVariant::fromValue(Color(0, 1, 0, 0, 1)));
                } else if (info.id == FillMaterialNode::IdType) {
                    node->setParameterValue(FillMaterialNode::ModeParameter, 1);
                    node->setParameterValue(FillMaterialNode::ResetTransformsParameter, true);
                } else if (info.id == AlignPointsNode::IdType) {
                    node->setParameterValue(AlignPointsNode::ModeParameter, 4);
                    node->setParameterValue(AlignPointsNode::AngleParameter, 30.0);
                } else if (info.id == BendDeformer::IdType) {
                    // The pivot lies within the 40 by 30 input rectangle, a quarter along its
                    // width and at half its height.
                    node->setParameterValue(BendDeformer::PivotParameter, QVariant::fromValue(point_d(10, 15)));
                    node->setParameterValue(BendDeformer::LengthParameter, 25.0);
                    node->setParameterValue(BendDeformer::AngleParameter, 120.0);
                    node->setParameterValue(BendDeformer::ReflectParameter, true);
                } else if (info.id == BlendVirudiNode::IdType) {
                    // The input graphic built above is not given a variable of this name.
                    node->setParameterValue(BlendVirudiNode::AmountVariableParameter, QStringLiteral("blend"));
                } else if (info.id == PathDeformer::IdType) {
                    node->setParameterValue(PathDeformer::AxisParameter, 1);
                    node->setParameterValue(PathDeformer::PivotDeformParameter, true);
                } else if (info.id == PerspectiveVirudiDeformNode::IdType) {
                    // The points are matched to the 40 by 30 input rectangle. Target B (40, 0) and
                    // target D (0, 30) are two of its corners, while target C (55, 45) lies 15
                    // beyond the corner (40, 30) in both directions, which pulls the shape out of
                    // square.
                    node->setParameterValue(PerspectiveVirudiDeformNode::SourceBParameter,
                                            QVariant::fromValue(point_d(40, 30)));
                    node->setParameterValue(PerspectiveVirudiDeformNode::TargetBParameter,
                                            QVariant::fromValue(point_d(40, 0)));
                    node->setParameterValue(PerspectiveVirudiDeformNode::TargetCParameter,
                                            QVariant::fromValue(point_d(55, 45)));
                    node->setParameterValue(PerspectiveVirudiDeformNode::TargetDParameter,
                                            QVariant::fromValue(point_d(0, 30)));
                } else if (info.id == VirudiPenNode::IdType) {
                    // A stroke with a pause away from its start, closed,
                    // thickness from pressure.
                    auto* pen = static_cast<VirudiPenNode*>(node.get());
                    // The samples have to be in before the stroke is marked complete. With 24 of
                    // them the pause falls between samples 11 and 12.
                    pen->addData(penSeedSamples(24));
                    pen->markStrokeComplete();
                    node->setParameterValue(VirudiPenNode::ClosePathParameter, true);
                    node->setParameterValue(VirudiPenNode::ThicknessParameter, 1);
                } else if (setPointEditValues(node.get())) {
                } else {
                    // A kind without changed values gets only its default seed. The jump comes
                    // before anything is written, so no "_changed" file appears that merely
                    // repeats the defaults.
                    continue;
                }
            }
            QByteArray record;
            {
                QDataStream out(&record, QIODevice::WriteOnly);
                // The node goes out through a plain Node pointer, as the hand-built ones below do,
                // so all records are written by the same stream operator.
                Node* n = node.get();
                out << n;
            }
            // The name takes what follows the last dot of the id, so "a.b.star" gives shapes_star
            // and shapes_star_changed. Without a dot, lastIndexOf returns -1 and the whole id is
            // used. Two kinds with the same last part would overwrite each other's files.
            const QString name = QStringLiteral("shapes_") + QString::fromLatin1(info.id.mid(info.id.lastIndexOf('.') + 1))
                                 + (changed ? QStringLiteral("_changed") : QString());
            write(root + QStringLiteral("/node_record/") + name, record);
            QByteArray graphic;
            {
                QDataStream out(&graphic, QIODevice::WriteOnly);
                out << input;
            }
            // The two parts are joined with no length or separator between them, so the graphic is
            // found only by a reader that consumes exactly the bytes of the record.
            write(root + QStringLiteral("/shapes_evaluation/") + name, record + graphic);
        }
    }
    // A create-variable record of the first format, without its
    // interpolation choice.
    {
        CreateVariableNode old;
        old.init();
        // The version number alone would not make an old record; the parameter that format lacks
        // is taken out below as well, before the node is streamed.
        old.setVersion(1);
        old.setParameterValue(VirudiVariableGeneratorNode::NameParameter, QStringLiteral("v"));
        old.setParameterValue(CreateVariableNode::UseCurveParameter, true);
        // The pointer is fetched first because the node can no longer be asked for it after
        // removal. Once removed, the parameter belongs to this code and is deleted here; deleting
        // it while still attached would leave the node with a dangling pointer to stream.
        Parameter* dropped = old.parameter(CreateVariableNode::InterpolationParameter);
        old.removeParameter(dropped);
        delete dropped;
        QByteArray record;
        {
            QDataStream out(&record, QIODevice::WriteOnly);
            Node* n = &old;
            out << n;
        }
        QByteArray graphic;
        {
            QDataStream out(&graphic, QIODevice::WriteOnly);
            out << input;
        }
        write(root + QStringLiteral("/node_record/shapes_create_variable_v1"), record);
        write(root + QStringLiteral("/shapes_evaluation/shapes_create_variable_v1"), record + graphic);
    }
    // Pen records of the first format (no stump removal) and with a sample
    // count far beyond the bytes that follow it.
    {
        VirudiPenNode old;
        old.init();
        old.setVersion(1);
        Parameter* dropped = old.parameter(VirudiPenNode::RemoveStumpsParameter);
        old.removeParameter(dropped);
        delete dropped;
        // Neither of these two pens has its stroke marked complete, unlike the changed pen seed
        // above.
        old.addData(penSeedSamples(6));
        // This node stays a regular one with the current version and all its parameters; only its
        // streamed bytes are altered later.
        VirudiPenNode forged;
        forged.init();
        forged.addData(penSeedSamples(3));
        QByteArray graphic;
        {
            QDataStream out(&graphic, QIODevice::WriteOnly);
            out << input;
        }
        // Both nodes live on the stack and outlast the loop, so plain pointers are enough, and
        // comparing addresses tells which record to alter.
        for (VirudiPenNode* pen : {&old, &forged}) {
            QByteArray record;
            {
                QDataStream out(&record, QIODevice::WriteOnly);
                Node* n = pen;
                out << n;
            }
            QString name = QStringLiteral("shapes_virudi_pen_v1");
            if (pen == &forged) {
                // The count sits before the three sample records at the end.
                QDataStream patch(&record, QIODevice::ReadWrite);
                // Counts back from the end over three samples and the four bytes of the count. If
                // a sample took 20 bytes and the record 300, the position would be 300 - 60 - 4 =
                // 236. The 3 must equal the number passed to penSeedSamples for this node, or
                // other bytes get overwritten.
                patch.device()->seek(record.size() - 3 * VirudiPenNode::SampleRecordSize - 4);
                // Writing a quint32 replaces exactly four bytes, so the record keeps its size. The
                // value also fits a signed 32-bit integer, so it stays positive if read as one.
                patch << quint32(1000000000u);
                name = QStringLiteral("shapes_virudi_pen_huge_count");
            }
            write(root + QStringLiteral("/node_record/") + name, record);
            write(root + QStringLiteral("/shapes_evaluation/") + name, record + graphic);
        }
    }
}

} // namespace fuzz_seeds_test
} // namespace krel::test
