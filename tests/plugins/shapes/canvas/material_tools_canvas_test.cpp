// The fill, gradient and pattern tools as a person uses them: activated
// through the tool manager and driven with presses and drags on the
// stand-in canvas, whose view maps scene units one to one onto pixels
// unless a test zooms it. Gizmo drags press the handles where they are
// laid out; every click and drag undoes to the project record of before.

#include "plugins/shapes/tools/base_material_tool.h"
#include "plugins/shapes/tools/base_material_tool_overlay.h"
#include "plugins/shapes/tools/fill_tool.h"
#include "plugins/shapes/tools/gradient_tool.h"
#include "plugins/shapes/tools/gradient_tool_overlay.h"
#include "plugins/shapes/tools/pattern_tool.h"
#include "plugins/shapes/tools/pattern_tool_overlay.h"
#include "plugins/shapes/tools/shape_tool_support.h"
#include "plugins/shapes/variables/fill_color_node.h"
#include "plugins/shapes/variables/fill_material_node.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"

#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/resource_manager.h"
#include "studio/core/settings.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/selection_set.h"
#include "studio/graph/undo.h"
#include "studio/nodes/source_nodes.h"
#include "studio/parameters/data_type.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/layer_transform.h"
#include "studio/parameters/option_parameter.h"
#include "studio/viewport/gizmo_shapes.h"

#include "kernel/paint/material.h"
#include "kernel/raster/raster.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/tools/tool_manager.h"

#include <QDir>
#include <QSignalSpy>

#include <cmath>
#include <memory>

namespace krel::test {
using namespace krel::shapes;
namespace material_tools_canvas_test {

// Default tolerance of expectPlacement. Drags between whole pixels give whole expected numbers, so
// this absorbs floating-point rounding and nothing more: a placement that is off by a fraction of
// a pixel still fails.
constexpr double kEps = 1e-9;

// Shared fixture. The helpers leave the layer under test in `layer` and its render node in
// `content`, so showSelected or placedFill has to run before a test touches either; tests that
// build a scene by hand assign both members themselves.
class MaterialToolsCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        ShapesCanvasTest::SetUp();
        // SetUp runs before each test, but this flag lives as long as the process, so the tools
        // are registered and the texts loaded once. MaterialToolsPathMode inherits this SetUp and
        // shares the flag.
        static bool registered = false;
        if (!registered) {
            registered = true;
            using shape_tool_support::toolKindInfo;
            // Registered under their type names, which are the ids that useTool later hands to
            // activateTool.
            for (const ToolInformation& info :
                 {toolKindInfo<FillTool, FillTool::TypeName>(), toolKindInfo<GradientTool, GradientTool::TypeName>(),
                  toolKindInfo<PatternTool, PatternTool::TypeName>()})
                core::tools()->registerPluginTool(info.id, info.factory, ToolManager::AlwaysEnabled, {});
            // Several tests compare visible names such as "Layer Fill" and "Reset", so the English
            // texts have to be loaded first. The root is five directories above the test data
            // directory, and cleanPath folds the ".." parts away.
            if (Localization* texts = core::localization()) {
                const QString root = QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR "/../../../../.."));
                texts->loadFromResource(Resource(root + QStringLiteral("/plugins/shapes/resources/lang/en.json"),
                                                 Resource::LanguageJson));
            }
        }
        // Read before a test activates a tool, because setting a material tool's mode also changes
        // the application-wide selection mode. TearDown puts this value back.
        savedSelectionMode = core::selection()->selectionMode();
        // The size has to hold every point the tests press; the farthest is the drag that ends at
        // (720, 360).
        canvas->resize(800, 400);
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        // Set after the resize and showScene, so that a view either of them leaves behind is
        // replaced. With the identity here, QPoint(150, 150) on the canvas is scene point (150,
        // 150).
        controller()->setTransform(trans_affine());
        settle();
    }

    void TearDown() override
    {
        // The path mode sets the path selection mode: the next test starts
        // from the mode this one found.
        core::tools()->setTool(nullptr);
        // Restored after the current tool is dropped, so that the tool can no longer set the mode
        // over it.
        core::selection()->setSelectionMode(savedSelectionMode);
        ShapesCanvasTest::TearDown();
    }

    // The result is null both when no tool is current and when the current one is not a T, so
    // callers assert on it. T may be a base class: BaseMaterialTool serves for the gradient and
    // the pattern tool alike, with the id choosing between them.
    template <class T>
    T* useTool(const QByteArray& id)
    {
        core::tools()->activateTool(id);
        settle();
        return dynamic_cast<T*>(core::tools()->currentTool());
    }

    // Returns the first matching layer of the controller, or null. Asking for
    // BaseMaterialToolOverlay finds the overlay of either material tool, which the path mode test
    // relies on. The pointer is only borrowed from the controller.
    template <class T>
    T* overlay() const
    {
        for (ViewportLayer* layer : controller()->layers())
            if (auto* found = qobject_cast<T*>(layer))
                return found;
        return nullptr;
    }

    // Compares type ids exactly, so a FillColorNode is not counted when FillMaterialNode is asked
    // for, and the other way round.
    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }

    // Steps that undo would walk back through.
    int undoSteps() { return UndoManager::current()->index(); }
    // index() counts the steps now applied, so the newest one sits just below it: with index 3 it
    // is step 2. Steps already undone lie at the index and above and are not reported. With
    // nothing applied the name is empty.
    QString newestStep()
    {
        UndoManager* undo = UndoManager::current();
        const int at = undo->index() - 1;
        return at >= 0 && at < undo->size() ? undo->undoAtIndex(at)->name() : QString();
    }
    // Only walks backwards: a target at or above the present index undoes nothing. Tests take the
    // target from undoSteps() before they act, so that one call removes all they did, however many
    // steps it came to.
    void undoTo(int steps)
    {
        while (UndoManager::current()->index() > steps)
            UndoManager::current()->undo();
        settle();
    }

    // The modifiers apply to the press, the moves and the release alike. A test that needs Shift
    // only after the press has to call the three parts itself.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(from, modifiers);
        dragTo(from, to, modifiers);
        release(to, modifiers);
    }
    // No move is sent between press and release, so whatever a click changes comes from those two
    // events.
    void click(const QPoint& at, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(at, modifiers);
        release(at, modifiers);
    }

    // A closed square with its top-left corner at `at`.
    static Graphic square(const point_d& at, double side = 100.0)
    {
        // The points run along the top edge and then back along the bottom one, and the last span
        // returns to point 0, which closes the path. For (100, 100) and side 100 the corners are
        // (100, 100), (200, 100), (200, 200) and (100, 200), so (150, 150) is the middle.
        Graphic g;
        const point_d p[] = {at, at + point_d(side, 0), at + point_d(side, side), at + point_d(0, side)};
        for (const point_d& q : p)
            g.addPoint(q);
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]),
                                           Span(1, 1, 2, g.points[1], g.points[2]),
                                           Span(2, 2, 3, g.points[2], g.points[3]),
                                           Span(3, 3, 0, g.points[3], g.points[0])});
        g.recalculate();
        return g;
    }

    // Two closed squares in one graphic: paths 0 and 1.
    static Graphic twoSquares(const point_d& a, const point_d& b)
    {
        Graphic g = square(a);
        const Graphic second = square(b);
        // Taken before the second square's points are added, as the array grows in the loop. It is
        // 4 here, the index of the first new point.
        const unsigned int base = static_cast<unsigned int>(g.points.size());
        for (const auto& p : second.points)
            g.addPoint(point_d(p.x, p.y));
        std::vector<Span> spans;
        // Spans and points of the second square are numbered on from the first: spans 4 to 7 over
        // points 4 to 7. The remainder closes the path, so i = 3 gives span 7 from point 7 back to
        // point 4.
        for (unsigned int i = 0; i < 4; ++i)
            spans.emplace_back(4 + i, base + i, base + (i + 1) % 4, g.points[base + i], g.points[base + (i + 1) % 4]);
        g.createSegment(spans);
        g.recalculate();
        return g;
    }

    // A layer holding `g`, evaluated and selected; with `paths` its stored
    // path selection.
    void showSelected(const Graphic& g, Component mode, const std::vector<unsigned int>& paths = {})
    {
        addContent(g);
        // A failed ASSERT returns from this helper only. The failure is recorded, but the calling
        // test carries on with a half-made scene, so later failures in the same test may only
        // follow from this one.
        ASSERT_TRUE(evaluated(content));
        SelectionManager* selection = core::selection();
        selection->setSelection(QList<Node*>({layer}), SelectionReplace);
        selection->setSelectionMode(mode);
        if (!paths.empty()) {
            // A path selection is stored as a mask over the evaluated output, so it can be built
            // only after the evaluation above has given a graphic to measure it against.
            GraphicMask mask(PathComponent);
            const Graphic* out = outputOf(content);
            ASSERT_NE(out, nullptr);
            // The numbers are path indices in the output: {0, 1} selects both paths of twoSquares,
            // {0} the first alone.
            mask.maskForGraphic(*out).fromVector(paths);
            selection->setComponentSelection(SelectionSet(layer, mask), SelectionReplace);
        }
        settle();
    }

    // The selected paths of a mask, graphic by graphic.
    static std::vector<std::vector<unsigned int>> pathsOf(const GraphicMask& mask)
    {
        // The outer list has one entry per graphic and the inner one its path indices, so a single
        // graphic with paths 0 and 1 selected reads {{0, 1}}. Tests check the outer size before
        // they look at front().
        std::vector<std::vector<unsigned int>> out;
        for (const ComponentMask& m : mask.masks)
            out.push_back(m.toVector(0xFFFFFFFFu));
        return out;
    }
    // Takes a parameter value directly. A variant that holds no GraphicMask gives a default-built
    // one instead of an error, so a wrong parameter id shows up only in the checks on the result.
    static std::vector<std::vector<unsigned int>> pathsOf(const QVariant& value)
    {
        return pathsOf(value.value<GraphicMask>());
    }
    // Runs to size() and not to index(), so undone steps that could still be redone are listed
    // too. It serves as text for a failure message.
    QStringList stepNames()
    {
        QStringList names;
        for (int i = 0; i < UndoManager::current()->size(); ++i)
            names << UndoManager::current()->undoAtIndex(i)->name();
        return names;
    }

    // `id` chooses which placement is read, such as the fill's or the stroke's on a layer, or the
    // transform of a fill node. As with other variants, a value of another type would come back as
    // a default LayerTransform.
    static LayerTransform placement(const Node* node, unsigned int id)
    {
        return node->parameterValue(id).value<LayerTransform>();
    }
    // The first two numbers are the origin, the next two the lengths of the axes, and the last the
    // rotation in degrees. A drag from (10, 10) to (40, 10) is therefore make(10, 10, 30, 30, 0).
    // px and py keep their defaults.
    static LayerTransform make(double tx, double ty, double sx, double sy, double rot)
    {
        LayerTransform t;
        t.tx = tx;
        t.ty = ty;
        t.sx = sx;
        t.sy = sy;
        t.rot = rot;
        return t;
    }
    // The tolerance covers the five values that make() sets. px and py are held to exactly zero
    // whatever `expected` carries, so a tool that wrote a pivot would fail here.
    static void expectPlacement(const LayerTransform& t, const LayerTransform& expected, double eps = kEps)
    {
        EXPECT_NEAR(t.tx, expected.tx, eps);
        EXPECT_NEAR(t.ty, expected.ty, eps);
        EXPECT_NEAR(t.sx, expected.sx, eps);
        EXPECT_NEAR(t.sy, expected.sy, eps);
        EXPECT_NEAR(t.rot, expected.rot, eps);
        EXPECT_EQ(t.px, 0.0);
        EXPECT_EQ(t.py, 0.0);
    }
    // Returns a copy. Changing it does nothing to the node until it is written back with
    // setParameterValue, as setMaterialFill does.
    Material materialOf(Node* node) { return node->parameterValue(Layer::MaterialParameterId).value<Material>(); }

    // Reads the material, changes the fill's type and gradient type and writes the whole back, so
    // the other settings of the fill are kept. The gradient type is written for pattern fills as
    // well. This is an ordinary parameter change, so tests take their undo count after it.
    void setMaterialFill(Node* target, FillType type, int gradientType = Gradient::Linear)
    {
        Material material = materialOf(target);
        MaterialFill fill = material.fillData();
        fill.type = type;
        fill.gradient.type = gradientType;
        material.setFillData(fill);
        target->setParameterValue(Layer::MaterialParameterId, QVariant::fromValue(material));
    }

    // Rounds to the nearest pixel, where a plain cast would cut towards zero. The point 18 units
    // from (150, 150) at 30 degrees is about (165.6, 159) and becomes (166, 159).
    static QPoint pixel(const point_d& p) { return QPoint(int(std::lround(p.x)), int(std::lround(p.y))); }

    // The tool made current in the layer-fill mode over a selected square
    // layer whose fill is of `type`, placed at `at`; its overlay laid out.
    template <class Overlay>
    Overlay* placedFill(const QByteArray& toolId, FillType type, const point_d& corner, double side,
                        const LayerTransform& at, const point_d& layerPosition = point_d(0, 0))
    {
        // The tool and its mode come before the selection, because a mode change sets the
        // selection mode too. The placement is written after the fill type and the layer's
        // position, and the handles are laid out last, from the finished state.
        BaseMaterialTool* tool = useTool<BaseMaterialTool>(toolId);
        if (!tool)
            return nullptr;
        tool->setParameterValue(0, 0);
        showSelected(square(corner, side), LayerComponent);
        setMaterialFill(layer, type);
        // The layer is evaluated again after it is moved, so that the handles are laid out from
        // the moved layer and not from the one at the origin.
        if (layerPosition != point_d(0, 0)) {
            layer->setParameterValue(Layer::PositionParameter, QVariant::fromValue(layerPosition));
            EXPECT_TRUE(evaluated(content));
        }
        layer->setParameterValue(Layer::FillTransformParameter, QVariant::fromValue(at));
        settle();
        Overlay* handles = overlay<Overlay>();
        // Laid out here directly, so that callers can read or press the handles at once without
        // waiting for a repaint. The result may be null, which callers assert against.
        if (handles)
            handles->layoutGizmos();
        return handles;
    }
    // Asks the tool manager afresh and gives null when the current tool is no material tool. Use
    // it after placedFill, which activates the tool again.
    BaseMaterialTool* currentMaterialTool()
    {
        return dynamic_cast<BaseMaterialTool*>(core::tools()->currentTool());
    }

    Component savedSelectionMode = PointComponent;
};

