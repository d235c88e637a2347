// The viewport's pictures through a long chain of edits and their undos in
// the running program: a star (edited, moved, recoloured) with a linear
// clone, a chamfered rectangle and a union of the two, undone step by step,
// all at once, or each while the pass of the one before runs, beside a
// small layer that stays and changes with every undo. Afterwards the
// canvas shows what it showed before the edits, and it keeps no picture of
// a layer that is gone.

#include "shapes_program_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/settings.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/nodes/source_nodes.h"
#include "studio/viewport/viewport_layer.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "studio/core/core.h"
#include "studio/plugins/plugin_factory.h"

#include <QImage>
#include <QMetaObject>

#include <algorithm>
#include <memory>
#include <optional>
#include <vector>

namespace krel::test {
namespace undo_picture_program_test {

const QByteArray kStar = QByteArrayLiteral("krel.plugin.node.star");
const QByteArray kRectangle = QByteArrayLiteral("krel.plugin.node.rectangle");
const QByteArray kChamfer = QByteArrayLiteral("krel.plugin.node.chamfer");
const QByteArray kCloneLinear = QByteArrayLiteral("krel.plugin.node.virudi_clone_linear");
const QByteArray kUnion = QByteArrayLiteral("krel.plugin.command.graphic_boolean_union");

struct UndoCase
{
    const char* name;
    // Whether each undo waits for the scene to be evaluated and painted
    // before the next one.
    bool stepByStep;
    // Whether each undo waits for the pass of the one before to start (or
    // the scene to be clean), so that records arrive while a pass runs.
    bool duringPasses;
};

class UndoPictures : public ShapesProgramTest, public ::testing::WithParamInterface<UndoCase>
{
protected:
    void SetUp() override
    {
        ShapesProgramTest::SetUp();
        m_material = core::settings()->material();
    }
    void TearDown() override
    {
        m_command.reset();
        ShapesProgramTest::TearDown();
        // Selecting the recoloured layer made its material the one new
        // shapes take.
        core::settings()->setMaterial(m_material, false);
    }

    // The scene evaluated, and the canvas painted with what it shows.
    bool shown()
    {
        const bool clean = evaluated(m_scene);
        settle();
        m_canvas->repaint();
        return clean;
    }
    QImage picture() { return m_canvas->grab().toImage().convertToFormat(QImage::Format_ARGB32); }

    // Every picture the canvas keeps belongs to a layer in its stack.
    ::testing::AssertionResult picturesBelongToLayers(ViewportController* c)
    {
        QObjectList pictured;
        if (!QMetaObject::invokeMethod(m_canvas, "picturedLayers", Qt::DirectConnection,
                                       Q_RETURN_ARG(QObjectList, pictured)))
            return ::testing::AssertionFailure() << "the canvas lists no pictures";
        const std::vector<ViewportLayer*> stack = c->layers();
        for (QObject* layer : pictured)
            if (std::find(stack.begin(), stack.end(), static_cast<ViewportLayer*>(layer)) == stack.end())
                return ::testing::AssertionFailure() << "a picture of a layer no longer in the stack";
        return ::testing::AssertionSuccess();
    }

    // One recorded parameter edit, as a parameter view makes it.
    void edit(Node* node, const QList<std::pair<unsigned int, QVariant>>& values)
    {
        UndoManager::current()->startParameterCapture(node);
        for (const auto& v : values)
            node->setParameterValue(v.first, v.second);
        UndoManager::current()->endCapture();
    }

    // The node of a kind that its command adds behind the selection (or on
    // its own, with none).
    Node* add(const QByteArray& kind)
    {
        const int before = nodesOfKind(kind).size();
        if (runCommand(kind) != Command::Acted)
            return nullptr;
        const QList<Node*> nodes = nodesOfKind(kind);
        return nodes.size() == before + 1 ? nodes.last() : nullptr;
    }

    std::optional<Command::Result> runOnSelection(const QByteArray& id)
    {
        m_command.reset(PluginFactory::installed()->createCommand(nullptr, id));
        if (!m_command)
            return std::nullopt;
        CommandContext context;
        context.takeServices();
        context.selection = core::selection();
        context.arguments = m_command->arguments();
        const Command::Result answer = m_command->execute(context);
        settle();
        return answer;
    }