// ---- The fill tool ---------------------------------------------------------

TEST_F(MaterialToolsCanvas, AFillClickAppendsAColourFillAfterTheRenderNodeAndUndoesByteForByte)
{
    FillTool* tool = useTool<FillTool>(FillTool::TypeName);
    ASSERT_NE(tool, nullptr);
    // The gizmo flag is masked out, so the check holds whether it is set or not; the remaining
    // bits have to match exactly.
    EXPECT_EQ(tool->selectionLayerFeatures() & ~Tool::ShowGizmoLayerFeature, 0x140812u);
    EXPECT_EQ(tool->nodeType(), FillMaterialNode::IdType);
    EXPECT_EQ(tool->selectionMode(), NodeTool::SelectCreated);
    EXPECT_EQ(tool->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Color"));
    EXPECT_EQ(tool->parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Mode"));
    const Color red = tool->parameterValue(FillTool::ColorParameterId).value<Color>();
    EXPECT_DOUBLE_EQ(red.red(), 1.0);
    EXPECT_DOUBLE_EQ(red.green(), 0.0);
    EXPECT_DOUBLE_EQ(red.alpha(), 1.0);
    QStringList hints;
    for (const HintOption& option : tool->hint().options)
        hints << option.text();
    EXPECT_EQ(hints, QStringList({"Click closed paths to fill with color.", "Add to the existing fill"}));

    // Blue, so that the checks below can tell a colour handed on by the tool from the red it
    // starts with.
    const Color blue(0.0, 0.0, 1.0, 0.0, 1.0);
    tool->setParameterValue(FillTool::ColorParameterId, QVariant::fromValue(blue));
    showSelected(square(point_d(100, 100)), PathComponent, {0});
    // Record and step count are taken once the layer, its selection and the tool's colour are set,
    // so the undo at the end returns to that state and not to an empty project.
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();

    click(QPoint(150, 150));
    const QList<Node*> fills = nodesOfKind(FillMaterialNode::IdType);
    ASSERT_EQ(fills.size(), 1);
    Node* fill = fills.first();
    // The click selected the closed path under the pointer, and that
    // selection is what the new node fills.
    const Graphic* shown = outputOf(content);
    ASSERT_NE(shown, nullptr);
    const auto filled = pathsOf(fill->parameterValue(MaskedVirudiModifierNode::MaskParameterId));
    ASSERT_EQ(filled.size(), 1u);
    ASSERT_EQ(filled.front().size(), 1u);
    // The index is only held to the range of the output's paths. Which number the path has is left
    // open here.
    EXPECT_LT(filled.front().front(), shown->paths.size());
    EXPECT_EQ(fill->parameterValue(FillMaterialNode::ModeParameter).toInt(), 0);
    const Color given = fill->parameterValue(FillMaterialNode::ColorParameterId).value<Color>();
    EXPECT_DOUBLE_EQ(given.blue(), 1.0);
    EXPECT_DOUBLE_EQ(given.red(), 0.0);
    EXPECT_EQ(Layer::getRenderNode(layer, 0), fill) << "appended after the render node and rendering";
    // The path selection made by the press, the new node, its mask and its colour together count
    // as a single undo step.
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));

    // The path is painted in the tool's colour.
    ASSERT_TRUE(evaluated(fill));
    settle();
    // The canvas may not have painted the new fill by the time settle returns, so it is grabbed
    // again until the pixel turns blue or the limit passes. The thresholds ask for a clear blue
    // and not the exact colour.
    EXPECT_TRUE(spinUntil(
        [&] {
            const QColor c = canvas->grab().toImage().pixelColor(150, 150);
            return c.blue() > 200 && c.red() < 60 && c.green() < 60;
        },
        5000))
        << canvas->grab().toImage().pixelColor(150, 150).name().toStdString();

    // The colour changed while the node is the tool's own reaches it.
    const Color green(0.0, 1.0, 0.0, 0.0, 1.0);
    // Selecting the layer makes the tool take up the fill that renders it: nodes() then lists that
    // node, and a parameter set on the tool is passed on to it.
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    EXPECT_EQ(tool->nodes(), QList<Node*>({fill}));
    tool->setParameterValue(FillTool::ColorParameterId, QVariant::fromValue(green));
    EXPECT_DOUBLE_EQ(fill->parameterValue(FillMaterialNode::ColorParameterId).value<Color>().green(), 1.0);

    undoTo(steps);
    EXPECT_EQ(record(), before);
}

// Follows one colour node through two clicks. `before` is the record with no fill and `firstFill`
// the one after the first click, so each undo can be compared with its own state and not only with
// the start.
TEST_F(MaterialToolsCanvas, ColourVariableModeAppendsFillColourAndShiftRetargetsItsMask)
{
    FillTool* tool = useTool<FillTool>(FillTool::TypeName);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(FillTool::ModeParameter, 1);
    EXPECT_EQ(tool->nodeType(), FillColorNode::IdType);
    showSelected(twoSquares(point_d(100, 100), point_d(300, 100)), PathComponent, {0});
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();

    click(QPoint(150, 150));
    const QList<Node*> colours = nodesOfKind(FillColorNode::IdType);
    ASSERT_EQ(colours.size(), 1);
    EXPECT_TRUE(nodesOfKind(FillMaterialNode::IdType).isEmpty());
    Node* colour = colours.first();
    // Parameter 2 holds the node's mask. It is kept as `first` because the undo of the second
    // click has to bring back exactly this value.
    const auto first = pathsOf(colour->parameterValue(2));
    ASSERT_EQ(first.size(), 1u);
    ASSERT_EQ(first.front().size(), 1u);
    EXPECT_EQ(undoSteps(), steps + 1);

    // Shift on a layer whose render node already is a colour fill: the
    // node takes the new path selection, nothing is stacked.
    ASSERT_TRUE(evaluated(colour));
    const QByteArray firstFill = record();
    const Graphic* out = outputOf(colour);
    ASSERT_NE(out, nullptr);
    GraphicMask second(PathComponent);
    // Built on the colour node's output, since that node now renders the layer and a path index
    // has meaning only for the graphic it was taken from.
    second.maskForGraphic(*out).fromVector({1});
    SelectionManager* selection = core::selection();
    selection->setSelection(QList<Node*>({layer}), SelectionReplace);
    selection->setComponentSelection(SelectionSet(layer, second), SelectionReplace);
    settle();
    click(QPoint(350, 150), Qt::ShiftModifier);
    const GraphicMask stored = selection->retrieveComponentSelection(colour, PathComponent);
    EXPECT_EQ(nodesOfKind(FillColorNode::IdType).size(), 1);
    // The node's parameter and the selection manager's stored selection must agree: the node takes
    // over the whole selection, not just the path under the pointer.
    EXPECT_EQ(pathsOf(colour->parameterValue(2)), pathsOf(stored));
    const auto both = pathsOf(stored);
    ASSERT_EQ(both.size(), 1u);
    EXPECT_EQ(both.front().size(), 2u) << "the second square's path was added";
    EXPECT_EQ(both.front().front(), first.front().front());
    // Each click adds one step, so steps + 1 is the state between the two, and undoing to it takes
    // back the second click alone.
    EXPECT_EQ(undoSteps(), steps + 2);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    // Undoing the re-target gives the node its old mask back; it stays.
    undoTo(steps + 1);
    EXPECT_EQ(nodesOfKind(FillColorNode::IdType).size(), 1);
    EXPECT_EQ(pathsOf(colour->parameterValue(2)), first);
    EXPECT_EQ(record(), firstFill);

    // Back to material mode: a material fill in colour mode.
    tool->setParameterValue(FillTool::ModeParameter, 0);
    EXPECT_EQ(tool->nodeType(), FillMaterialNode::IdType);

    undoTo(steps);
    EXPECT_EQ(nodesOfKind(FillColorNode::IdType).size(), 0);
    EXPECT_EQ(record(), before);
}