    std::unique_ptr<Command> m_command;
    Material m_material;
};

TEST_P(UndoPictures, AfterUndoingEverythingTheCanvasShowsWhatItShowsPaintedAfresh)
{
    openScene();
    ViewportController* c = viewport(kStar);
    ASSERT_NE(c, nullptr);
    // A small layer that stays, changed along with every undo, so that
    // every pass has something of its own to repaint.
    Layer* stays = addLayer(true, QStringLiteral("Stays"));
    {
        Graphic* dot = new Graphic();
        GraphicBuilder builder(dot);
        builder.startGraphic();
        builder.drawRect(185, 85, 10, 10);
        builder.endGraphic();
        dot->recalculate();
        dot->rebuildBounds(true);
        static_cast<StaticVirudiNode*>(Layer::getRenderNode(stays, 0))->setGraphic(dot);
    }
    ASSERT_TRUE(shown());
    const QImage empty = picture();
    UndoManager* undo = UndoManager::current();
    const int start = undo->size();

    // The star, edited, moved and recoloured, with a linear clone.
    select({});
    Node* star = add(kStar);
    ASSERT_NE(star, nullptr);
    Layer* starLayer = star->layer();
    ASSERT_NE(starLayer, nullptr);
    ASSERT_TRUE(shown());
    edit(star, {{5, QVariant::fromValue(point_d(40, 40))}, {6, 15.0}, {7, 35.0}});
    ASSERT_TRUE(shown());
    edit(starLayer, {{Layer::PositionParameter, QVariant::fromValue(point_d(20, 10))}});
    ASSERT_TRUE(shown());
    Material blue;
    Color fill;
    fill.fromQColor(QColor(30, 60, 220));
    blue.setFillColor(fill);
    edit(starLayer, {{Layer::MaterialParameterId, QVariant::fromValue(blue)}});
    ASSERT_TRUE(shown());
    select({starLayer});
    ASSERT_NE(add(kCloneLinear), nullptr);
    ASSERT_TRUE(shown());

    // A chamfered rectangle, joined with the star by a union.
    select({});
    Node* rectangle = add(kRectangle);
    ASSERT_NE(rectangle, nullptr);
    edit(rectangle, {{6, QVariant::fromValue(point_d(120, 30))}, {7, 90.0}, {8, 60.0}});
    ASSERT_TRUE(shown());
    select({rectangle->layer()});
    ASSERT_NE(add(kChamfer), nullptr);
    ASSERT_TRUE(shown());
    select({rectangle->layer(), starLayer});
    ASSERT_EQ(runOnSelection(kUnion), Command::Acted);
    ASSERT_TRUE(shown());
    ASSERT_NE(picture(), empty) << "the shapes are on the canvas";
    const int steps = undo->size() - start;
    ASSERT_GE(steps, 8);

    const UndoCase u = GetParam();
    for (int i = 0; i < steps; ++i) {
        undo->undo();
        stays->setParameterValue(Layer::OpacityParameter, i % 2 ? 100.0 : 99.0);
        if (u.stepByStep) {
            ASSERT_TRUE(shown()) << "undo " << i;
            EXPECT_TRUE(picturesBelongToLayers(c)) << "undo " << i;
        } else if (u.duringPasses) {
            ASSERT_TRUE(spinUntil([&] {
                CacheController* controller = core::controller();
                NodeCache* cache = cacheOf(m_scene);
                return (controller && controller->isEvaluating()) || (cache && !cache->isDirty() && !cache->isWashing());
            }));
            m_canvas->repaint();
        }
    }
    ASSERT_TRUE(shown());
    stays->setParameterValue(Layer::OpacityParameter, 100.0);
    ASSERT_TRUE(shown());
    ASSERT_EQ(m_scene->rootLayers().size(), 1);
    EXPECT_TRUE(picturesBelongToLayers(c));
    const QImage after = picture();
    EXPECT_TRUE(after == empty) << "no picture of a shape that is gone";
}

INSTANTIATE_TEST_SUITE_P(Cases, UndoPictures,
                         ::testing::Values(UndoCase {"StepByStep", true, false},
                                           UndoCase {"AllAtOnce", false, false},
                                           UndoCase {"DuringPasses", false, true}),
                         [](const ::testing::TestParamInfo<UndoCase>& info) { return info.param.name; });

} // namespace undo_picture_program_test
} // namespace krel::test