// Filling needs two things at once: the press made a selection, and what it selected is a path.
// Each entry in the table lacks at least one of them.
TEST_F(MaterialToolsCanvas, AFillPressOnASpanOrOnNothingChangesNothingAndIsNeverTaken)
{
    FillTool* tool = useTool<FillTool>(FillTool::TypeName);
    ASSERT_NE(tool, nullptr);
    showSelected(square(point_d(100, 100)), PathComponent, {0});
    const QByteArray before = record();
    const int steps = undoSteps();
    // A click on nothing.
    click(QPoint(600, 300));
    EXPECT_EQ(record(), before);
    EXPECT_EQ(undoSteps(), steps);
    // The click on nothing may have cleared the selection. The layer is selected again so that the
    // cases below fail to fill because of their own flags and not for want of a layer.
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    struct Case
    {
        bool made;
        int type;
    };
    const Case cases[] = {
        {true, ViewportMouseEvent::SpanSelection}, {true, ViewportMouseEvent::PointSelection},
        {true, ViewportMouseEvent::LayerSelection}, {false, ViewportMouseEvent::PathSelection},
        {false, ViewportMouseEvent::NoSelection},
    };
    for (const Case& c : cases) {
        // The context is built by hand and handed straight to the tool, which allows combinations
        // that are hard to bring about with a pointer on this simple scene.
        ToolContext context;
        context.tool = tool;
        context.madeSelection = c.made;
        context.selectionType = c.type;
        EXPECT_EQ(tool->mouseDown(context), 0) << c.type;
    }
    EXPECT_TRUE(nodesOfKind(FillMaterialNode::IdType).isEmpty());
    EXPECT_EQ(record(), before);
    // Even a press that fills is not taken.
    ToolContext taken;
    taken.tool = tool;
    taken.madeSelection = true;
    taken.selectionType = ViewportMouseEvent::PathSelection;
    // The return value is 0 here just as in the cases that do nothing, so it cannot tell whether a
    // fill was made. The node count does.
    EXPECT_EQ(tool->mouseDown(taken), 0);
    EXPECT_EQ(nodesOfKind(FillMaterialNode::IdType).size(), 1);
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

// Both passes work in one scene. The mode shifts the second square by 250, so the squares span x
// 100 to 200 and 350 to 450, and the clicks at x 150 and 400 each reach only their own layer.
TEST_F(MaterialToolsCanvas, AFillClickUndoesByteForByteInBothModes)
{
    for (int mode : {0, 1}) {
        FillTool* tool = useTool<FillTool>(FillTool::TypeName);
        ASSERT_NE(tool, nullptr);
        tool->setParameterValue(FillTool::ModeParameter, mode);
        showSelected(square(point_d(100 + 250 * mode, 100)), PathComponent, {0});
        const QByteArray before = beforeRecord();
        const int steps = undoSteps();
        click(QPoint(150 + 250 * mode, 150));
        EXPECT_EQ(undoSteps(), steps + 1) << mode;
        const QList<Node*> made = nodesOfKind(mode == 0 ? FillMaterialNode::IdType : FillColorNode::IdType);
        ASSERT_EQ(made.size(), 1) << mode;
        // The id is kept and not the pointer, because redo may bring the node back as another
        // object. The lookup after the round trip goes by this id.
        const QUuid id = made.first()->uniqueId();
        const auto filled = pathsOf(made.first()->parameterValue(MaskedVirudiModifierNode::MaskParameterId));
        ASSERT_EQ(filled.size(), 1u) << mode;
        // Undo gives the record of before and redo the fill as the click
        // made it, the path it filled included.
        expectRoundTrip(before, record());
        Node* back = m_scene->findNodeByUniqueId(id);
        ASSERT_NE(back, nullptr) << mode;
        EXPECT_EQ(pathsOf(back->parameterValue(MaskedVirudiModifierNode::MaskParameterId)), filled) << mode;
        undoTo(steps);
        EXPECT_EQ(record(), before) << mode;
        // Drops the tool so that the next pass activates it anew and does not carry on with the
        // one that made this pass's node.
        core::tools()->setTool(nullptr);
        settle();
    }
}

// ---- The material modes ------------------------------------------------------

TEST_F(MaterialToolsCanvas, MaterialModesSetSelectionModeAndFeaturesAndResetOnlyEmits)
{
    for (const QByteArray& id : {GradientTool::TypeName, PatternTool::TypeName}) {
        BaseMaterialTool* tool = useTool<BaseMaterialTool>(id);
        ASSERT_NE(tool, nullptr) << id.constData();
        EXPECT_EQ(tool->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Mode"));
        EXPECT_EQ(tool->parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Reset"));
        EXPECT_EQ(tool->parameterData(1, Parameter::IconRole).toByteArray(), QByteArray("krel.core.reset"));
        auto* option = dynamic_cast<OptionParameter*>(tool->parameter(0));
        ASSERT_NE(option, nullptr);
        EXPECT_EQ(option->options(), QStringList({"Layer Fill", "Layer Stroke", "Paths"}));
        struct Case
        {
            int mode;
            Component selection;
            unsigned int features;
        };
        // Each step sets a mode other than the one before it, and the spy is made inside the loop,
        // so it counts only its own change. Both layer modes share one selection mode and one set
        // of features.
        for (const Case& c : {Case {2, PathComponent, 0x40810u}, Case {0, LayerComponent, 0x104002u},
                              Case {1, LayerComponent, 0x104002u}}) {
            QSignalSpy modes(tool, &BaseMaterialTool::modeChanged);
            tool->setParameterValue(0, c.mode);
            EXPECT_EQ(modes.count(), 1);
            EXPECT_EQ(core::selection()->selectionMode(), c.selection) << c.mode;
            EXPECT_EQ(tool->selectionLayerFeatures() & ~Tool::ShowGizmoLayerFeature, c.features) << c.mode;
        }
        QSignalSpy resets(tool, &BaseMaterialTool::resetClicked);
        QSignalSpy modes(tool, &BaseMaterialTool::modeChanged);
        const Component mode = core::selection()->selectionMode();
        const unsigned int features = tool->selectionLayerFeatures();
        // Reset is a parameter used as a button: raising its value by one is the click. A write of
        // the same number might not count as a change, so the new value is always derived from the
        // present one.
        tool->setParameterValue(1, tool->parameterValue(1).toInt() + 1);
        EXPECT_EQ(resets.count(), 1);
        EXPECT_EQ(modes.count(), 0);
        EXPECT_EQ(core::selection()->selectionMode(), mode);
        EXPECT_EQ(tool->selectionLayerFeatures(), features);
    }
    // The base class alone makes no overlay; the gradient and pattern tools each supply their own.
    BaseMaterialTool base(QByteArrayLiteral("krel.test.material_tool"));
    EXPECT_EQ(base.createGizmoLayer(), nullptr);
}

// ---- The press and drag on empty canvas ----------------------------------------

TEST_F(MaterialToolsCanvas, AGradientDragOnTheSelectedLayerPlacesItsFillInOneStep)
{
    BaseMaterialTool* tool = useTool<BaseMaterialTool>(GradientTool::TypeName);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(0, 0);
    showSelected(square(point_d(0, 0)), LayerComponent);
    auto* handles = overlay<GradientToolOverlay>();
    ASSERT_NE(handles, nullptr);
    // In the layer modes the overlay's target is the layer itself, while path mode targets a fill
    // node. The cast gives both sides of the comparison the same pointer type.
    EXPECT_EQ(handles->node(), static_cast<Node*>(layer));
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();

    // The press gives the origin and the release the first axis: 30 units to the right means both
    // sizes are 30 and the angle 0. The layer starts with a colour fill, so the same drag also has
    // to switch it to a gradient.
    drag(QPoint(10, 10), QPoint(40, 10));
    EXPECT_EQ(materialOf(layer).fill(), GradientFill);
    expectPlacement(placement(layer, Layer::FillTransformParameter), make(10, 10, 30, 30, 0));
    // Changing the material and writing the placement on each move still add up to one step, so a
    // single undo takes back the whole drag.
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Parameter Change"));
    EXPECT_EQ(core::settings()->material().fill(), GradientFill) << "the new material is the default one";
    expectRoundTrip(before, record());
    undoTo(steps);
    EXPECT_EQ(record(), before);

    // Shift holds the direction to multiples of 45 degrees, the length kept.
    struct Case
    {
        double towards;
        double expected;
    };
    // Angles in degrees, pulled towards and then expected. 50 is nearer to 45 than to 90, 20 is
    // nearer to 0 than to 45, and -30 is nearer to -45 than to 0.
    for (const Case& c : {Case {50, 45}, Case {20, 0}, Case {-30, -45}}) {
        // A press point clear of the handles, which take the presses on
        // them.
        ASSERT_TRUE(evaluated(content));
        // gizmoAt answers from the last layout, and the undo of the pass before has changed the
        // placement, so the handles are laid out again before a free point is looked for.
        handles->layoutGizmos();
        QPoint from;
        for (const QPoint& p : {QPoint(30, 30), QPoint(20, 70), QPoint(70, 20), QPoint(40, 60), QPoint(60, 80)})
            if (!handles->gizmoAt(point_d(p.x(), p.y()))) {
                from = p;
                break;
            }
        // A default QPoint is (0, 0) and counts as null. None of the candidates is (0, 0), so null
        // means that handles covered all of them.
        ASSERT_FALSE(from.isNull());
        const double a = c.towards * kPi / 180.0;
        const QPoint to = from + QPoint(int(std::lround(60 * std::cos(a))), int(std::lround(60 * std::sin(a))));
        // The press itself is plain: Shift on the press would toggle the
        // layer out of the selection.
        press(from);
        dragTo(from, to, Qt::ShiftModifier);
        release(to, Qt::ShiftModifier);
        const LayerTransform t = placement(layer, Layer::FillTransformParameter);
        EXPECT_NEAR(t.rot, c.expected, 1e-9) << c.towards;
        // Measured between the rounded pixels, not taken as 60. Towards 50 degrees the offset is
        // (39, 46), which is about 60.3 long, and that is the size the tool has to write.
        const double length = std::hypot(to.x() - from.x(), to.y() - from.y());
        EXPECT_NEAR(t.sx, length, 1e-9) << c.towards;
        EXPECT_NEAR(t.sy, length, 1e-9) << c.towards;
        undoTo(steps);
    }
    EXPECT_EQ(record(), before);

    // Mode 1 places the stroke's gradient.
    tool->setParameterValue(0, 1);
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    // Kept to show that a drag in stroke mode leaves the fill's placement alone.
    const QVariant fillPlacement = layer->parameterValue(Layer::FillTransformParameter);
    // Straight down by 40. Scene y grows downwards, so this direction is plus 90 degrees and the
    // sizes are 40.
    drag(QPoint(20, 30), QPoint(20, 70));
    EXPECT_EQ(materialOf(layer).strokeFill(), GradientFill);
    EXPECT_EQ(materialOf(layer).fill(), ColorFill);
    expectPlacement(placement(layer, Layer::StrokeTransformParameter), make(20, 30, 40, 40, 90));
    EXPECT_EQ(layer->parameterValue(Layer::FillTransformParameter), fillPlacement);
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

TEST_F(MaterialToolsCanvas, APatternDragSwitchesTheFillToAPattern)
{
    BaseMaterialTool* tool = useTool<BaseMaterialTool>(PatternTool::TypeName);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(0, 0);
    showSelected(square(point_d(0, 0)), LayerComponent);
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();
    // Straight up by 30, hence sizes of 30 and a rotation of -90. The press point becomes the
    // pattern's origin.
    drag(QPoint(50, 50), QPoint(50, 20));
    EXPECT_EQ(materialOf(layer).fill(), PatternFill);
    expectPlacement(placement(layer, Layer::FillTransformParameter), make(50, 50, 30, 30, -90));
    EXPECT_EQ(undoSteps(), steps + 1);
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

// ---- Path mode -------------------------------------------------------------------

class MaterialToolsPathMode : public MaterialToolsCanvas, public ::testing::WithParamInterface<int>
{
};

// Runs in three stages on one node: a drag on a bare path appends a fill and places it, a drag on
// the covered path only moves the placement, and presses that hit no path change nothing. Each
// stage depends on the state the one before it left.
TEST_P(MaterialToolsPathMode, AppendsOneMaterialFillPerUncoveredPathAndDragsACoveredOne)
{
    struct Case
    {
        QByteArray tool;
        int fillMode;
    };
    // The test parameter is the index into this table. fillMode is the value the new node's mode
    // must take, 1 for a gradient and 2 for a pattern; the plain fill tool writes 0 there.
    const Case cases[] = {{GradientTool::TypeName, 1}, {PatternTool::TypeName, 2}};
    {
        const Case& c = cases[GetParam()];
        BaseMaterialTool* tool = useTool<BaseMaterialTool>(c.tool);
        ASSERT_NE(tool, nullptr);
        tool->setParameterValue(0, 2);
        // No path is selected beforehand, so the mask checked below can only come from the press
        // itself.
        showSelected(twoSquares(point_d(100, 100), point_d(300, 100)), PathComponent);
        const QByteArray before = beforeRecord();
        const int steps = undoSteps();

        drag(QPoint(150, 150), QPoint(180, 150));
        const QList<Node*> fills = nodesOfKind(FillMaterialNode::IdType);
        ASSERT_EQ(fills.size(), 1) << c.tool.constData();
        Node* fill = fills.first();
        EXPECT_EQ(undoSteps(), steps + 2) << "the append, then its mask, mode and placement";
        EXPECT_EQ(fill->parameterValue(FillMaterialNode::ModeParameter).toInt(), c.fillMode);
        // Only the path under the pointer.
        const auto covered = pathsOf(fill->parameterValue(2));
        ASSERT_EQ(covered.size(), 1u);
        EXPECT_EQ(covered.front().size(), 1u);
        expectPlacement(placement(fill, FillMaterialNode::TransformParameterId), make(150, 150, 30, 30, 0));
        auto* base = overlay<BaseMaterialToolOverlay>();
        ASSERT_NE(base, nullptr);
        // The overlay has moved its target from the layer to the appended node, which is why the
        // next drag writes to that node.
        EXPECT_EQ(base->node(), fill);

        // A press on the covered path appends nothing and re-places it.
        ASSERT_TRUE(evaluated(fill));
        const int afterAppend = undoSteps();
        // (120, 120) is inside the covered square but about 42 units from the origin at (150,
        // 150), and the handles lie around that origin and to its right and below. The press
        // therefore reaches the path and no handle.
        drag(QPoint(120, 120), QPoint(120, 160));
        EXPECT_EQ(nodesOfKind(FillMaterialNode::IdType).size(), 1);
        expectPlacement(placement(fill, FillMaterialNode::TransformParameterId), make(120, 120, 40, 40, 90));
        EXPECT_EQ(undoSteps(), afterAppend + 1);
        EXPECT_EQ(newestStep(), QStringLiteral("Parameter Change"));

        // A press that hits no path while the node is the target: nothing
        // taken, no capture left open, and later moves write nothing.
        const QByteArray placed = record();
        // The event built below names this cache as the one that was hit, so it has to exist.
        ASSERT_NE(base->nodeCache(), nullptr);
        {
            // Sent straight to the overlay, as if the canvas had hit a span of the target's own
            // output. The right cache with the wrong kind of hit must still be refused.
            ViewportMouseEvent miss(QEvent::MouseButtonPress, point_i(250, 150), Qt::LeftButton, Qt::LeftButton,
                                    Qt::NoModifier);
            ViewportMouseEvent::SceneInfo info;
            info.cache = base->nodeCache();
            info.spanIndex = 1;
            miss.setSelectionType(ViewportMouseEvent::SpanSelection, info);
            EXPECT_EQ(base->mousePressAfterSelectionEvent(&miss), ViewportLayer::NotTaken);
            EXPECT_FALSE(base->isPressed());
            EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
            // A move with the left button still held, which Qt reports with no button as its
            // cause. The overlay never took the press, so it has to ignore the move as well.
            ViewportMouseEvent move(QEvent::MouseMove, point_i(280, 170), Qt::NoButton, Qt::LeftButton,
                                    Qt::NoModifier);
            base->mouseMoveEvent(&move);
            EXPECT_EQ(record(), placed);
        }
        // The same check by way of the canvas: (700, 350) lies outside both squares, which end at
        // x 400 and y 200.
        press(QPoint(700, 350));
        EXPECT_FALSE(base->isPressed());
        EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
        dragTo(QPoint(700, 350), QPoint(720, 360));
        release(QPoint(720, 360));
        EXPECT_EQ(record(), placed);
        EXPECT_EQ(undoSteps(), afterAppend + 1);

        undoTo(steps);
        EXPECT_EQ(record(), before) << c.tool.constData() << " " << stepNames().join(',').toStdString();
        EXPECT_TRUE(nodesOfKind(FillMaterialNode::IdType).isEmpty());
        // The removed node is no target any more: Reset reaches nothing.
        EXPECT_NE(base->node(), fill);
        tool->setParameterValue(1, tool->parameterValue(1).toInt() + 1);
        EXPECT_EQ(record(), before);
    }
}

// The values index the table of cases in the test, and that access is not range-checked, so a tool
// added there needs its number here and the reverse.
INSTANTIATE_TEST_SUITE_P(Tools, MaterialToolsPathMode, ::testing::Values(0, 1));

// A click on a path that already belongs to the stored selection keeps that selection whole. The
// pointer is only in the first square, yet the new fill covers both, whereas a press with nothing
// selected fills one path.
TEST_F(MaterialToolsCanvas, APathModeReselectClickGivesTheWholeStoredPathSelection)
{
    BaseMaterialTool* tool = useTool<BaseMaterialTool>(GradientTool::TypeName);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(0, 2);
    showSelected(twoSquares(point_d(100, 100), point_d(300, 100)), PathComponent, {0, 1});
    const GraphicMask stored = core::selection()->retrieveComponentSelection(content, PathComponent);
    // Without this, the comparison of the two masks further down could be satisfied by two empty
    // ones.
    ASSERT_TRUE(stored.hasSelection());
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();
    click(QPoint(150, 150));
    const QList<Node*> fills = nodesOfKind(FillMaterialNode::IdType);
    ASSERT_EQ(fills.size(), 1);
    EXPECT_EQ(pathsOf(fills.first()->parameterValue(2)), pathsOf(stored));
    EXPECT_EQ(pathsOf(stored), std::vector<std::vector<unsigned int>>({{0, 1}}));
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

// ---- Gradient handles -------------------------------------------------------------

TEST_F(MaterialToolsCanvas, GradientHandlesLayOutFromThePlacementAndTheCentreMovesIt)
{
    // Origin (10, 20), axes 100 and 50, no rotation. The start handle is therefore at (10, 20),
    // the end at (110, 20), the centre halfway at (60, 20), and the width handle 50 below the
    // start at (10, 70).
    auto* handles = placedFill<GradientToolOverlay>(GradientTool::TypeName, GradientFill, point_d(0, 0), 200,
                                                    make(10, 20, 100, 50, 0));
    ASSERT_NE(handles, nullptr);
    EXPECT_EQ(handles->startHandle()->position(), point_d(10, 20));
    EXPECT_EQ(handles->endHandle()->position(), point_d(110, 20));
    EXPECT_EQ(handles->centreHandle()->position(), point_d(60, 20));
    const point_d width = handles->widthHandle()->position();
    EXPECT_NEAR(width.x, 10, 1e-9);
    EXPECT_NEAR(width.y, 70, 1e-9);
    EXPECT_FALSE(handles->widthHandle()->visible()) << "a linear gradient has no second axis";
    EXPECT_FALSE(handles->widthLine()->visible());
    EXPECT_TRUE(handles->axisLine()->visible());
    EXPECT_FALSE(handles->axisLine()->isInteractive());
    EXPECT_EQ(handles->axisLine()->pointA(), point_d(10, 20));
    EXPECT_EQ(handles->axisLine()->pointB(), point_d(110, 20));

    setMaterialFill(layer, GradientFill, Gradient::Radial);
    handles->layoutGizmos();
    EXPECT_TRUE(handles->widthHandle()->visible());
    EXPECT_TRUE(handles->widthLine()->visible());
    EXPECT_TRUE(handles->widthLine()->isDashed());
    // Taken after the switch to a radial gradient, so undoing to `steps` removes the drags but
    // keeps the radial fill and its second axis.
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();

    // Moving the centre handle by (5, 5) shifts the origin by the same amount, from (10, 20) to
    // (15, 25). Sizes and rotation stay.
    drag(QPoint(60, 20), QPoint(65, 25));
    expectPlacement(placement(layer, Layer::FillTransformParameter), make(15, 25, 100, 50, 0));
    EXPECT_EQ(undoSteps(), steps + 1);
    undoTo(steps);
    EXPECT_EQ(record(), before);

    // The end handle dragged straight above or below the start: a quarter
    // turn (negative upwards, as scene y grows downwards) and the distance
    // as the first axis.
    struct Case
    {
        QPoint to;
        double rotation;
        double length;
    };
    // The start is at (10, 20). Dragging the end to (10, 10) leaves it 10 above, so -90 degrees
    // and length 10; dragging it to (10, 60) leaves it 40 below, so 90 degrees and length 40.
    for (const Case& c : {Case {QPoint(10, 10), -90, 10}, Case {QPoint(10, 60), 90, 40}}) {
        ASSERT_TRUE(evaluated(content));
        // The drag presses the end handle at (110, 20). The pass before moved it and was undone,
        // so it has to be laid out there again first.
        handles->layoutGizmos();
        drag(QPoint(110, 20), c.to);
        const LayerTransform turned = placement(layer, Layer::FillTransformParameter);
        EXPECT_NEAR(turned.rot, c.rotation, 1e-9) << c.to.y();
        EXPECT_NEAR(turned.sx, c.length, 1e-9) << c.to.y();
        EXPECT_NEAR(turned.tx, 10, 1e-9);
        EXPECT_NEAR(turned.ty, 20, 1e-9);
        undoTo(steps);
        EXPECT_EQ(record(), before);
    }
}

// ---- Pattern handles -----------------------------------------------------------------

TEST_F(MaterialToolsCanvas, PatternHandlesSitRelativeToTheCentreAndTheFrameFollowsTheZoom)
{
    auto* handles = placedFill<PatternToolOverlay>(PatternTool::TypeName, PatternFill, point_d(0, 0), 200,
                                                   make(10, 20, 100, 50, 0));
    ASSERT_NE(handles, nullptr);
    EXPECT_EQ(handles->centreHandle()->position(), point_d(10, 20));
    // This handle and the next two give positions relative to the centre handle, their parent. The
    // corner at (100, 50) is thus at (110, 70) in the scene, which is where the drag at the end
    // presses.
    EXPECT_EQ(handles->widthHandle()->position(), point_d(100, 0));
    EXPECT_EQ(handles->heightHandle()->position(), point_d(0, 50));
    EXPECT_EQ(handles->cornerHandle()->position(), point_d(100, 50));
    EXPECT_EQ(handles->widthHandle()->parentGizmo(), handles->centreHandle());
    controller()->setScale(1.0);
    handles->layoutGizmos();
    EXPECT_EQ(handles->tileFrame()->rect(), bounds_d(0, 0, 100, 50));
    EXPECT_EQ(handles->rotationRing()->radius(), 18);
    EXPECT_EQ(handles->rotationRing()->arc(), 270.0);
    EXPECT_EQ(handles->widthHandle()->cursor().shape(), Qt::SizeHorCursor);
    EXPECT_EQ(handles->heightHandle()->cursor().shape(), Qt::SizeVerCursor);
    EXPECT_EQ(handles->cornerHandle()->cursor().shape(), Qt::SizeFDiagCursor);
    // The frame is measured in pixels: a tile of 100 by 50 scene units becomes 200 by 100 at twice
    // the scale.
    controller()->setScale(2.0);
    settle();
    handles->layoutGizmos();
    EXPECT_EQ(handles->tileFrame()->rect(), bounds_d(0, 0, 200, 100));
    controller()->setScale(1.0);
    // Setting the scale back need not restore the view's offset. The identity does, and the drag
    // below counts on pixels and scene units being the same again.
    controller()->setTransform(trans_affine());
    settle();
    handles->layoutGizmos();

    // Dragging the corner handle sets both sizes.
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();
    // The corner moves by (20, 10), so the sizes go from 100 by 50 to 120 by 60 while the origin
    // stays.
    drag(QPoint(110, 70), QPoint(130, 80));
    expectPlacement(placement(layer, Layer::FillTransformParameter), make(10, 20, 120, 60, 0));
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

TEST_F(MaterialToolsCanvas, OnATranslatedLayerAWidthDragKeepsTheHeight)
{
    auto* handles = placedFill<PatternToolOverlay>(PatternTool::TypeName, PatternFill, point_d(0, 0), 200,
                                                   make(10, 20, 100, 50, 0), point_d(30, 40));
    ASSERT_NE(handles, nullptr);
    // The placement is in the layer's own units and the handle in scene units: (10, 20) plus the
    // layer's position (30, 40) gives (40, 60).
    ASSERT_EQ(handles->centreHandle()->position(), point_d(40, 60));
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();
    // The width handle sits 100 to the right of the centre, at (140, 60). Pulling it 10 further
    // makes the width 110. The origin must stay at (10, 20) in layer units and the height at 50,
    // so the layer's offset may not leak into either.
    drag(QPoint(140, 60), QPoint(150, 60));
    expectPlacement(placement(layer, Layer::FillTransformParameter), make(10, 20, 110, 50, 0));
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

TEST_F(MaterialToolsCanvas, ARingDragWritesTheSweptAngleAloneAndNothingWithinOnePixel)
{
    auto* handles = placedFill<PatternToolOverlay>(PatternTool::TypeName, PatternFill, point_d(0, 0), 300,
                                                   make(150, 150, 100, 100, 30));
    ASSERT_NE(handles, nullptr);
    // A point on the ring: the ring turns with the centre, its arc starts
    // at the pattern's first axis.
    const point_d centre(150, 150);
    // 18 is the ring's radius, in pixels that equal scene units here. If the radius changes, this
    // number has to change with it, or the search below finds nothing.
    auto onRing = [&](double degrees) {
        const double a = degrees * kPi / 180.0;
        return centre + point_d(18 * std::cos(a), 18 * std::sin(a));
    };
    double startAngle = 0;
    bool found = false;
    // Tries one full turn in steps of 5 degrees from the pattern's own angle. The ring's arc
    // covers only 270 degrees and another handle may lie over it, so a point is taken only when
    // the hit test gives the ring itself.
    for (double d = 30; d < 390 && !found; d += 5) {
        const point_d p = onRing(d);
        if (handles->gizmoAt(p) == handles->rotationRing()) {
            startAngle = d;
            found = true;
        }
    }
    ASSERT_TRUE(found);
    const QByteArray before = beforeRecord();
    const int steps = undoSteps();

    // Within the same integer offsets from the origin: nothing written.
    const QPoint from = pixel(onRing(startAngle));
    press(from);
    moveTo(from);
    release(from);
    EXPECT_EQ(record(), before);

    // Sweeping 10 degrees writes 10, not 40.
    const point_d start = point_d(from.x(), from.y()) - centre;
    // Starts from the rounded press pixel and not from startAngle: at a radius of 18, moving by
    // one pixel turns the angle by about 3 degrees.
    const double a = std::atan2(start.y, start.x) + 10 * kPi / 180.0;
    // Released at a distance of 100, where a pixel is worth only about 0.6 degrees, so the rounded
    // target stays close to the 10 degrees wanted.
    const point_d target = centre + point_d(100 * std::cos(a), 100 * std::sin(a));
    const QPoint to = pixel(target);
    drag(from, to);
    // The expected angle is worked out from whole-number offsets from the centre at both ends,
    // which lets the sweep be compared to within 1e-9 although the pixels do not hit 10 degrees
    // exactly.
    const point_i f(int(std::trunc(start.x)), int(std::trunc(start.y)));
    const point_i t(int(std::trunc(to.x() - centre.x)), int(std::trunc(to.y() - centre.y)));
    const double swept = (std::atan2(double(t.y), double(t.x)) - std::atan2(double(f.y), double(f.x))) * 180.0 / kPi;
    const LayerTransform turned = placement(layer, Layer::FillTransformParameter);
    EXPECT_NEAR(turned.rot, swept, 1e-9);
    // A second check that does not rest on the formula above. One degree leaves room for the
    // rounding to pixels, and a result that still included the starting 30 would fail clearly.
    EXPECT_NEAR(turned.rot, 10, 1.0);
    EXPECT_NEAR(turned.sx, 100, 1e-6);
    undoTo(steps);
    EXPECT_EQ(record(), before);
}

// ---- Reset and the default placement -------------------------------------------------

TEST_F(MaterialToolsCanvas, ResetWritesTheZeroPlacementAndTheHandlesUseTheDefaultOne)
{
    // The square spans (100, 50) to (300, 250), away from the origin, so a default placement taken
    // from its bounds cannot be mistaken for the zero one.
    auto* handles = placedFill<GradientToolOverlay>(GradientTool::TypeName, GradientFill, point_d(100, 50), 200,
                                                    make(10, 20, 100, 50, 0));
    ASSERT_NE(handles, nullptr);
    BaseMaterialTool* tool = currentMaterialTool();
    ASSERT_NE(tool, nullptr);
    ASSERT_EQ(handles->node(), static_cast<Node*>(layer));
    QSignalSpy resets(tool, &BaseMaterialTool::resetClicked);
    tool->setParameterValue(1, tool->parameterValue(1).toInt() + 1);
    EXPECT_EQ(resets.count(), 1);
    // The stored value has to be exactly zero, hence the plain comparison. A zero placement stands
    // for none set: the layer keeps the zeros, while the handles work from a default derived from
    // the output.
    EXPECT_TRUE(placement(layer, Layer::FillTransformParameter) == make(0, 0, 0, 0, 0));
    ASSERT_TRUE(evaluated(content));
    settle();
    handles->layoutGizmos();
    const Graphic* out = outputOf(content);
    ASSERT_NE(out, nullptr);
    // The default transform carries the unit axis onto the graphic, so the gradient starts at the
    // image of (0, 0) and ends at that of (1, 0).
    const trans_affine m = materialOf(layer).fillData().defaultTransform(out->bounds);
    EXPECT_EQ(handles->startHandle()->position(), m.map(point_d(0, 0)));
    const point_d end = handles->endHandle()->position();
    const point_d expectedEnd = m.map(point_d(1, 0));
    EXPECT_NEAR(end.x, expectedEnd.x, 1e-9);
    EXPECT_NEAR(end.y, expectedEnd.y, 1e-9);
    // getTransform gives the placement in effect and not the stored one, so it must differ from
    // the zeros just written.
    const LayerTransform read = handles->getTransform();
    EXPECT_FALSE(read == make(0, 0, 0, 0, 0));
}

// The gradient and pattern tools alike: the overlay a tool makes follows its
// mode from the start and on every change, and its Reset writes the zero
// placement.
TEST_F(MaterialToolsCanvas, BothMaterialToolsOverlaysFollowTheirModeAndReset)
{
    for (const QByteArray& id : {GradientTool::TypeName, PatternTool::TypeName}) {
        SCOPED_TRACE(id.constData());
        BaseMaterialTool* tool = useTool<BaseMaterialTool>(id);
        ASSERT_NE(tool, nullptr);
        // Set before the overlay is made, so that the overlay has to take the mode from the tool
        // at creation and cannot pass by hearing of a later change.
        tool->setParameterValue(BaseMaterialTool::ModeParameter, int(BaseMaterialTool::LayerStrokeMode));
        // createGizmoLayer hands over a new overlay that is not put on the canvas, so the test
        // owns it and frees it.
        std::unique_ptr<ViewportLayer> made(tool->createGizmoLayer());
        auto* overlay = dynamic_cast<BaseMaterialToolOverlay*>(made.get());
        ASSERT_NE(overlay, nullptr);
        EXPECT_EQ(id == GradientTool::TypeName, dynamic_cast<GradientToolOverlay*>(overlay) != nullptr);
        EXPECT_EQ(id == PatternTool::TypeName, dynamic_cast<PatternToolOverlay*>(overlay) != nullptr);
        EXPECT_EQ(overlay->mode(), BaseMaterialTool::LayerStrokeMode);
        tool->setParameterValue(BaseMaterialTool::ModeParameter, int(BaseMaterialTool::PathMode));
        EXPECT_EQ(overlay->mode(), BaseMaterialTool::PathMode);
        tool->setParameterValue(BaseMaterialTool::ModeParameter, int(BaseMaterialTool::LayerFillMode));
        EXPECT_EQ(overlay->mode(), BaseMaterialTool::LayerFillMode);
        // The spare overlay goes before the layer is set up, leaving the canvas's own overlay as
        // the one that answers the Reset.
        made.reset();
        // The tool's own overlay on the canvas takes the Reset.
        auto* handles = id == GradientTool::TypeName
                            ? static_cast<BaseMaterialToolOverlay*>(placedFill<GradientToolOverlay>(
                                id, GradientFill, point_d(100, 50), 200, make(10, 20, 100, 50, 0)))
                            : static_cast<BaseMaterialToolOverlay*>(placedFill<PatternToolOverlay>(
                                id, PatternFill, point_d(100, 50), 200, make(10, 20, 100, 50, 0)));
        ASSERT_NE(handles, nullptr);
        // Makes sure that there is a placement to lose; otherwise the zero check after the Reset
        // would prove nothing.
        EXPECT_FALSE(placement(layer, Layer::FillTransformParameter) == make(0, 0, 0, 0, 0));
        // placedFill has activated the tool again, so the pointer from the start of the pass need
        // not be the current tool.
        tool = currentMaterialTool();
        ASSERT_NE(tool, nullptr);
        tool->setParameterValue(BaseMaterialTool::ResetParameter,
                                tool->parameterValue(BaseMaterialTool::ResetParameter).toInt() + 1);
        EXPECT_TRUE(placement(layer, Layer::FillTransformParameter) == make(0, 0, 0, 0, 0));
    }
}

// Both overlays show their handles only while they have a target: losing
// the selected layer hides every handle, selecting it again brings them
// back.
TEST_F(MaterialToolsCanvas, BothMaterialToolsOverlaysShowHandlesOnlyWithATarget)
{
    // Generic, so that one body serves both overlay types. An ASSERT inside it leaves only the
    // lambda, and the other tool's block still runs.
    const auto followTheTarget = [&](auto* handles) {
        ASSERT_NE(handles, nullptr);
        ASSERT_EQ(handles->node(), static_cast<Node*>(layer));
        EXPECT_TRUE(handles->centreHandle()->visible());
        core::selection()->clearSelection();
        // Losing the target takes effect at once, with no settling in between. Its return is
        // waited for further down, because the handles may show only after the layer's cache is
        // there.
        EXPECT_EQ(handles->node(), nullptr);
        for (ToolGizmo* gizmo : handles->gizmos())
            EXPECT_FALSE(gizmo->visible()) << "no target, no handles";
        core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
        EXPECT_TRUE(spinUntil([&] { return handles->centreHandle()->visible(); }));
        EXPECT_EQ(handles->node(), static_cast<Node*>(layer));
        // Leaves nothing selected, so the pattern block does not begin with the gradient block's
        // layer as its target.
        core::selection()->clearSelection();
    };
    {
        SCOPED_TRACE("gradient");
        followTheTarget(placedFill<GradientToolOverlay>(GradientTool::TypeName, GradientFill, point_d(100, 50), 200,
                                                        make(10, 20, 100, 50, 0)));
    }
    {
        SCOPED_TRACE("pattern");
        followTheTarget(placedFill<PatternToolOverlay>(PatternTool::TypeName, PatternFill, point_d(100, 50), 200,
                                                       make(10, 20, 100, 50, 0)));
    }
}

TEST_F(MaterialToolsCanvas, OnARasterTheDefaultPlacementRunsAcrossTheMiddle)
{
    BaseMaterialTool* tool = useTool<BaseMaterialTool>(GradientTool::TypeName);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(0, 0);
    auto* picture = new Raster(40, 20, RGBA8, Color(1.0, 0.0, 0.0, 0.0, 1.0));
    // A picture 40 by 20 placed here covers x 100 to 140 and y 60 to 80. If the output keeps that
    // place, the default placement is make(100, 70, 40, 40, 0).
    picture->position = point_d(100, 60);
    auto* held = new StaticRasterNode(picture);
    held->init();
    // The layer is put together by hand because addContent takes a graphic and not a raster. The
    // node goes into the scene first, then gets its layer, and last becomes that layer's render
    // node.
    m_scene->insertNode(held);
    layer = m_scene->createLayer(nullptr);
    held->setLayer(layer);
    layer->setRenderNode(held, 0);
    content = held;
    layer->setParameterValue(Layer::FillTransformParameter, QVariant::fromValue(make(0, 0, 0, 0, 0)));
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    auto* handles = overlay<GradientToolOverlay>();
    ASSERT_NE(handles, nullptr);
    ASSERT_EQ(handles->node(), static_cast<Node*>(layer));
    ASSERT_TRUE(evaluated(held));
    ASSERT_TRUE(spinUntil([&] { return handles->nodeCache() && handles->nodeCache()->defaultOutputData(); }, 10000));
    settle();
    NodeCache* cache = handles->nodeCache();
    // The output's type is checked before the cast, since a static_cast would accept data of
    // another kind without complaint.
    const auto* shown = cache->defaultOutputDataType() == DataRaster
                            ? static_cast<const Raster*>(cache->defaultOutputData())
                            : nullptr;
    if (!shown || !shown->bounds().isValid()) {
        // No raster to lay out over: the zero placement stays.
        EXPECT_TRUE(handles->getTransform() == make(0, 0, 0, 0, 0));
        GTEST_SKIP() << "the layer's output here holds no raster";
    }
    // The expected numbers come from the raster actually shown. The placement starts at the middle
    // of the left edge, and both axes are as long as the raster is wide.
    const bounds_d b = shown->bounds();
    expectPlacement(handles->getTransform(),
                    make(b.x1, (b.y1 + b.y2) / 2, b.x2 - b.x1, b.x2 - b.x1, 0));
    handles->layoutGizmos();
    // getTransform answers in the layer's units, while the handles are placed in the scene, so the
    // expected end points go through the layer's global transform.
    const trans_affine g = dynamic_cast<SceneNodeCache*>(cache)->globalTransform();
    EXPECT_EQ(handles->startHandle()->position(), g.map(point_d(b.x1, (b.y1 + b.y2) / 2)));
    EXPECT_EQ(handles->endHandle()->position(), g.map(point_d(b.x2, (b.y1 + b.y2) / 2)));
}

// A graph cache takes in a layer inserted during its pass only when the pass
// ends. The handles wait for the scene's own cache of the layer instead of
// holding a cache of their own that nothing evaluates.
TEST_F(MaterialToolsCanvas, ALayerInsertedDuringAPassGetsItsHandlesFromTheScenesCache)
{
    BaseMaterialTool* tool = useTool<BaseMaterialTool>(GradientTool::TypeName);
    ASSERT_NE(tool, nullptr);
    NodeCache* sceneCache = core::cacheManager()->cacheForNode(m_scene, false, false);
    ASSERT_NE(sceneCache, nullptr);
    // A real pass still running could clear the evaluating flag by itself, so the flag is set by
    // hand only once the controller is idle.
    ASSERT_TRUE(spinUntil([&] { return !core::controller()->isEvaluating(); }, 10000));
    // As a running pass holds it.
    sceneCache->setIsEvaluating(true);
    auto* picture = new Raster(40, 20, RGBA8, Color(1.0, 0.0, 0.0, 0.0, 1.0));
    picture->position = point_d(100, 60);
    auto* held = new StaticRasterNode(picture);
    held->init();
    m_scene->insertNode(held);
    layer = m_scene->createLayer(nullptr);
    held->setLayer(layer);
    layer->setRenderNode(held, 0);
    content = held;
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    settle();
    auto* handles = overlay<GradientToolOverlay>();
    ASSERT_NE(handles, nullptr);
    // While the pass is held open there must be no cache for the layer at all. One found here
    // would have been made outside the scene's cache.
    EXPECT_EQ(core::cacheManager()->cacheForNode(layer, false, false), nullptr);
    // Ends the pretended pass. Only now may the scene's cache take in the layer, after which the
    // overlay should find its output.
    sceneCache->setIsEvaluating(false);
    ASSERT_TRUE(spinUntil([&] { return handles->nodeCache() && handles->nodeCache()->defaultOutputData(); }, 10000));
    EXPECT_EQ(handles->node(), static_cast<Node*>(layer));
    // Compares the objects themselves: the overlay has to use the very cache that the scene holds
    // for the layer, not another one with equal content.
    EXPECT_EQ(handles->nodeCache(), sceneCache->cacheForNode(layer, true));
}

TEST_F(MaterialToolsCanvas, WithoutAnOutputTheZeroPlacementStaysAndADeletedCacheIsForgotten)
{
    BaseMaterialTool* tool = useTool<BaseMaterialTool>(GradientTool::TypeName);
    ASSERT_NE(tool, nullptr);
    auto* handles = overlay<GradientToolOverlay>();
    ASSERT_NE(handles, nullptr);
    EXPECT_EQ(handles->node(), nullptr);
    EXPECT_FALSE(handles->startHandle()->visible()) << "no target, no handles";
    addContentNode();
    layer->setParameterValue(Layer::FillTransformParameter, QVariant::fromValue(make(0, 0, 0, 0, 0)));
    core::selection()->setSelection(QList<Node*>({layer}), SelectionReplace);
    // The target is known as soon as the layer is selected, even though its cache may arrive
    // later.
    EXPECT_EQ(handles->node(), static_cast<Node*>(layer));
    // A pass that holds the scene when the layer comes in makes the handles
    // wait for the scene's own cache of it until the pass ends.
    ASSERT_TRUE(spinUntil([&] { return handles->nodeCache() != nullptr; }));
    EXPECT_EQ(handles->node(), static_cast<Node*>(layer));
    // Whether an output exists by now depends on timing. The zero placement is required only while
    // there is none, since nothing then has bounds to derive a default from.
    if (!handles->nodeCache()->defaultOutputData()) {
        EXPECT_TRUE(handles->getTransform() == make(0, 0, 0, 0, 0));
    }
    // The cache's deletion is told, and the overlay forgets it untouched.
    NodeCache* cache = handles->nodeCache();
    ASSERT_NE(cache, nullptr);
    // The event is sent by hand with a cache that is still alive, so the overlay's reaction can be
    // checked without destroying anything.
    handles->receiveEvent(CacheDeleted, static_cast<AbstractParameterModel*>(cache), nullptr, nullptr);
    EXPECT_EQ(handles->nodeCache(), nullptr);
    EXPECT_EQ(handles->node(), nullptr) << "the node may be going with its cache";
    EXPECT_FALSE(handles->startHandle()->visible());
    // The cache in this test lives on: the test takes the listener off.
    cache->removeEventListener(handles);
    core::selection()->clearSelection();
    EXPECT_EQ(handles->node(), nullptr);
}

} // namespace material_tools_canvas_test
} // namespace krel::test
