// The shape tools and the node-edit tools as a person uses them: each tool
// is activated through the tool manager and driven with mouse and key
// events on the stand-in canvas showing the project's scene, whose view
// maps scene units one to one onto pixels. A run makes its nodes at the
// press, writes them while the pointer moves and is one undo step "Edit".

#include "plugins/shapes/edits/detach_path_node.h"
#include "plugins/shapes/edits/offset_component_node.h"
#include "plugins/shapes/generators/arc_generator_node.h"
#include "plugins/shapes/generators/ellipse_node.h"
#include "plugins/shapes/generators/gear_generator_node.h"
#include "plugins/shapes/generators/grid_node.h"
#include "plugins/shapes/generators/line_node.h"
#include "plugins/shapes/generators/n_sided_node.h"
#include "plugins/shapes/generators/rectangle_node.h"
#include "plugins/shapes/generators/spiral_generator_node.h"
#include "plugins/shapes/generators/star_node.h"
#include "plugins/shapes/generators/torus_node.h"
#include "plugins/shapes/modifiers/chamfer_node.h"
#include "plugins/shapes/modifiers/spiral_modifier_node.h"
#include "plugins/shapes/tools/arc_tool.h"
#include "plugins/shapes/tools/chamfer_tool.h"
#include "plugins/shapes/tools/detach_path_tool.h"
#include "plugins/shapes/tools/ellipse_tool.h"
#include "plugins/shapes/tools/gear_tool.h"
#include "plugins/shapes/tools/grid_tool.h"
#include "plugins/shapes/tools/line_tool.h"
#include "plugins/shapes/tools/n_sided_tool.h"
#include "plugins/shapes/tools/offset_tool.h"
#include "plugins/shapes/tools/rectangle_tool.h"
#include "plugins/shapes/tools/shape_tool_support.h"
#include "plugins/shapes/tools/spiral_modifier_tool.h"
#include "plugins/shapes/tools/spiral_tool.h"
#include "plugins/shapes/tools/star_tool.h"
#include "plugins/shapes/tools/torus_tool.h"

#include "tests/plugins/shapes/canvas/shapes_canvas_fixture.h"
#include "support/log_capture.h"

#include "studio/commands/create_node_undo.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/core/localization.h"
#include "studio/core/resource_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/graph/selection_set.h"
#include "studio/graph/undo.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/tools/tool_manager.h"

#include <QApplication>
#include <QDir>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace krel::test {
using namespace krel::shapes;
namespace shape_tools_canvas_test {

// Where the relative drags start, well inside the canvas.
const QPoint O(300, 200);
// Where a second shape starts, clear of the first: a press on a shape
// belongs to the selection layer.
const QPoint Q(600, 300);

// The default view has one scene unit to a pixel, so a pressed pixel and the scene point it hits
// have equal numbers and node parameters can be compared with the gesture directly.
// DrawingOverAShape scales the view, and its test does not use this conversion.
point_d scene(const QPoint& p) { return point_d(p.x(), p.y()); }

// Base for the tests here: it registers the tools, shows the scene unscaled, and supplies helpers
// that act out a gesture and then look up the nodes, undo steps, hints and selections it left.
// Checks made during a run use press, moves and release separately, because drag() has already
// released when it returns.
class ShapeToolsCanvas : public ShapesCanvasTest
{
protected:
    void SetUp() override
    {
        // The canvas, scene and controller used below belong to the base fixture, so its set-up
        // has to come first.
        ShapesCanvasTest::SetUp();
        // SetUp runs before each test, but the tool registrations, the factory table and the
        // loaded texts outlast a single test. The flag limits that work to the first run in the
        // process. The parameterised fixtures derived from this class share the same flag.
        static bool registered = false;
        if (!registered) {
            registered = true;
            using shape_tool_support::toolKindInfo;
            // A new tool has to be listed here before a test can use it: useTool() activates by
            // the id registered from this list. Some tools give their id as TypeName and others as
            // ToolId, which is why the id is a separate template argument.
            for (const ToolInformation& info : {
                     toolKindInfo<EllipseTool, EllipseTool::TypeName>(),
                     toolKindInfo<RectangleTool, RectangleTool::TypeName>(),
                     toolKindInfo<LineTool, LineTool::TypeName>(),
                     toolKindInfo<NSidedTool, NSidedTool::TypeName>(),
                     toolKindInfo<GridTool, GridTool::TypeName>(),
                     toolKindInfo<ArcTool, ArcTool::TypeName>(),
                     toolKindInfo<GearTool, GearTool::TypeName>(),
                     toolKindInfo<StarTool, StarTool::TypeName>(),
                     toolKindInfo<TorusTool, TorusTool::TypeName>(),
                     toolKindInfo<SpiralTool, SpiralTool::ToolId>(),
                     toolKindInfo<ChamferTool, ChamferTool::ToolId>(),
                     toolKindInfo<DetachPathTool, DetachPathTool::ToolId>(),
                     toolKindInfo<OffsetTool, OffsetTool::ToolId>(),
                     toolKindInfo<SpiralModifierTool, SpiralModifierTool::ToolId>()}) {
                // The factory goes to two places under one id: the tool manager builds the working
                // tool from it, and factories() lets useTool() build a second, untouched one whose
                // values serve as the defaults.
                core::tools()->registerPluginTool(info.id, info.factory, ToolManager::AlwaysEnabled, {});
                factories().insert(info.id, info.factory);
            }
            // The option lists and labels come from the plug-in's language
            // file, which the real plug-in loads with its module.
            if (Localization* texts = core::localization()) {
                // Five levels up from the test data folder. cleanPath folds the ".." parts in the
                // text of the path without looking at the disk, so moving the data folder to
                // another depth means changing this count.
                const QString root = QDir::cleanPath(QStringLiteral(KREL_TEST_DATA_DIR "/../../../../.."));
                texts->loadFromResource(Resource(root + QStringLiteral("/plugins/shapes/resources/lang/en.json"),
                                                 Resource::LanguageJson));
            }
        }
        // Positions in the tests are plain pixels and rely on this size. The widest gesture, the
        // spiral's sweep, runs from x = 590 back to x = 100, and Q plus its drags also needs the
        // width beyond 600.
        canvas->resize(800, 400);
        canvas->showScene(dynamic_cast<SceneCache*>(core().cache()), GraphAddress());
        // A default trans_affine is the identity, which the literal lengths in the tests depend
        // on: a 37 pixel drag is a length of 37. A test that wants another zoom sets its own
        // transform after this set-up.
        controller()->setTransform(trans_affine());
        settle();
    }

    // Tool factories by tool id. The function-local static is created at the first call and then
    // kept for the whole process, matching the registration in SetUp, which fills it a single
    // time.
    static QHash<QByteArray, std::function<Tool*()>>& factories()
    {
        static QHash<QByteArray, std::function<Tool*()>> made;
        return made;
    }

    // The tool made current with its parameters at their defaults: the
    // tool manager hands a new tool the values the last one had.
    template <class T = NodeTool>
    T* useTool(const QByteArray& id)
    {
        // The tool is read back through currentTool() after settle(), so what the test drives is
        // the tool the manager really made current, not one built on the side.
        core::tools()->activateTool(id);
        settle();
        Tool* tool = core::tools()->currentTool();
        if (tool && factories().contains(id)) {
            // A second tool straight from the factory has the parameter values of a fresh one, and
            // these are written over what the manager handed on. Without this a test that sets,
            // say, the ellipse option to 1 would change the outcome of a later test. The spare
            // tool is deleted at the end of the block.
            std::unique_ptr<Tool> pristine(factories().value(id)());
            for (unsigned int parameter : pristine->parameterIds())
                tool->setParameterValue(parameter, pristine->parameterValue(parameter));
        }
        // Gives null when no tool became current and also when the current tool is not a T, so the
        // callers assert on the result before they use it.
        return dynamic_cast<T*>(tool);
    }

    // Matches the exact node type and keeps the order of the scene's own list. Many tests find a
    // newly drawn node by removing the known ones from this list, which does not depend on where
    // the scene puts a new node.
    QList<Node*> nodesOfKind(const QByteArray& kind) const
    {
        QList<Node*> found;
        for (Node* node : m_scene->nodes())
            if (node->nodeType() == kind)
                found.append(node);
        return found;
    }
    // Null stands for none and for more than one alike, so asserting that the result is not null
    // also proves that the gesture made a single node of that kind.
    Node* onlyNodeOfKind(const QByteArray& kind) const
    {
        const QList<Node*> found = nodesOfKind(kind);
        return found.size() == 1 ? found.first() : nullptr;
    }

    // The number of steps on the stack, for measuring what a gesture added. Tests that go on to
    // undo or redo compare index() as well or instead, since that is the position which moves back
    // and forth.
    int undoSteps() { return UndoManager::current()->size(); }
    QString newestStep()
    {
        // index() is the position after the last applied step, so that step is at index() - 1:
        // with three steps applied it is number 2. With nothing applied the position is -1, and
        // the range check returns an empty name.
        UndoManager* undo = UndoManager::current();
        const int at = undo->index() - 1;
        return at >= 0 && at < undo->size() ? undo->undoAtIndex(at)->name() : QString();
    }

    // A pointer move to a position between pixels.
    void moveToF(const QPointF& p, Qt::MouseButtons buttons = Qt::LeftButton,
                 Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        // The local position keeps its fraction and just the global one is rounded. A move carries
        // no button of its own, so the button held goes into the set of buttons. sendEvent
        // delivers at once, so parameters can be read on the next line.
        QMouseEvent move(QEvent::MouseMove, p, canvas->mapToGlobal(p.toPoint()), Qt::NoButton, buttons, modifiers);
        QApplication::sendEvent(canvas.get(), &move);
    }
    // The modifiers are passed to the press, the moves and the release alike. Tools work out their
    // values anew from the modifiers of the latest event, so one event without Shift would replace
    // a rounded 40 by the drag's own 37.
    void drag(const QPoint& from, const QPoint& to, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        press(from, modifiers);
        dragTo(from, to, modifiers);
        release(to, modifiers);
    }
    // Press and release at one point with no move between them. For the shape tools this is a
    // gesture of its own, which copies the last shape, and in a longer run it ends the current
    // step.
    void click(const QPoint& at)
    {
        press(at);
        release(at);
    }
    // A move with no button held, as between the steps of a run.
    void hover(const QPoint& p) { moveTo(p, Qt::NoButton); }

    // Joins the option texts in their order with a bar, so that one string compare checks the
    // wording, the order and the number of options. The result follows the tool's current step, as
    // the arc and spiral tests show.
    QString hintText(Tool* tool) const
    {
        const HelpHint h = tool->hint();
        QStringList texts;
        for (const HintOption& option : h.options)
            texts << option.text();
        return texts.join('|');
    }

    // For parameters that hold one number. A QVariant without a number converts to 0.0, so points
    // are read with pointOf() and masks through value<GraphicMask>() instead.
    static double value(const Node* node, unsigned int id) { return node->parameterValue(id).toDouble(); }

    // Every parameter of the node but the ones listed.
    static NodeTool::Values valuesWithout(const Node* node, std::initializer_list<unsigned int> ids)
    {
        // Works on a copy, so the node stays as it is. Two nodes can then be compared as whole
        // value tables after removing from both the parameters that are expected to differ.
        NodeTool::Values values = node->parameterValues();
        for (unsigned int id : ids)
            values.remove(id);
        return values;
    }

    // Layers each holding `g`, evaluated, selected with the components of
    // `kind` at `indices`.
    QList<Node*> showSelected(const QList<Graphic>& graphics, Component kind,
                              const std::vector<unsigned int>& indices)
    {
        // addContent() leaves its results in the fixture members layer and content. They are
        // collected straight after each call, because the next graphic puts its own there.
        QList<Node*> layers;
        QList<Node*> contents;
        for (const Graphic& g : graphics) {
            addContent(g);
            layers << layer;
            contents << content;
        }
        // The masks below are sized from each node's output graphic, so the contents must have
        // been evaluated first. EXPECT is used here because the function returns a value, and a
        // fatal ASSERT can stand only in a function returning void.
        for (Node* node : contents)
            EXPECT_TRUE(evaluated(node));
        SelectionManager* selection = core::selection();
        // The layers are selected and the mode is set before the component masks are given, so the
        // masks refer to layers already selected and to the kind of component the mode shows.
        selection->setSelection(layers, SelectionReplace);
        selection->setSelectionMode(kind);
        for (int i = 0; i < layers.size(); ++i) {
            GraphicMask mask(kind);
            const Graphic* g = outputOf(contents[i]);
            EXPECT_NE(g, nullptr);
            if (!g)
                continue;
            // A mask belongs to a concrete graphic: maskForGraphic() is asked for the part that
            // fits this output, and the indices are then set in it.
            mask.maskForGraphic(*g).fromVector(indices);
            // The first layer replaces whatever was selected before and the later ones add to it.
            // With Replace for each layer, just the last layer's components would stay selected,
            // and the chamfer test needs both squares.
            selection->setComponentSelection(SelectionSet(layers[i], mask),
                                             i == 0 ? SelectionReplace : SelectionAdd);
        }
        settle();
        return contents;
    }

    // The layer of `node` selected with the components of `kind` at
    // `indices` of its render node's output.
    void selectOnOutput(Node* layerNode, Component kind, const std::vector<unsigned int>& indices)
    {
        // Starts from the layer's render node and not from its first content, because an edit puts
        // a new node at the end and its output is what the canvas shows. Indices therefore count
        // in the edited graphic. A failed ASSERT leaves this helper but does not stop the test
        // that called it.
        Node* render = Layer::getRenderNode(layerNode, 0);
        ASSERT_TRUE(evaluated(render));
        const Graphic* g = outputOf(render);
        ASSERT_NE(g, nullptr);
        GraphicMask mask(kind);
        mask.maskForGraphic(*g).fromVector(indices);
        SelectionManager* selection = core::selection();
        selection->setSelection(QList<Node*>({layerNode}), SelectionReplace);
        selection->setSelectionMode(kind);
        selection->setComponentSelection(SelectionSet(layerNode, mask), SelectionReplace);
        settle();
    }

    // A closed square with its top-left corner at `at`, of side 100.
    static Graphic square(const point_d& at)
    {
        // The points go top left, top right, bottom right, bottom left, since y grows downwards in
        // the view. For a square at (100, 100), point 1 is (200, 100), point 2 is (200, 200) and
        // point 3 is (100, 200). The tests press on these positions and select these indices.
        Graphic g;
        const point_d p[] = {at, at + point_d(100, 0), at + point_d(100, 100), at + point_d(0, 100)};
        for (const point_d& q : p)
            g.addPoint(q);
        // Each span names its own index, its start and end point index and the two points. The
        // last one runs from point 3 back to point 0 and so closes the path. Span 0 is the top
        // edge, whose middle at (150, 100) several tests press.
        g.createSegment(std::vector<Span> {Span(0, 0, 1, g.points[0], g.points[1]),
                                           Span(1, 1, 2, g.points[1], g.points[2]),
                                           Span(2, 2, 3, g.points[2], g.points[3]),
                                           Span(3, 3, 0, g.points[3], g.points[0])});
        g.recalculate();
        return g;
    }
};

// ---- Configuration ------------------------------------------------------

struct ConfigCase
{
    QByteArray tool;
    QByteArray kind;
    // How many steps a run has: 1 for a shape finished by one drag, more when further measures
    // follow after the first release.
    unsigned int steps;
    // The selection layer features are compared as one whole number, so any feature added to or
    // taken from a tool shows up as a failure here.
    unsigned int features;
    bool continuous;
    bool keyRepeats;
    // Counts the tool's own parameters, those offered before drawing, and not the parameters of
    // the node it makes.
    int parameters;
    // The hint before the first press, written the way hintText() joins it, in the English of the
    // loaded language file.
    const char* firstHint;
};

// Takes one ConfigCase at a time on the common fixture, so a wrong setting is reported against the
// one tool it belongs to.
class ToolConfiguration : public ShapeToolsCanvas, public ::testing::WithParamInterface<ConfigCase>
{
};

TEST_P(ToolConfiguration, MatchesItsKindStepsFeaturesAndHint)
{
    const ConfigCase& c = GetParam();
    NodeTool* tool = useTool(c.tool);
    ASSERT_NE(tool, nullptr) << c.tool.constData();
    EXPECT_EQ(tool->id(), c.tool);
    EXPECT_EQ(tool->nodeType(), c.kind);
    EXPECT_EQ(tool->stepCount(), c.steps);
    EXPECT_EQ(tool->selectionLayerFeatures(), c.features);
    EXPECT_EQ(tool->useContinuousSnapping(), c.continuous);
    EXPECT_EQ(tool->keyTriggersMouseMove(), c.keyRepeats);
    EXPECT_EQ(tool->parameterIds().size(), c.parameters);
    // No event has reached the tool yet, so this is the hint of its first step. A change of
    // wording in the language file has to be made in the table as well.
    EXPECT_EQ(hintText(tool), QString::fromUtf8(c.firstHint));
    // A tool with several steps has one hint for each of them. Tools whose id contains "modifier"
    // are left out of this count, and for single-step tools the count is not checked.
    if (c.steps > 1 && !c.tool.contains("modifier")) {
        EXPECT_EQ(tool->hints().size(), int(c.steps));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolConfiguration,
    ::testing::Values(
        ConfigCase {EllipseTool::TypeName, EllipseNode::IdType, 1, 0x204000, true, true, 2,
                    "Draw shape|Toggle between circle and ellipse|Draw from bounds|Constrain"},
        ConfigCase {RectangleTool::TypeName, RectangleNode::IdType, 1, 0x204000, true, false, 3,
                    "Draw a rectangle|Constrain"},
        ConfigCase {LineTool::TypeName, LineNode::IdType, 1, 0x204000, true, true, 1, "Draw a line|Constrain"},
        ConfigCase {NSidedTool::TypeName, NSidedNode::IdType, 1, 0x204000, true, false, 2, "Draw shape|Constrain"},
        ConfigCase {GridTool::TypeName, GridNode::IdType, 1, 0x204000, true, false, 2, "Draw a rectangle|Constrain"},
        ConfigCase {ArcTool::TypeName, ArcGeneratorNode::IdType, 2, 0x204000, true, true, 2, "Draw a line|Constrain"},
        ConfigCase {GearTool::TypeName, GearGeneratorNode::IdType, 2, 0x204000, true, false, 2,
                    "Draw the radius of the gear|Constrain"},
        ConfigCase {StarTool::TypeName, StarNode::IdType, 2, 0x204000, true, false, 2,
                    "Draw the radius of the star|Constrain"},
        ConfigCase {TorusTool::TypeName, TorusNode::IdType, 2, 0x204000, true, false, 2,
                    "Draw the radius of the torus|Constrain"},
        ConfigCase {SpiralTool::ToolId, SpiralGeneratorNode::IdType, 3, 0x204000, true, false, 1,
                    "Draw a radius for a circle from the center outward|Constrain"},
        ConfigCase {ChamferTool::ToolId, ChamferNode::IdType, 1, 0xC143, false, false, 1,
                    "On a point or selection of points to chamfer.|Constrain"},
        ConfigCase {DetachPathTool::ToolId, DetachPathNode::IdType, 1, 0x44852, false, false, 1,
                    "On a closed path to detach it.|Constrain"},
        ConfigCase {OffsetTool::ToolId, OffsetComponentNode::IdType, 1, 0x14246, true, false, 2,
                    "Drag a span selection|Constrain"},
        ConfigCase {SpiralModifierTool::ToolId, SpiralModifierNode::IdType, 2, 0xC103, false, false, 1,
                    "Draw a radius for a circle from the center outward|Constrain"}));

TEST_F(ShapeToolsCanvas, ConstructingAToolSetsTheSelectionModeItsComponentsNeed)
{
    SelectionManager* selection = core::selection();
    struct Case
    {
        QByteArray tool;
        // The mode set before the tool is activated, and below it the mode expected afterwards.
        // Equal values mean that the tool can work with the mode it finds and leaves it alone.
        Component before;
        Component after;
    };
    // The offset tool has four rows because its result depends on the mode it finds: segments and
    // paths are kept, while points and layers turn into spans. The line and grid rows show tools
    // that leave a component mode as it was.
    const Case cases[] = {
        {EllipseTool::TypeName, PointComponent, LayerComponent},
        {RectangleTool::TypeName, PointComponent, LayerComponent},
        {LineTool::TypeName, PointComponent, PointComponent},
        {GridTool::TypeName, SpanComponent, SpanComponent},
        {ChamferTool::ToolId, SpanComponent, PointComponent},
        {SpiralModifierTool::ToolId, PathComponent, PointComponent},
        {DetachPathTool::ToolId, PointComponent, PathComponent},
        {OffsetTool::ToolId, PointComponent, SpanComponent},
        {OffsetTool::ToolId, SegmentComponent, SegmentComponent},
        {OffsetTool::ToolId, PathComponent, PathComponent},
        {OffsetTool::ToolId, LayerComponent, SpanComponent},
    };
    for (const Case& c : cases) {
        // The offset tool comes four times in a row, so the current tool is dropped first and each
        // activation starts from none. The mode is set after that, which keeps a change made by
        // the departing tool out of the result.
        core::tools()->setTool(nullptr);
        selection->setSelectionMode(c.before);
        ASSERT_NE(useTool(c.tool), nullptr);
        EXPECT_EQ(selection->selectionMode(), c.after) << c.tool.constData() << " from " << int(c.before);
    }
    // The offset tool's kind follows the mode, spans for anything else.
    selection->setSelectionMode(SegmentComponent);
    // componentKind() is static and reads the selection mode at the time of the call. Points are
    // not a kind the tool offsets, so with points selected it answers spans.
    EXPECT_EQ(OffsetTool::componentKind(), SegmentComponent);
    selection->setSelectionMode(PointComponent);
    EXPECT_EQ(OffsetTool::componentKind(), SpanComponent);
}

TEST_F(ShapeToolsCanvas, ParameterLabelsOptionsBarsAndDefaults)
{
    // Lets the tool fill a temporary bar and collects the ids of the parameter views in their
    // order on it. Actions whose widget is missing or is something other than a parameter view are
    // passed over by the cast.
    auto barOf = [](Tool* tool) {
        ParameterToolbar bar;
        tool->buildToolbar(&bar);
        QList<unsigned int> ids;
        for (QAction* action : bar.actions())
            if (auto* view = dynamic_cast<ParameterView*>(bar.widgetForAction(action)))
                ids << view->id();
        return ids;
    };
    NodeTool* chamfer = useTool(ChamferTool::ToolId);
    ASSERT_NE(chamfer, nullptr);
    EXPECT_EQ(barOf(chamfer), QList<unsigned int>({0}));
    NodeTool* detach = useTool(DetachPathTool::ToolId);
    ASSERT_NE(detach, nullptr);
    EXPECT_TRUE(barOf(detach).isEmpty()) << "the detach setting stays off the options bar";
    // The names come from the plug-in's language file through the parameter's data roles, so this
    // check also fails when SetUp could not load the texts.
    EXPECT_EQ(detach->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Detach to New Object"));
    EXPECT_EQ(detach->parameterData(0, Parameter::ViewFlagsRole).toInt(), 1);
    EXPECT_EQ(detach->parameterValue(0).toBool(), false);
    NodeTool* offset = useTool(OffsetTool::ToolId);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(barOf(offset), QList<unsigned int>({0, 1}));
    EXPECT_EQ(offset->parameterData(0, Parameter::NameRole).toString(), QStringLiteral("Clone"));
    EXPECT_EQ(offset->parameterData(1, Parameter::NameRole).toString(), QStringLiteral("Join"));
    EXPECT_EQ(offset->parameterData(0, Parameter::ViewFlagsRole).toInt(), 1);
    EXPECT_EQ(offset->parameterData(1, Parameter::ViewFlagsRole).toInt(), 1);
    // The defaults are Clone off and Join on. A later test sets both the other way round, so that
    // values copied from a node can be told from defaults.
    EXPECT_FALSE(offset->parameterValue(0).toBool());
    EXPECT_TRUE(offset->parameterValue(1).toBool());
    NodeTool* rectangle = useTool(RectangleTool::TypeName);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(barOf(rectangle), QList<unsigned int>({0, 1, 2}));
    // Defaults and lower bounds.
    struct Bound
    {
        QByteArray tool;
        unsigned int id;
        int defaultValue;
        // A value under the permitted range. Setting it is expected to leave the parameter at the
        // minimum given next, not to be refused with the old value kept.
        int below;
        int minimum;
    };
    // For example the n-sided tool starts at 5 sides, and setting 1 gives 3. The torus row has its
    // default at the lower bound: 2 is brought back to 4.
    const Bound bounds[] = {
        {NSidedTool::TypeName, 0, 5, 1, 3}, {GridTool::TypeName, 0, 4, 0, 1}, {GridTool::TypeName, 1, 4, 0, 1},
        {ArcTool::TypeName, 1, 3, 2, 3},    {GearTool::TypeName, 0, 8, 2, 3}, {StarTool::TypeName, 0, 8, 1, 3},
        {TorusTool::TypeName, 1, 4, 2, 4},  {EllipseTool::TypeName, 1, 1, 0, 1},
    };
    // useTool() puts the defaults back in each turn, so the bound a row leaves behind cannot
    // disturb the next row of the same tool, as with the two grid rows.
    for (const Bound& b : bounds) {
        NodeTool* tool = useTool(b.tool);
        ASSERT_NE(tool, nullptr);
        EXPECT_EQ(tool->parameterValue(b.id).toInt(), b.defaultValue) << b.tool.constData();
        tool->setParameterValue(b.id, b.below);
        EXPECT_EQ(tool->parameterValue(b.id).toInt(), b.minimum) << b.tool.constData();
    }
}

// ---- Ellipse --------------------------------------------------------------

TEST_F(ShapeToolsCanvas, EllipseCircleModeRoundsTheRadiusWithShiftAndDrawsInsideTheBoxWithControl)
{
    ASSERT_NE(useTool(EllipseTool::TypeName), nullptr);
    // Shift rounds the radius to the nearest ten, 37 to 40, and circle mode writes that one length
    // to parameters 6, 7 and 8 alike.
    drag(O, O + QPoint(37, 0), Qt::ShiftModifier);
    Node* circle = onlyNodeOfKind(EllipseNode::IdType);
    ASSERT_NE(circle, nullptr);
    EXPECT_EQ(pointOf(circle, EllipseNode::CentreParameter), scene(O));
    for (unsigned int id : {6u, 7u, 8u})
        EXPECT_DOUBLE_EQ(value(circle, id), 40.0) << id;
    EXPECT_EQ(circle->parameterValue(EllipseNode::ModeParameter).toInt(), 0);

    // Control takes the press and the pointer as opposite corners. From (500, 250) to (600, 300)
    // the box is 100 by 50, so the centre is (550, 275) and the half sizes are 50 and 25.
    press(Q + QPoint(-100, -50));
    dragTo(Q + QPoint(-100, -50), Q, Qt::ControlModifier);
    const QList<Node*> both = nodesOfKind(EllipseNode::IdType);
    ASSERT_EQ(both.size(), 2);
    // Tells the new node from the first circle by identity, so the test does not depend on the
    // scene's order.
    Node* boxed = both.first() == circle ? both.last() : both.first();
    EXPECT_EQ(pointOf(boxed, EllipseNode::CentreParameter), scene(Q) + point_d(-50, -25));
    EXPECT_DOUBLE_EQ(value(boxed, 7), 50.0);
    EXPECT_DOUBLE_EQ(value(boxed, 8), 25.0);
    // In a box, parameter 6 is the length from the centre to a corner: the root of 50² + 25²,
    // about 55.9017. It is compared at six significant digits, since the exact value has no short
    // decimal form.
    EXPECT_EQ(QString::number(value(boxed, 6), 'g', 6), QStringLiteral("55.9017"));
    // Read while the button is still down, because the feedback belongs to the run and the release
    // ends it. The label is built with the controller's own conversion, so the expectation follows
    // its number format.
    EXPECT_EQ(feedback(), QStringList({QStringLiteral("Radius: "), controller()->convertAndLabel(value(boxed, 6))}));
    release(Q, Qt::ControlModifier);
}

TEST_F(ShapeToolsCanvas, EllipseOptionSwapsCircleAndEllipseAndTheEllipseRadiiAreSigned)
{
    NodeTool* tool = useTool(EllipseTool::TypeName);
    ASSERT_NE(tool, nullptr);
    // Alt, which the hints and messages call Option, swaps the two modes for as long as it is
    // held. The tool's own setting is 0 here, so the swap gives mode 1, the ellipse.
    drag(O, O + QPoint(30, 40), Qt::AltModifier);
    Node* first = onlyNodeOfKind(EllipseNode::IdType);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->parameterValue(EllipseNode::ModeParameter).toInt(), 1) << "Option with option 0 draws an ellipse";

    // With the setting at 1 the swap works the other way: a plain drag draws an ellipse and the
    // same key gives a circle, which the last move of this test checks.
    tool->setParameterValue(EllipseTool::ModeParameter, 1);
    press(Q);
    dragTo(Q, Q + QPoint(-30, -40));
    Node* second = nullptr;
    for (Node* node : nodesOfKind(EllipseNode::IdType))
        if (node != first)
            second = node;
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->parameterValue(EllipseNode::ModeParameter).toInt(), 1);
    // In ellipse mode the radii keep the direction of the drag, so going up and to the left gives
    // -30 and -40. Parameter 6 is still the plain length of the drag, 50 by the 3-4-5 triangle.
    EXPECT_DOUBLE_EQ(value(second, 7), -30.0);
    EXPECT_DOUBLE_EQ(value(second, 8), -40.0);
    EXPECT_DOUBLE_EQ(value(second, 6), 50.0);
    EXPECT_EQ(feedback(), QStringList({QStringLiteral("X Radius:"), QStringLiteral("Y Radius:"),
                                       controller()->convertAndLabel(-30), controller()->convertAndLabel(-40)}));
    // Option now draws a circle.
    moveTo(Q + QPoint(-30, -41), Qt::LeftButton, Qt::AltModifier);
    // The same node goes back to circle mode in the middle of its run: the mode is worked out
    // again at each move from the setting and the key, and is not fixed at the press.
    EXPECT_EQ(second->parameterValue(EllipseNode::ModeParameter).toInt(), 0);
    release(Q + QPoint(-30, -41), Qt::AltModifier);
}

// ---- Rectangle, line, grid, n-sided ----------------------------------------------

TEST_F(ShapeToolsCanvas, RectangleCornerModeSpansTheDraggedBoxWhicheverWayItGoes)
{
    ASSERT_NE(useTool(RectangleTool::TypeName), nullptr);
    press(QPoint(100, 100));
    // Dragging up and to the left makes the pointer the top-left corner. The origin becomes the
    // smaller coordinates, (40, 70), the sizes come out positive as 60 and 30, and the press point
    // ends up as the second point.
    dragTo(QPoint(100, 100), QPoint(40, 70));
    EXPECT_EQ(feedback(), QStringList({"Width:", "Height:", "60", "30"}));
    release(QPoint(40, 70));
    Node* rectangle = onlyNodeOfKind(RectangleNode::IdType);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(pointOf(rectangle, RectangleNode::OriginParameter), point_d(40, 70));
    EXPECT_DOUBLE_EQ(value(rectangle, 7), 60.0);
    EXPECT_DOUBLE_EQ(value(rectangle, 8), 30.0);
    EXPECT_EQ(pointOf(rectangle, RectangleNode::Point2Parameter), point_d(100, 100));
    // The parameters alone could agree with each other and still draw something else, so the
    // evaluated outline is measured as well.
    ASSERT_TRUE(evaluated(rectangle));
    const Graphic* g = outputOf(rectangle);
    ASSERT_NE(g, nullptr);
    EXPECT_NEAR(g->bounds.x1, 40.0, 1e-9);
    EXPECT_NEAR(g->bounds.y1, 70.0, 1e-9);
    EXPECT_NEAR(g->bounds.x2, 100.0, 1e-9);
    EXPECT_NEAR(g->bounds.y2, 100.0, 1e-9);
}

TEST_F(ShapeToolsCanvas, RectangleShiftRoundsThePointerAndControlSquaresFromThePress)
{
    ASSERT_NE(useTool(RectangleTool::TypeName), nullptr);
    press(QPoint(50, 50));
    // The pointer goes to the nearest tens, (12.4, 17.6) to (10, 20). With the press at (50, 50)
    // this leaves a width of 40 and a height of 30.
    moveToF(QPointF(12.4, 17.6), Qt::LeftButton, Qt::ShiftModifier);
    Node* rounded = onlyNodeOfKind(RectangleNode::IdType);
    ASSERT_NE(rounded, nullptr);
    EXPECT_EQ(pointOf(rounded, RectangleNode::OriginParameter), point_d(10, 20));
    EXPECT_DOUBLE_EQ(value(rounded, 7), 40.0);
    EXPECT_DOUBLE_EQ(value(rounded, 8), 30.0);
    release(QPoint(12, 18), Qt::ShiftModifier);

    press(QPoint(100, 100));
    // The drag goes 30 left and 60 up. Control takes the longer side for both and keeps the corner
    // at the press in place, so the square reaches from (100, 100) to (40, 40), beyond the pointer
    // in x.
    dragTo(QPoint(100, 100), QPoint(70, 40), Qt::ControlModifier);
    QList<Node*> all = nodesOfKind(RectangleNode::IdType);
    all.removeAll(rounded);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(pointOf(all[0], RectangleNode::OriginParameter), point_d(40, 40));
    EXPECT_DOUBLE_EQ(value(all[0], 7), 60.0);
    EXPECT_DOUBLE_EQ(value(all[0], 8), 60.0);
    release(QPoint(70, 40), Qt::ControlModifier);
}

TEST_F(ShapeToolsCanvas, RectangleCentreAndTwoPointModesAndTheRadiusDuringTheRun)
{
    NodeTool* tool = useTool(RectangleTool::TypeName);
    ASSERT_NE(tool, nullptr);
    // In mode 1 the press is the centre: the origin parameter holds the press point and the sizes
    // are twice the drag, 60 and 40. The feedback shows the drag itself, 30 and 20.
    tool->setParameterValue(RectangleTool::ModeParameter, 1);
    press(O);
    dragTo(O, O + QPoint(30, 20));
    Node* centred = onlyNodeOfKind(RectangleNode::IdType);
    ASSERT_NE(centred, nullptr);
    EXPECT_EQ(pointOf(centred, RectangleNode::OriginParameter), scene(O));
    EXPECT_DOUBLE_EQ(value(centred, 7), 60.0);
    EXPECT_DOUBLE_EQ(value(centred, 8), 40.0);
    EXPECT_EQ(feedback(), QStringList({"Width:", "Height:", "30", "20"}));
    // A tool parameter changed while the run lasts reaches its node.
    tool->setParameterValue(RectangleTool::RadiusParameter, 7.5);
    EXPECT_DOUBLE_EQ(value(centred, RectangleNode::RadiusParameter), 7.5);
    release(O + QPoint(30, 20));

    // In mode 2 the node gets two corners, sorted so that the origin has the smaller coordinates:
    // here (580, 300) and (600, 310). The feedback shows the pointer's place in the scene, 580 and
    // 310, and not a size.
    tool->setParameterValue(RectangleTool::ModeParameter, 2);
    press(Q);
    dragTo(Q, Q + QPoint(-20, 10));
    QList<Node*> all = nodesOfKind(RectangleNode::IdType);
    all.removeAll(centred);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(pointOf(all[0], RectangleNode::OriginParameter), scene(Q) + point_d(-20, 0));
    EXPECT_EQ(pointOf(all[0], RectangleNode::Point2Parameter), scene(Q) + point_d(0, 10));
    EXPECT_EQ(feedback(), QStringList({"X:", "Y:", QString::number(Q.x() - 20), QString::number(Q.y() + 10)}));
    release(Q + QPoint(-20, 10));
}

TEST_F(ShapeToolsCanvas, LineShiftKeepsTheEndOnTheNearestOfTheFourDirections)
{
    ASSERT_NE(useTool(LineTool::TypeName), nullptr);
    press(O);
    // The drag is nearly horizontal, so the end stays at the height of the press. The feedback
    // gives the end relative to the start, hence 100 and 0.
    dragTo(O, O + QPoint(100, -10), Qt::ShiftModifier);
    Node* line = onlyNodeOfKind(LineNode::IdType);
    ASSERT_NE(line, nullptr);
    EXPECT_EQ(pointOf(line, LineNode::PointAParameter), scene(O));
    EXPECT_NEAR(pointOf(line, LineNode::PointBParameter).y, O.y(), 1e-9);
    EXPECT_NEAR(pointOf(line, LineNode::PointBParameter).x, O.x() + 100, 1e-9);
    EXPECT_EQ(feedback(), QStringList({"X:", "Y:", "100", "0"}));
    // Past the middle between two directions the same run changes over to the diagonal, where both
    // coordinates differ from the start by the same amount.
    moveTo(O + QPoint(40, 42), Qt::LeftButton, Qt::ShiftModifier);
    const point_d diagonal = pointOf(line, LineNode::PointBParameter);
    EXPECT_NEAR(diagonal.x - O.x(), diagonal.y - O.y(), 1e-9);
    // Letting go of Shift in mid-drag gives the end back to the pointer at the next move, which
    // shows that the constraint is not stored in the run.
    moveTo(O + QPoint(40, 42));
    EXPECT_EQ(pointOf(line, LineNode::PointBParameter), scene(O) + point_d(40, 42));
    release(O + QPoint(40, 42));
}

TEST_F(ShapeToolsCanvas, AGridDraggedUpAndLeftKeepsItsOriginAndPositiveSizes)
{
    ASSERT_NE(useTool(GridTool::TypeName), nullptr);
    // Unlike the rectangle tool, the grid tool leaves its corner at the press and writes the sizes
    // without their sign: a drag of (-60, -45) gives 60 and 45 with the corner still at O.
    drag(O, O + QPoint(-60, -45));
    Node* grid = onlyNodeOfKind(GridNode::IdType);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(pointOf(grid, GridNode::CornerParameter), scene(O));
    EXPECT_DOUBLE_EQ(value(grid, 6), 60.0);
    EXPECT_DOUBLE_EQ(value(grid, 7), 45.0);
    EXPECT_EQ(grid->parameterValue(GridNode::ColumnsParameter).toInt(), 4);
    // Shift rounds the sizes to tens.
    press(Q);
    // The lengths 63 and 44 become 60 and 40. The feedback shows the rounded values, the same ones
    // the node gets.
    dragTo(Q, Q + QPoint(-63, 44), Qt::ShiftModifier);
    QList<Node*> all = nodesOfKind(GridNode::IdType);
    all.removeAll(grid);
    ASSERT_EQ(all.size(), 1);
    EXPECT_DOUBLE_EQ(value(all[0], 6), 60.0);
    EXPECT_DOUBLE_EQ(value(all[0], 7), 40.0);
    EXPECT_EQ(feedback(), QStringList({"Width:", "Height:", "60", "40"}));
    release(Q + QPoint(-63, 44), Qt::ShiftModifier);
}

TEST_F(ShapeToolsCanvas, NSidedRadiusFollowsTheDragAndOptionTurnsIt)
{
    ASSERT_NE(useTool(NSidedTool::TypeName), nullptr);
    press(O);
    // The radius is the length of the drag, 50. The angle stays 0 although the drag points down
    // and to the right: without Option the direction is not used.
    dragTo(O, O + QPoint(30, 40));
    Node* polygon = onlyNodeOfKind(NSidedNode::IdType);
    ASSERT_NE(polygon, nullptr);
    EXPECT_EQ(polygon->parameterValue(NSidedNode::SidesParameter).toInt(), 5);
    EXPECT_DOUBLE_EQ(value(polygon, 6), 50.0);
    EXPECT_DOUBLE_EQ(value(polygon, 7), 0.0);
    EXPECT_EQ(feedback(), QStringList({"Radius: ", "50"}));
    // A pointer straight below the centre gives 90 degrees, because y grows downwards and the
    // angle therefore turns clockwise on the screen.
    moveTo(O + QPoint(0, 47), Qt::LeftButton, Qt::AltModifier);
    EXPECT_DOUBLE_EQ(value(polygon, 7), 90.0);
    moveTo(O + QPoint(0, 47), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(value(polygon, 6), 50.0) << "Shift rounds the radius to tens";
    release(O + QPoint(0, 47));
}

// Every tool that draws a shape starts it with its tool-bar values: each
// tool parameter set before the press is the drawn node's parameter it is
// linked to, from the press to the end of the run.
struct ToolBarCase
{
    QByteArray tool;
    QByteArray kind;
    struct Link
    {
        // A link pairs a tool parameter with the node parameter it feeds. The two ids need not be
        // equal, so both are given, with the value set on the tool and expected on the node
        // between them.
        unsigned int tool;
        double value;
        unsigned int node;
    };
    std::vector<Link> links;
};

// One ToolBarCase per tool on the common fixture. The values used differ from the tools' defaults,
// for example 7 sides in place of 5.
class ToolBarValues : public ShapeToolsCanvas, public ::testing::WithParamInterface<ToolBarCase>
{
};

TEST_P(ToolBarValues, StartTheDrawnShape)
{
    const ToolBarCase& c = GetParam();
    NodeTool* tool = useTool(c.tool);
    ASSERT_NE(tool, nullptr);
    // Set before the press, since the point of this test is what the new node starts with. A
    // change made during a run is covered by the rectangle's radius test.
    for (const ToolBarCase::Link& link : c.links)
        tool->setParameterValue(link.tool, link.value);
    auto expectLinked = [&](Node* node) {
        for (const ToolBarCase::Link& link : c.links)
            EXPECT_DOUBLE_EQ(node->parameterValue(link.node).toDouble(), link.value)
                << "tool parameter " << link.tool;
    };
    const QPoint to = O + QPoint(40, 30);
    press(O);
    // The node is there from the press, before the pointer has moved. Checking the links now and
    // again at the end also catches a later step that overwrites one of them.
    Node* node = onlyNodeOfKind(c.kind);
    ASSERT_NE(node, nullptr) << "the press draws the shape";
    expectLinked(node);
    dragTo(O, to);
    release(to);
    // Ends the remaining steps of a run with several of them, as with the arc or the gear, by
    // clicking where the pointer is. The limit of three keeps a run that does not finish from
    // hanging the test, and the step check after the loop then reports it.
    for (int left = 3; tool->currentStep() != 0 && left > 0; --left)
        click(to);
    EXPECT_EQ(tool->currentStep(), 0);
    // Still one node: the clicks that ended the run were taken by the run and did not start
    // another shape.
    ASSERT_EQ(nodesOfKind(c.kind).size(), 1);
    expectLinked(node);
}

INSTANTIATE_TEST_SUITE_P(
    Tools, ToolBarValues,
    ::testing::Values(
        ToolBarCase {RectangleTool::TypeName,
                     RectangleNode::IdType,
                     {{RectangleTool::CountParameter, 3, RectangleNode::CountParameter},
                      {RectangleTool::RadiusParameter, 4.5, RectangleNode::RadiusParameter}}},
        ToolBarCase {EllipseTool::TypeName,
                     EllipseNode::IdType,
                     {{EllipseTool::ModeParameter, 1, EllipseNode::ModeParameter},
                      {EllipseTool::CountParameter, 3, EllipseNode::CountParameter}}},
        ToolBarCase {TorusTool::TypeName,
                     TorusNode::IdType,
                     {{TorusTool::ModeParameter, 1, TorusNode::ModeParameter},
                      {TorusTool::CountParameter, 6, TorusNode::CountParameter}}},
        ToolBarCase {GridTool::TypeName,
                     GridNode::IdType,
                     {{GridTool::ColumnsParameter, 6, GridNode::ColumnsParameter},
                      {GridTool::RowsParameter, 2, GridNode::RowsParameter}}},
        ToolBarCase {NSidedTool::TypeName,
                     NSidedNode::IdType,
                     {{NSidedTool::SidesParameter, 7, NSidedNode::SidesParameter},
                      {NSidedTool::CountParameter, 2, NSidedNode::CountParameter}}},
        ToolBarCase {ArcTool::TypeName,
                     ArcGeneratorNode::IdType,
                     {{ArcTool::ModeParameter, 1, ArcGeneratorNode::ModeParameter},
                      {ArcTool::CountParameter, 5, ArcGeneratorNode::CountParameter}}},
        ToolBarCase {LineTool::TypeName, LineNode::IdType, {{LineTool::CountParameter, 4, LineNode::CountParameter}}},
        ToolBarCase {StarTool::TypeName,
                     StarNode::IdType,
                     {{0, 5, StarNode::PointCountParameter}, {1, 2, StarNode::CountParameter}}},
        ToolBarCase {GearTool::TypeName,
                     GearGeneratorNode::IdType,
                     {{0, 12, GearGeneratorNode::TeethParameter}, {1, 3, GearGeneratorNode::CountParameter}}}));

// ---- The run --------------------------------------------------------------

TEST_F(ShapeToolsCanvas, ACompletedDragIsOneEditStepThatUndoesToTheRecordOfBefore)
{
    ASSERT_NE(useTool(EllipseTool::TypeName), nullptr);
    // The record is taken before the press and compared after the undo, so whatever else the run
    // changed in the scene has to be gone as well, not just the ellipse.
    const QByteArray before = record();
    const int steps = undoSteps();
    drag(O, O + QPoint(50, 0));
    Node* circle = onlyNodeOfKind(EllipseNode::IdType);
    ASSERT_NE(circle, nullptr);
    ASSERT_NE(circle->layer(), nullptr);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    // The shape is evaluated before the undo, so the undo has to deal with a node that has already
    // produced output.
    ASSERT_TRUE(evaluated(circle));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before);
    EXPECT_TRUE(nodesOfKind(EllipseNode::IdType).isEmpty());
}

// The tool selects its shape while it is drawn, so the selection the
// drawing found already names it; undo gives back the selection of before
// the drawing, and looks for nothing the same undo took out.
TEST_F(ShapeToolsCanvas, UndoingADrawnShapeSelectsWhatWasSelectedBeforeAndSeeksNothingItRemoved)
{
    ASSERT_NE(useTool(EllipseTool::TypeName), nullptr);
    drag(O, O + QPoint(50, 0));
    Node* first = onlyNodeOfKind(EllipseNode::IdType);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(first->layer(), nullptr);
    const QList<Node*> before = core::selection()->currentNodeSelection();
    ASSERT_FALSE(before.isEmpty()) << "the first shape stays selected";
    // Begins 120 pixels to the right of the first centre, outside that circle's radius of 50, and
    // draws a circle of radius 40. The drawing moves the selection to the second shape, which the
    // test confirms before undoing.
    drag(O + QPoint(120, 0), O + QPoint(160, 0));
    ASSERT_EQ(nodesOfKind(EllipseNode::IdType).size(), 2);
    ASSERT_NE(core::selection()->currentNodeSelection(), before);
    // Capturing starts right before the undo, so messages logged while the shapes were drawn do
    // not count.
    LogCapture log;
    UndoManager::current()->undo();
    settle();
    // The first shape has to be the one that is left, and selected again. The log checks below
    // also catch an undo that reaches this result but first looks for the node it has just
    // removed.
    EXPECT_EQ(nodesOfKind(EllipseNode::IdType), QList<Node*>{first});
    EXPECT_EQ(core::selection()->currentNodeSelection(), before);
    EXPECT_FALSE(log.containsPart(QStringLiteral("was not able to resolve"))) << log.messages().join('\n').toStdString();
    EXPECT_FALSE(log.containsPart(QStringLiteral("Could not resolve"))) << log.messages().join('\n').toStdString();
}

// A drag that starts over a shape drawn before draws a new shape: the
// press on the shape is the shape tool's, not the selection layer's, at
// every zoom. (A press on a handle of the shape's gizmo edits that shape
// instead: the gizmo layers are offered a press before the tool.)
struct OverShapeCase
{
    QByteArray tool;
    QByteArray kind;
    // The zoom of the view. The gestures stay the same in pixels, so at 2.0 the shapes are half as
    // large in scene units and at 0.5 twice as large.
    double scale;
    // The first shape's drag, from O: centred on O either way.
    QPoint from;
    QPoint to;
};

// Runs one OverShapeCase at a time. The same tool draws both shapes, so a press taken by the
// selection layer shows up as a missing second node.
class DrawingOverAShape : public ShapeToolsCanvas, public ::testing::WithParamInterface<OverShapeCase>
{
};

TEST_P(DrawingOverAShape, StartsANewShape)
{
    const OverShapeCase& c = GetParam();
    // A pure scale with no shift: at 2.0 the pixel (300, 200) is the scene point (150, 100). It
    // replaces the identity from SetUp before the tool is activated.
    const trans_affine view(c.scale, 0, 0, c.scale, 0, 0);
    controller()->setTransform(view);
    settle();
    NodeTool* tool = useTool(c.tool);
    ASSERT_NE(tool, nullptr);
    // A run: the drag, and a click where the pointer is for the steps left.
    auto draw = [&](const QPoint& from, const QPoint& to) {
        drag(from, to);
        // As in the tool-bar test, the clicks finish tools with further steps, such as the star.
        // Otherwise the second drag would be taken as part of the first run.
        for (int left = 3; tool->currentStep() != 0 && left > 0; --left)
            click(to);
    };
    // The first shape around O, drawn and evaluated.
    draw(O + c.from, O + c.to);
    QList<Node*> made = nodesOfKind(c.kind);
    ASSERT_EQ(made.size(), 1);
    // The press can land on the first shape only when that shape has an outline to be hit, so it
    // is evaluated before the second one is drawn.
    ASSERT_TRUE(evaluated(made[0]));
    settle();
    // The second starts inside the first one, off its gizmo's handles.
    draw(O + QPoint(15, 12), O + QPoint(55, 42));
    made = nodesOfKind(c.kind);
    ASSERT_EQ(made.size(), 2) << "the drag over the shape drew a second one";
    EXPECT_TRUE(evaluated(made[1]));
    // A drawn shape gets a layer of its own. Sharing one would mean that the press had gone to the
    // shape already there.
    EXPECT_NE(made[0]->layer(), made[1]->layer());
}

// The rectangle is dragged from (-60, -60) because it is drawn corner to corner, while the star
// and the ellipse are dragged from their centre. In both cases the first shape surrounds the point
// where the second drag starts.
INSTANTIATE_TEST_SUITE_P(Tools, DrawingOverAShape,
                         ::testing::Values(
                             OverShapeCase {StarTool::TypeName, StarNode::IdType, 1.0, {0, 0}, {60, 60}},
                             OverShapeCase {RectangleTool::TypeName, RectangleNode::IdType, 1.0, {-60, -60}, {60, 60}},
                             OverShapeCase {EllipseTool::TypeName, EllipseNode::IdType, 1.0, {0, 0}, {60, 0}},
                             OverShapeCase {RectangleTool::TypeName, RectangleNode::IdType, 2.0, {-60, -60}, {60, 60}},
                             OverShapeCase {StarTool::TypeName, StarNode::IdType, 0.5, {0, 0}, {60, 60}},
                             OverShapeCase {EllipseTool::TypeName, EllipseNode::IdType, 0.5, {0, 0}, {60, 0}}));

TEST_F(ShapeToolsCanvas, AClickCopiesTheLastShapeToThePointAndTheFirstClickLeavesNothing)
{
    ASSERT_NE(useTool(EllipseTool::TypeName), nullptr);
    const QByteArray before = record();
    const int steps = undoSteps();
    // There is no earlier shape to copy, so the node made at the press is taken away again. No
    // undo step remains and the record is the same as before the click.
    click(O);
    EXPECT_TRUE(nodesOfKind(EllipseNode::IdType).isEmpty());
    EXPECT_EQ(undoSteps(), steps);
    EXPECT_EQ(record(), before);

    drag(O, O + QPoint(50, 0));
    Node* first = onlyNodeOfKind(EllipseNode::IdType);
    ASSERT_NE(first, nullptr);
    const QPoint at(120, 90);
    // With a shape already drawn, a click puts a copy at the point: the centre is the click's and
    // the radius of 50 is the last ellipse's. The drag and this click are the two steps counted
    // below, while the very first click added none.
    click(at);
    QList<Node*> all = nodesOfKind(EllipseNode::IdType);
    all.removeAll(first);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(pointOf(all[0], EllipseNode::CentreParameter), scene(at));
    EXPECT_DOUBLE_EQ(value(all[0], 6), 50.0);
    EXPECT_EQ(all[0]->parameterValue(EllipseNode::ModeParameter).toInt(), 0);
    EXPECT_EQ(undoSteps(), steps + 2);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
}

struct ClickCase
{
    // The tool and the node kind it makes. Parameters named in neither of the two lists below must
    // be equal to those of the last shape.
    QByteArray tool;
    QByteArray kind;
    // Parameters that keep what the click's press wrote.
    std::vector<unsigned int> carried;
    // Parameters the node derives from others (the line's control points
    // follow its ends).
    std::vector<unsigned int> derived = {};
};

// Takes one ClickCase at a time. The grid is not among them, because its click keeps a size of
// zero and so has a test of its own.
class ClickRule : public ShapeToolsCanvas, public ::testing::WithParamInterface<ClickCase>
{
};

TEST_P(ClickRule, KeepsTheCarriedParametersAndCopiesTheRest)
{
    const ClickCase& c = GetParam();
    NodeTool* tool = useTool(c.tool);
    ASSERT_NE(tool, nullptr);
    press(O);
    dragTo(O, O + QPoint(40, 30));
    release(O + QPoint(40, 30));
    // Finishes the further steps at a different point each time, 27 and then 34 pixels to the
    // right, so the measures differ from the first drag's. The pointer is moved before the click
    // because a step takes its value from the move.
    for (int step = 1; step < int(tool->stepCount()); ++step) {
        hover(O + QPoint(20 + 7 * step, 10));
        click(O + QPoint(20 + 7 * step, 10));
    }
    Node* last = onlyNodeOfKind(c.kind);
    ASSERT_NE(last, nullptr);
    // Copied before the click, so the comparison is with the finished shape as it was at that
    // time.
    const NodeTool::Values lastValues = last->parameterValues();
    const QPoint at(150, 120);
    click(at);
    QList<Node*> all = nodesOfKind(c.kind);
    all.removeAll(last);
    ASSERT_EQ(all.size(), 1);
    // Goes through the whole table of the last shape, so a parameter added to a node later is
    // checked without changing the test: it counts as copied unless its row lists it.
    for (auto it = lastValues.constBegin(); it != lastValues.constEnd(); ++it) {
        if (std::find(c.derived.begin(), c.derived.end(), it.key()) != c.derived.end())
            continue;
        const bool carried = std::find(c.carried.begin(), c.carried.end(), it.key()) != c.carried.end();
        if (carried) {
            EXPECT_EQ(pointOf(all[0], it.key()), scene(at)) << it.key();
        } else {
            EXPECT_EQ(all[0]->parameterValue(it.key()), it.value()) << it.key();
        }
    }
}

// Most rows carry one point, the place of the shape. The line carries both of its ends, 5 and 6,
// so a click gives a line whose ends both lie at the click, and 7 and 8 are skipped as derived
// from them.
INSTANTIATE_TEST_SUITE_P(
    Tools, ClickRule,
    ::testing::Values(ClickCase {RectangleTool::TypeName, RectangleNode::IdType, {6}},
                      ClickCase {NSidedTool::TypeName, NSidedNode::IdType, {5}},
                      ClickCase {LineTool::TypeName, LineNode::IdType, {5, 6}, {7, 8}},
                      ClickCase {ArcTool::TypeName, ArcGeneratorNode::IdType, {5}},
                      ClickCase {StarTool::TypeName, StarNode::IdType, {5}},
                      ClickCase {GearTool::TypeName, GearGeneratorNode::IdType, {5}},
                      ClickCase {TorusTool::TypeName, TorusNode::IdType, {5}},
                      ClickCase {SpiralTool::ToolId, SpiralGeneratorNode::IdType, {9}}));

TEST_F(ShapeToolsCanvas, AGridClickKeepsItsOriginAndZeroSize)
{
    ASSERT_NE(useTool(GridTool::TypeName), nullptr);
    drag(O, O + QPoint(40, 30));
    Node* first = onlyNodeOfKind(GridNode::IdType);
    ASSERT_NE(first, nullptr);
    // The other shape tools take over the last size at a click. The grid's sizes stay at the zero
    // written by the press, even though the grid before it was 40 by 30.
    click(QPoint(150, 120));
    QList<Node*> all = nodesOfKind(GridNode::IdType);
    all.removeAll(first);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(pointOf(all[0], GridNode::CornerParameter), point_d(150, 120));
    EXPECT_DOUBLE_EQ(value(all[0], 6), 0.0);
    EXPECT_DOUBLE_EQ(value(all[0], 7), 0.0);
}

TEST_F(ShapeToolsCanvas, EscapeMidDragCompletesWithTheValuesSoFar)
{
    NodeTool* tool = useTool(RectangleTool::TypeName);
    ASSERT_NE(tool, nullptr);
    const int steps = undoSteps();
    press(O);
    dragTo(O, O + QPoint(40, 30));
    // The button is still down when Escape arrives. The run is completed, not thrown away, so the
    // rectangle stays and one undo step is added.
    key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    settle();
    Node* rectangle = onlyNodeOfKind(RectangleNode::IdType);
    ASSERT_NE(rectangle, nullptr);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    // The rest of the gesture still reaches the canvas but has no run to go to: the size stays 40
    // by 30 and no second step appears.
    moveTo(O + QPoint(80, 80));
    release(O + QPoint(80, 80));
    EXPECT_DOUBLE_EQ(value(rectangle, 7), 40.0);
    EXPECT_DOUBLE_EQ(value(rectangle, 8), 30.0);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(tool->currentStep(), 0);
}

// ---- Multi-step shape tools ----------------------------------------------

TEST_F(ShapeToolsCanvas, ArcChordThenBulgeOnTheSideOfThePointer)
{
    NodeTool* tool = useTool(ArcTool::TypeName);
    ASSERT_NE(tool, nullptr);
    const int steps = undoSteps();
    // The release ends the first step but not the run: the chord is set, the tool is at step 1,
    // and the undo stack has not grown yet.
    drag(O, O + QPoint(100, 0));
    Node* arc = onlyNodeOfKind(ArcGeneratorNode::IdType);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(pointOf(arc, ArcGeneratorNode::PointBParameter), scene(O) + point_d(100, 0));
    EXPECT_EQ(tool->currentStep(), 1);
    EXPECT_EQ(hintText(tool), QStringLiteral("Adjust the shape of the arc"));
    hover(O + QPoint(50, 30));
    // The bulge is the pointer's distance from the chord with a sign: 30 below it gives -30 and 20
    // above it gives 20, for a chord drawn from left to right.
    EXPECT_NEAR(value(arc, ArcGeneratorNode::BulgeParameter), -30.0, 1e-9);
    EXPECT_EQ(feedback(), QStringList({"Height: ", "-30"}));
    hover(O + QPoint(50, -20));
    EXPECT_NEAR(value(arc, ArcGeneratorNode::BulgeParameter), 20.0, 1e-9);
    EXPECT_EQ(undoSteps(), steps);
    // The second step ends with a click at the point already hovered over, so the bulge stays 20.
    // Now the whole run, chord and bulge together, becomes one undo step.
    click(O + QPoint(50, -20));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    EXPECT_EQ(tool->currentStep(), 0);
    EXPECT_EQ(hintText(tool), QStringLiteral("Draw a line|Constrain"));
    EXPECT_NEAR(value(arc, ArcGeneratorNode::BulgeParameter), 20.0, 1e-9);

    // Shift keeps the chord on a diagonal.
    press(Q);
    // The end is put onto the diagonal at the point closest to the pointer. For (-50, -46) that is
    // the mean of both lengths, so (-48, -48).
    dragTo(Q, Q + QPoint(-50, -46), Qt::ShiftModifier);
    QList<Node*> all = nodesOfKind(ArcGeneratorNode::IdType);
    all.removeAll(arc);
    ASSERT_EQ(all.size(), 1);
    const point_d end = pointOf(all[0], ArcGeneratorNode::PointBParameter) - scene(Q);
    EXPECT_NEAR(end.x, end.y, 1e-9);
    EXPECT_NEAR(end.x, -48.0, 1e-9);
    release(Q + QPoint(-50, -46), Qt::ShiftModifier);
    // The arc still waits for its bulge here. Escape completes the run, so the test does not end
    // with one open.
    key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
}

TEST_F(ShapeToolsCanvas, GearOuterRadiusThenTeethAndTheNextPressCompletes)
{
    NodeTool* tool = useTool(GearTool::TypeName);
    ASSERT_NE(tool, nullptr);
    const int steps = undoSteps();
    drag(O, O + QPoint(80, 0));
    Node* gear = onlyNodeOfKind(GearGeneratorNode::IdType);
    ASSERT_NE(gear, nullptr);
    EXPECT_DOUBLE_EQ(value(gear, 6), 80.0);
    EXPECT_EQ(hintText(tool), QStringLiteral("Set the radius of the teeth|Constrain|Complete the shape"));
    // In the second step the pointer's distance from the centre sets parameter 7 alone, and the
    // radius from the first drag stays 80. The direction does not matter, so a point straight
    // below serves as well.
    hover(O + QPoint(0, 60));
    EXPECT_DOUBLE_EQ(value(gear, 7), 60.0);
    EXPECT_DOUBLE_EQ(value(gear, 6), 80.0);
    EXPECT_EQ(feedback(), QStringList({"Radius", "60"}));
    // The gear is completed by the press, unlike the star, whose run ends at the release. The
    // release that follows must then add no step and start no second gear.
    press(O + QPoint(0, 60));
    EXPECT_EQ(undoSteps(), steps + 1) << "the press completes the gear";
    release(O + QPoint(0, 60));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(nodesOfKind(GearGeneratorNode::IdType).size(), 1);
    EXPECT_EQ(tool->currentStep(), 0);
}

TEST_F(ShapeToolsCanvas, StarInnerRadiusThenPointsAndTheReleaseCompletes)
{
    NodeTool* tool = useTool(StarTool::TypeName);
    ASSERT_NE(tool, nullptr);
    const int steps = undoSteps();
    drag(O, O + QPoint(30, 40));
    Node* star = onlyNodeOfKind(StarNode::IdType);
    ASSERT_NE(star, nullptr);
    EXPECT_DOUBLE_EQ(value(star, 6), 50.0);
    // The first drag writes its length of 50 to both radii, so the star has a full shape before
    // the second one is measured. Hovering then changes parameter 7 alone, and it may become the
    // larger of the two.
    EXPECT_DOUBLE_EQ(value(star, 7), 50.0);
    hover(O + QPoint(-90, 0));
    EXPECT_DOUBLE_EQ(value(star, 7), 90.0);
    EXPECT_DOUBLE_EQ(value(star, 6), 50.0);
    // The press does not add the undo step yet; the release does. Both are checked separately,
    // because the gear behaves the other way round.
    press(O + QPoint(-90, 0));
    EXPECT_EQ(undoSteps(), steps);
    release(O + QPoint(-90, 0));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(star->parameterValue(StarNode::PointCountParameter).toInt(), 8);
}

// Between the steps of a run the floating feedback follows the pointer;
// once the pointer has gone to another panel it would go on showing this
// view's measure there, so leaving the view takes it down and the next move
// inside the view brings it back.
class LeavingBetweenSteps : public ShapeToolsCanvas, public ::testing::WithParamInterface<QByteArray>
{
protected:
    // Looks among the application's top-level windows, since the feedback is a window of its own
    // and not a child of the canvas. It has to be visible to count, so one that is merely hidden
    // is treated as gone.
    static bool feedbackShown()
    {
        for (QWidget* window : QApplication::topLevelWidgets())
            if (qobject_cast<ToolFeedbackInfo*>(window) && window->isVisible())
                return true;
        return false;
    }
};

TEST_P(LeavingBetweenSteps, TakesTheFeedbackDownUntilThePointerIsBack)
{
    NodeTool* tool = useTool(GetParam());
    ASSERT_NE(tool, nullptr);
    drag(O, O + QPoint(30, 40));
    // The drag ends the first step and this move measures the second, so the feedback is showing
    // while no button is held. The two assertions make sure the test starts from that state.
    hover(O + QPoint(-90, 0));
    ASSERT_EQ(tool->currentStep(), 1) << "the run waits for its next measure";
    ASSERT_TRUE(feedbackShown());

    // The pointer goes over another panel: Qt tells the view it was left
    // and hands the moves to the panel.
    QWidget elsewhere;
    elsewhere.resize(200, 200);
    // Placed 20 pixels to the right of the canvas so that the two do not overlap. The cursor is
    // moved there as well, for code that asks for its position and not for the event's.
    elsewhere.move(canvas->mapToGlobal(QPoint(canvas->width() + 20, 0)));
    elsewhere.show();
    QCursor::setPos(elsewhere.mapToGlobal(QPoint(50, 50)));
    // Sent by hand, because the pointer is simulated and Qt would not reliably produce the event.
    // The move goes to the other widget, so the canvas hears nothing after the leave.
    QEvent leave(QEvent::Leave);
    QApplication::sendEvent(canvas.get(), &leave);
    QMouseEvent there(QEvent::MouseMove, QPointF(50, 50), QPointF(elsewhere.mapToGlobal(QPoint(50, 50))), Qt::NoButton,
                      Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(&elsewhere, &there);
    settle();
    EXPECT_FALSE(feedbackShown()) << "no feedback over another panel";
    EXPECT_EQ(tool->currentStep(), 1) << "the run goes on";

    // A single move in the view is enough to bring the feedback back, and the tool is still at the
    // same step, so leaving the view did not end or advance the run.
    hover(O + QPoint(0, 70));
    EXPECT_TRUE(feedbackShown()) << "back in the view, the measure shows again";
    EXPECT_EQ(tool->currentStep(), 1);
}

INSTANTIATE_TEST_SUITE_P(Tools, LeavingBetweenSteps,
                         ::testing::Values(ArcTool::TypeName, GearTool::TypeName, StarTool::TypeName,
                                           TorusTool::TypeName, SpiralTool::ToolId),
                         [](const ::testing::TestParamInfo<QByteArray>& info) {
                             // Uses the part of the tool id after its last dot as the test's name.
                             // GoogleTest accepts only letters, digits and underscores there and
                             // needs the names to differ.
                             return info.param.split('.').last().toStdString();
                         });

// An undo pressed while a star still waits for its point radius takes the
// star away, not the shape drawn before it, and a redo brings the star back.
TEST_F(ShapeToolsCanvas, AnUndoDuringARunCompletesItAndTakesItAway)
{
    NodeTool* tool = useTool(RectangleTool::TypeName);
    ASSERT_NE(tool, nullptr);
    drag(O, O + QPoint(40, 30));
    ASSERT_EQ(nodesOfKind(RectangleNode::IdType).size(), 1);
    // Taken after the rectangle is complete, so both numbers describe the stack with that shape as
    // its newest step.
    const int steps = undoSteps();
    const int index = UndoManager::current()->index();

    NodeTool* stars = useTool(StarTool::TypeName);
    ASSERT_NE(stars, nullptr);
    drag(Q, Q + QPoint(30, 40));
    hover(Q + QPoint(-90, 0));
    ASSERT_EQ(stars->currentStep(), 1) << "the run waits for the point radius";
    EXPECT_EQ(undoSteps(), steps);

    // The open star is not on the stack yet. The undo first completes its run, which adds it as a
    // step, and then takes that step back. The index is therefore where it was, and a redo is
    // available.
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(stars->currentStep(), 0);
    EXPECT_EQ(nodesOfKind(RectangleNode::IdType).size(), 1) << "the shape drawn before stays";
    EXPECT_TRUE(nodesOfKind(StarNode::IdType).isEmpty());
    EXPECT_EQ(UndoManager::current()->index(), index);
    ASSERT_TRUE(UndoManager::current()->canRedo());

    UndoManager::current()->redo();
    settle();
    ASSERT_EQ(nodesOfKind(StarNode::IdType).size(), 1);
    // The point radius measured by the last hover is part of the completed step, so the redo
    // brings back 90 and not the 50 of the first drag.
    EXPECT_DOUBLE_EQ(value(nodesOfKind(StarNode::IdType).first(), 7), 90.0) << "the star as it was drawn";
    EXPECT_EQ(nodesOfKind(RectangleNode::IdType).size(), 1);
}

// Another edit made while a star still waits for its point radius (a
// layer added as the Layer menu adds one, a value changed as a panel
// changes it) is newer than the star: the first undo takes that edit away
// and leaves the star, the second takes the star, and redo gives both
// back in their order.
TEST_F(ShapeToolsCanvas, AnEditDuringARunIsUndoneBeforeTheRun)
{
    // Both edits run in the same scene, and the second turn finds the shapes of the first. For
    // that reason the layers, the stars and the stack index are noted at the start of each turn
    // and compared as differences.
    for (int edit = 0; edit < 2; ++edit) {
        SCOPED_TRACE(edit == 0 ? "a new layer" : "a captured value");
        NodeTool* tool = useTool(RectangleTool::TypeName);
        ASSERT_NE(tool, nullptr);
        drag(O, O + QPoint(40, 30));
        const QList<Node*> rectangles = nodesOfKind(RectangleNode::IdType);
        ASSERT_FALSE(rectangles.isEmpty());
        Node* rectangle = rectangles.last();
        const double width = value(rectangle, RectangleNode::WidthParameter);
        const int layers = m_scene->rootLayers().size();
        const int index = UndoManager::current()->index();
        const int stars = nodesOfKind(StarNode::IdType).size();

        NodeTool* starTool = useTool(StarTool::TypeName);
        ASSERT_NE(starTool, nullptr);
        drag(Q, Q + QPoint(30, 40));
        hover(Q + QPoint(-90, 0));
        ASSERT_EQ(starTool->currentStep(), 1) << "the run waits for the point radius";

        UndoManager* undo = UndoManager::current();
        if (edit == 0) {
            Layer* layer = m_scene->createLayer(nullptr);
            ASSERT_NE(layer, nullptr);
            layer->setName(QStringLiteral("New Layer"));
            // The layer already exists when the step is pushed. The push completes the star's run
            // first, which puts the star below the new layer on the stack and accounts for the two
            // steps counted afterwards.
            undo->push(new CreateNodeUndo(layer, false));
        } else {
            // A change made between startParameterCapture and endCapture becomes one step. The
            // width is raised by 25 so that the values before and after can be told apart.
            undo->startParameterCapture(rectangle);
            rectangle->setParameterValue(RectangleNode::WidthParameter, width + 25.0);
            undo->endCapture();
        }
        settle();
        EXPECT_EQ(starTool->currentStep(), 0) << "the run completed before the edit";
        ASSERT_EQ(nodesOfKind(StarNode::IdType).size(), stars + 1);
        EXPECT_EQ(undo->index(), index + 2) << "the star, then the edit";

        // Takes back the newer edit alone. One layer more than at the start is then right in both
        // turns: it is the star's own.
        undo->undo();
        settle();
        EXPECT_EQ(nodesOfKind(StarNode::IdType).size(), stars + 1) << "the star stays";
        EXPECT_EQ(m_scene->rootLayers().size(), layers + 1) << "the star's layer stays, the new one goes";
        EXPECT_DOUBLE_EQ(value(rectangle, RectangleNode::WidthParameter), width);

        undo->undo();
        settle();
        EXPECT_EQ(nodesOfKind(StarNode::IdType).size(), stars);
        EXPECT_EQ(m_scene->rootLayers().size(), layers);

        // The star comes back first, then the edit. After the added layer there are two layers
        // more than at the start. After the changed width there is one, and the width is 25 larger
        // again.
        undo->redo();
        undo->redo();
        settle();
        EXPECT_EQ(nodesOfKind(StarNode::IdType).size(), stars + 1);
        EXPECT_EQ(m_scene->rootLayers().size(), layers + (edit == 0 ? 2 : 1));
        EXPECT_DOUBLE_EQ(value(rectangle, RectangleNode::WidthParameter), edit == 0 ? width : width + 25.0);
    }
}

TEST_F(ShapeToolsCanvas, TorusThicknessIsTwiceTheDistanceFromTheFirstCircle)
{
    NodeTool* tool = useTool(TorusTool::TypeName);
    ASSERT_NE(tool, nullptr);
    drag(O, O + QPoint(100, 0));
    Node* torus = onlyNodeOfKind(TorusNode::IdType);
    ASSERT_NE(torus, nullptr);
    EXPECT_DOUBLE_EQ(value(torus, 6), 100.0);
    EXPECT_DOUBLE_EQ(value(torus, 12), 2.0);
    // The thickness is twice the distance between the pointer and the circle of the first drag. At
    // 90 from the centre of a circle of 100 that is 2 × 10 = 20, and 110, just outside, gives the
    // same. Before this step it is 2.
    hover(O + QPoint(90, 0));
    EXPECT_DOUBLE_EQ(value(torus, 12), 20.0);
    EXPECT_EQ(feedback(), QStringList({"Thickness", "20"}));
    hover(O + QPoint(0, 110));
    EXPECT_DOUBLE_EQ(value(torus, 12), 20.0);
    click(O + QPoint(0, 110));
    EXPECT_EQ(tool->currentStep(), 0);

    // Option in the first drag draws an ellipse of the signed drag.
    press(Q);
    // The torus takes Option like the ellipse tool does: mode 1 with radii of -30 and 40, which
    // keep the direction of the drag.
    dragTo(Q, Q + QPoint(-30, 40), Qt::AltModifier);
    QList<Node*> all = nodesOfKind(TorusNode::IdType);
    all.removeAll(torus);
    ASSERT_EQ(all.size(), 1);
    EXPECT_EQ(all[0]->parameterValue(TorusNode::ModeParameter).toInt(), 1);
    EXPECT_DOUBLE_EQ(value(all[0], 7), -30.0);
    EXPECT_DOUBLE_EQ(value(all[0], 8), 40.0);
    EXPECT_EQ(feedback(), QStringList({"X:", "Y:", "-30", "40"}));
    release(Q + QPoint(-30, 40), Qt::AltModifier);
    // The thickness step is still open for the second torus, so Escape completes the run before
    // the test ends.
    key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
}

TEST_F(ShapeToolsCanvas, SpiralRadiiThenTheSweepOneDegreePerPixel)
{
    NodeTool* tool = useTool(SpiralTool::ToolId);
    ASSERT_NE(tool, nullptr);
    const int steps = undoSteps();
    const QPoint start(150, 200);
    drag(start, start + QPoint(40, 0));
    Node* spiral = onlyNodeOfKind(SpiralGeneratorNode::IdType);
    ASSERT_NE(spiral, nullptr);
    EXPECT_EQ(pointOf(spiral, SpiralGeneratorNode::CentreParameter), scene(start));
    EXPECT_DOUBLE_EQ(value(spiral, 5), 40.0);
    EXPECT_EQ(hintText(tool), QStringLiteral("Adjust the second radius|Set the second radius"));
    // The second step measures again from the centre of the spiral: 70 straight below it goes to
    // parameter 6, and the first radius keeps its 40.
    hover(start + QPoint(0, 70));
    EXPECT_DOUBLE_EQ(value(spiral, 6), 70.0);
    EXPECT_DOUBLE_EQ(value(spiral, 5), 40.0);
    // The sweep is counted from this click, so it lies far enough to the right for a move of 400
    // pixels to the left to stay on the canvas, at x = 100.
    const QPoint second(500, 200);
    hover(second);
    click(second);
    EXPECT_EQ(tool->currentStep(), 2);
    EXPECT_EQ(hintText(tool), QStringLiteral("Adjust the angle|Complete the shape"));
    // The sweep starts at one full turn and changes by a degree per pixel: 360 + 90 = 450, and 360
    // - 400 = -40 for the move to the left. It is not stopped at zero.
    hover(second + QPoint(90, 0));
    EXPECT_DOUBLE_EQ(value(spiral, 8), 450.0);
    EXPECT_EQ(feedback(), QStringList({"Angle", "450"}));
    hover(second + QPoint(-400, 0));
    EXPECT_DOUBLE_EQ(value(spiral, 8), -40.0);
    EXPECT_EQ(undoSteps(), steps);
    // The third step ends the run. The drag, the second radius and the sweep together make one
    // undo step.
    click(second + QPoint(-400, 0));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(tool->currentStep(), 0);
}

struct ShiftCase
{
    QByteArray tool;
    QByteArray kind;
    // The node parameter that the first drag measures: 6 for four of the tools and 5 for the
    // spiral.
    unsigned int id;
};

// Takes one ShiftCase at a time. The ellipse, the rectangle and the grid have their own rounding
// checks, because their drags set more than one length.
class ShiftRoundsTheFirstLength : public ShapeToolsCanvas, public ::testing::WithParamInterface<ShiftCase>
{
};

// Shift brings the length the first drag sets to a multiple of 10.
TEST_P(ShiftRoundsTheFirstLength, ToTens)
{
    const ShiftCase& c = GetParam();
    ASSERT_NE(useTool(c.tool), nullptr);
    press(O);
    dragTo(O, O + QPoint(0, 37), Qt::ShiftModifier);
    Node* node = onlyNodeOfKind(c.kind);
    ASSERT_NE(node, nullptr);
    EXPECT_DOUBLE_EQ(value(node, c.id), 40.0);
    moveTo(O + QPoint(0, 37));
    EXPECT_DOUBLE_EQ(value(node, c.id), 37.0) << "without Shift the drag's own length";
    release(O + QPoint(0, 37));
    // The n-sided tool is done at the release. The others still wait for a further step, and
    // Escape completes their run.
    key(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    settle();
}

INSTANTIATE_TEST_SUITE_P(Tools, ShiftRoundsTheFirstLength,
                         ::testing::Values(ShiftCase {NSidedTool::TypeName, NSidedNode::IdType, 6},
                                           ShiftCase {GearTool::TypeName, GearGeneratorNode::IdType, 6},
                                           ShiftCase {StarTool::TypeName, StarNode::IdType, 6},
                                           ShiftCase {TorusTool::TypeName, TorusNode::IdType, 6},
                                           ShiftCase {SpiralTool::ToolId, SpiralGeneratorNode::IdType, 5}));

TEST_F(ShapeToolsCanvas, EllipseFromBoundsInEllipseModeShowsBothHalfSizesAndShiftRoundsThem)
{
    NodeTool* tool = useTool(EllipseTool::TypeName);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(EllipseTool::ModeParameter, 1);
    press(O);
    // The box is 73 by 36, so the centre lies (36.5, 18) from the press and the half sizes are
    // 36.5 and 18. In ellipse mode the feedback shows both of them, where circle mode shows one
    // radius.
    dragTo(O, O + QPoint(73, 36), Qt::ControlModifier);
    Node* ellipse = onlyNodeOfKind(EllipseNode::IdType);
    ASSERT_NE(ellipse, nullptr);
    EXPECT_EQ(pointOf(ellipse, EllipseNode::CentreParameter), scene(O) + point_d(36.5, 18));
    EXPECT_DOUBLE_EQ(value(ellipse, 7), 36.5);
    EXPECT_DOUBLE_EQ(value(ellipse, 8), 18.0);
    EXPECT_EQ(feedback(), QStringList({QStringLiteral("X Radius:"), QStringLiteral("Y Radius:"),
                                       controller()->convertAndLabel(36.5), controller()->convertAndLabel(18)}));
    // The half sizes are rounded and not the box: 36.5 becomes 40 and 18 becomes 20. Rounding the
    // width of 73 to 70 first would have given 35.
    moveTo(O + QPoint(73, 36), Qt::LeftButton, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(value(ellipse, 7), 40.0);
    EXPECT_DOUBLE_EQ(value(ellipse, 8), 20.0);
    release(O + QPoint(73, 36), Qt::ControlModifier | Qt::ShiftModifier);
}

// ---- Node-edit tools --------------------------------------------------------

TEST_F(ShapeToolsCanvas, OnePressChamfersEveryLayersSelectedPointsAndOneDragSetsAllAmounts)
{
    NodeTool* tool = useTool(ChamferTool::ToolId);
    ASSERT_NE(tool, nullptr);
    tool->setParameterValue(ChamferTool::ModeParameter, 2);
    // Two squares in separate layers, each with its top-left and bottom-right corner selected, so
    // that a single press has points to chamfer in both.
    const QList<Node*> contents =
        showSelected({square(point_d(100, 100)), square(point_d(400, 100))}, PointComponent, {0, 2});
    // Both masks are kept, because the press on the span below changes the selection, and the test
    // has to put exactly this one back afterwards.
    const GraphicMask firstMask = core::selection()->retrieveComponentSelection(contents[0], PointComponent);
    const GraphicMask secondMask = core::selection()->retrieveComponentSelection(contents[1], PointComponent);
    const int steps = undoSteps();

    // A press on a span makes nothing.
    press(QPoint(150, 100));
    EXPECT_TRUE(nodesOfKind(ChamferNode::IdType).isEmpty());
    release(QPoint(150, 100));
    EXPECT_EQ(undoSteps(), steps);
    SelectionManager* selection = core::selection();
    selection->setSelection(QList<Node*>({contents[0]->layer(), contents[1]->layer()}), SelectionReplace);
    selection->setComponentSelection(SelectionSet(contents[0]->layer(), firstMask), SelectionReplace);
    selection->setComponentSelection(SelectionSet(contents[1]->layer(), secondMask), SelectionAdd);
    settle();

    const QPoint at(100, 100);
    // The press is on a corner of the first square, yet both layers get a chamfer, each with the
    // mask of its own selection and the mode set on the tool.
    press(at);
    const QList<Node*> chamfers = nodesOfKind(ChamferNode::IdType);
    ASSERT_EQ(chamfers.size(), 2);
    for (Node* chamfer : chamfers) {
        EXPECT_EQ(chamfer->parameterValue(ChamferNode::AmountModeParameter).toInt(), 1);
        EXPECT_EQ(chamfer->parameterValue(ChamferNode::ModeParameter).toInt(), 2);
        const GraphicMask mask = chamfer->parameterValue(2).value<GraphicMask>();
        EXPECT_TRUE(mask == firstMask || mask == secondMask);
    }
    EXPECT_NE(chamfers[0]->layer(), chamfers[1]->layer());
    // The one drag drives the amount of both nodes. It is the length of the drag whatever its
    // direction: (-6, -8) gives 10.
    dragTo(at, at + QPoint(-6, -8));
    for (Node* chamfer : chamfers)
        EXPECT_DOUBLE_EQ(value(chamfer, ChamferNode::AmountParameter), 10.0);
    EXPECT_TRUE(feedback().contains(QStringLiteral("Chamfer: 10"))) << feedback().join(',').toStdString();
    release(at + QPoint(-6, -8));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    for (Node* chamfer : chamfers) {
        ASSERT_TRUE(evaluated(chamfer));
        const Graphic* g = outputOf(chamfer);
        ASSERT_NE(g, nullptr);
        // A cut corner is replaced by more than one point, so an output with more than the
        // square's four points shows that the masks really took effect.
        EXPECT_GT(g->points.size(), 4u) << "the selected corners were cut";
    }
}

TEST_F(ShapeToolsCanvas, APressThatSelectsNoAcceptedKindAnswersZero)
{
    ToolContext context;
    // The contexts are built by hand and given to mouseDown directly, without the canvas. A
    // selection is claimed as made, so that the type alone is the reason for a refusal.
    context.madeSelection = true;
    struct Case
    {
        QByteArray tool;
        int type;
    };
    const Case refused[] = {
        {ChamferTool::ToolId, ViewportMouseEvent::SpanSelection},
        {ChamferTool::ToolId, ViewportMouseEvent::PathSelection},
        {DetachPathTool::ToolId, ViewportMouseEvent::PointSelection},
        {OffsetTool::ToolId, ViewportMouseEvent::PointSelection},
        {OffsetTool::ToolId, ViewportMouseEvent::GraphicSelection},
        {SpiralModifierTool::ToolId, ViewportMouseEvent::SpanSelection},
    };
    for (const Case& c : refused) {
        NodeTool* tool = useTool(c.tool);
        ASSERT_NE(tool, nullptr);
        context.tool = tool;
        context.selectionType = c.type;
        // Zero means that the tool does not take the press. No run starts, and a node must not
        // have been made either, which the end of the test checks for the chamfer.
        EXPECT_EQ(tool->mouseDown(context), 0) << c.tool.constData() << " " << c.type;
    }
    // An accepted type without a selection made refuses as well.
    NodeTool* chamfer = useTool(ChamferTool::ToolId);
    context.tool = chamfer;
    // The other half of the condition: points are what the chamfer tool accepts, but without a
    // selection made by the press it refuses them too.
    context.madeSelection = false;
    context.selectionType = ViewportMouseEvent::PointSelection;
    EXPECT_EQ(chamfer->mouseDown(context), 0);
    EXPECT_TRUE(nodesOfKind(ChamferNode::IdType).isEmpty());
}

TEST_F(ShapeToolsCanvas, TheOffsetToolDragsAlongTheNormalInStepsOfFiveWithShift)
{
    // Points are a mode the offset tool cannot use, so this also shows it changing over to spans
    // before anything is selected.
    core::selection()->setSelectionMode(PointComponent);
    NodeTool* tool = useTool(OffsetTool::ToolId);
    ASSERT_NE(tool, nullptr);
    EXPECT_EQ(core::selection()->selectionMode(), SpanComponent);
    const QList<Node*> contents = showSelected({square(point_d(100, 100))}, SpanComponent, {0});
    const int steps = undoSteps();
    // The middle of the top edge, which is span 0. Its normal is vertical, so the whole of a
    // straight downward drag counts as distance.
    const QPoint at(150, 100);
    press(at);
    Node* offset = onlyNodeOfKind(OffsetComponentNode::IdType);
    ASSERT_NE(offset, nullptr);
    EXPECT_EQ(offset->parameterValue(OffsetComponentNode::JoinParameter).toBool(), true);
    EXPECT_EQ(offset->parameterValue(OffsetComponentNode::CloneParameter).toBool(), false);
    // 12.4 lies closest to 10 among the multiples of five. The distance is compared without its
    // sign, so the test does not fix which side of the span is positive.
    moveToF(QPointF(150, 100 + 12.4), Qt::LeftButton, Qt::ShiftModifier);
    EXPECT_DOUBLE_EQ(std::fabs(value(offset, OffsetComponentNode::DistanceParameter)), 10.0);
    moveToF(QPointF(150, 100 + 12.4), Qt::LeftButton);
    EXPECT_NEAR(std::fabs(value(offset, OffsetComponentNode::DistanceParameter)), 12.4, 1e-9);
    release(QPoint(150, 112));
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_EQ(newestStep(), QStringLiteral("Edit"));
    // Parameter 2 holds the node's mask. It must not be empty, or the node would have nothing to
    // offset.
    const GraphicMask mask = offset->parameterValue(2).value<GraphicMask>();
    EXPECT_TRUE(mask.hasSelection()) << "the node took the selection of the node it follows";
    (void)contents;
}

TEST_F(ShapeToolsCanvas, TheDetachSettingNeverReachesTheNode)
{
    NodeTool* tool = useTool(DetachPathTool::ToolId);
    ASSERT_NE(tool, nullptr);
    showSelected({square(point_d(100, 100))}, PathComponent, {0});
    const QPoint at(150, 150);
    press(at);
    Node* detach = onlyNodeOfKind(DetachPathNode::IdType);
    ASSERT_NE(detach, nullptr);
    // Taken after the press, when the node exists. The setting is then changed in the middle of
    // the run, where the rectangle's radius would reach its node, and the node's table must stay
    // the same.
    const NodeTool::Values before = detach->parameterValues();
    tool->setParameterValue(DetachPathTool::NewObjectParameter, true);
    EXPECT_TRUE(tool->parameterValue(DetachPathTool::NewObjectParameter).toBool());
    EXPECT_EQ(detach->parameterValues(), before);
    // The offset is the plain difference between pointer and press, (20, -10), and the feedback
    // shows the same two numbers.
    dragTo(at, at + QPoint(20, -10));
    EXPECT_EQ(pointOf(detach, DetachPathNode::OffsetParameter), point_d(20, -10));
    EXPECT_EQ(feedback(), QStringList({"X:", "Y:", "20", "-10"}));
    release(at + QPoint(20, -10));
}

TEST_F(ShapeToolsCanvas, TheSpiralModifierSecondPressOnlyReachesTheActiveModifier)
{
    NodeTool* tool = useTool(SpiralModifierTool::ToolId);
    ASSERT_NE(tool, nullptr);
    showSelected({square(point_d(100, 100))}, PointComponent, {1});
    const int steps = undoSteps();
    // Point 1 of the square, its top-right corner, which is also the one selected above.
    const QPoint at(200, 100);
    press(at);
    Node* spiral = onlyNodeOfKind(SpiralModifierNode::IdType);
    ASSERT_NE(spiral, nullptr);
    dragTo(at, at + QPoint(0, 30));
    release(at + QPoint(0, 30));
    EXPECT_EQ(tool->currentStep(), 1);
    EXPECT_EQ(hintText(tool), QStringLiteral("Adjust the angle|Complete the shape"));
    // Noted after the first step. The closing press lands on the original point, 30 pixels away
    // from where the drag ended, and must not measure the radius again.
    const double radius = value(spiral, SpiralModifierNode::Radius1Parameter);
    hover(at + QPoint(20, 30));
    EXPECT_DOUBLE_EQ(value(spiral, SpiralModifierNode::Angle2Parameter), 100.0);
    // The closing click lands on a selected point again: no second node.
    press(at);
    // Checked after the press and after the release: the press belongs to the run that is open,
    // even though it lands on a point that could start a new one.
    EXPECT_EQ(nodesOfKind(SpiralModifierNode::IdType).size(), 1);
    release(at);
    EXPECT_EQ(nodesOfKind(SpiralModifierNode::IdType).size(), 1);
    EXPECT_EQ(tool->currentStep(), 0);
    EXPECT_EQ(undoSteps(), steps + 1);
    EXPECT_DOUBLE_EQ(value(spiral, SpiralModifierNode::Radius1Parameter), radius);

    // A click on another selected point: a new mask, the rest from the last
    // node.
    Node* layerNode = spiral->layer();
    ASSERT_NE(layerNode, nullptr);
    // Selects the bottom-left corner on the output of the first modifier. The next press therefore
    // starts from another mask, which tells a kept mask from a copied one.
    selectOnOutput(layerNode, PointComponent, {3});
    click(QPoint(100, 200));
    QList<Node*> all = nodesOfKind(SpiralModifierNode::IdType);
    all.removeAll(spiral);
    ASSERT_EQ(all.size(), 1);
    EXPECT_NE(all[0]->parameterValue(2), spiral->parameterValue(2));
    // With the masks left out, the tables must be equal: radii and angles come from the last node.
    // The click also finishes both steps at once, so the tool is back at step 0.
    EXPECT_EQ(valuesWithout(all[0], {2}), valuesWithout(spiral, {2}));
    EXPECT_EQ(tool->currentStep(), 0);
}

TEST_F(ShapeToolsCanvas, TheMaskedEditsTakeTheLayersSelectionAsTheirOwnCustomMask)
{
    struct Case
    {
        QByteArray tool;
        QByteArray kind;
        Component component;
        // The index of the component to select, followed by the square's top-left corner and the
        // point to press. For paths the press goes inside the square, for points onto the corner
        // with that index.
        unsigned int selected;
        point_d corner;
        QPoint at;
    };
    // One square each, apart; the spiral modifier last: its run is left at
    // its second step.
    const Case cases[] = {
        {ChamferTool::ToolId, ChamferNode::IdType, PointComponent, 0, point_d(100, 100), QPoint(100, 100)},
        {DetachPathTool::ToolId, DetachPathNode::IdType, PathComponent, 0, point_d(400, 100), QPoint(450, 150)},
        {SpiralModifierTool::ToolId, SpiralModifierNode::IdType, PointComponent, 1, point_d(100, 400),
         QPoint(200, 400)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tool.constData());
        ASSERT_NE(useTool(c.tool), nullptr);
        const QList<Node*> contents = showSelected({square(c.corner)}, c.component, {c.selected});
        press(c.at);
        // The press selects what it lands on; the node takes the selection
        // as the press left it.
        const GraphicMask selected = core::selection()->retrieveComponentSelection(contents[0], c.component);
        // Guards the comparison further down: two empty masks would be equal too.
        EXPECT_TRUE(selected.hasSelection());
        Node* node = onlyNodeOfKind(c.kind);
        ASSERT_NE(node, nullptr);
        // The mask parameter is reached through the common base class of the masked modifiers, so
        // the test also requires each of these nodes to derive from it.
        auto* masked = dynamic_cast<MaskedVirudiModifierNode*>(node);
        ASSERT_NE(masked, nullptr);
        ASSERT_NE(masked->maskParameter(), nullptr);
        // Custom means that the node uses the mask stored in it. The stored mask is then compared
        // with the layer's selection, component for component.
        EXPECT_EQ(masked->maskParameter()->maskMode(), MaskParameter::Custom);
        EXPECT_TRUE(node->parameterValue(MaskedVirudiModifierNode::MaskParameterId).value<GraphicMask>() == selected);
        release(c.at);
    }
}

TEST_F(ShapeToolsCanvas, NodeEditClicksCopyTheLastNodeButTheirCarriedParameters)
{
    // Chamfer: everything from the last node, its mask too.
    NodeTool* chamfer = useTool(ChamferTool::ToolId);
    ASSERT_NE(chamfer, nullptr);
    const QList<Node*> contents = showSelected({square(point_d(100, 100))}, PointComponent, {0});
    press(QPoint(100, 100));
    // A drag of (12, 5), so the amount is 13 and can be recognised in the copy.
    dragTo(QPoint(100, 100), QPoint(112, 105));
    release(QPoint(112, 105));
    Node* last = onlyNodeOfKind(ChamferNode::IdType);
    ASSERT_NE(last, nullptr);
    const NodeTool::Values lastValues = last->parameterValues();
    Node* render = Layer::getRenderNode(contents[0]->layer(), 0);
    // The chamfer is now the layer's render node, so its output, and no longer the square's, is
    // what the next press can hit.
    ASSERT_EQ(render, last);
    ASSERT_TRUE(evaluated(last));
    // The corner at (200, 100) of the chamfered output, selected alone.
    SelectionManager* selection = core::selection();
    GraphicMask other(PointComponent);
    const Graphic* g = outputOf(last);
    ASSERT_NE(g, nullptr);
    std::uint32_t corner = 0;
    // Cutting the first corner changes the number of points, so the old index cannot be relied on.
    // The corner at (200, 100) was not selected and kept its exact coordinates, which is why it
    // can be found by comparing positions.
    for (std::uint32_t i = 0; i < g->points.size(); ++i)
        if (g->points[i] == point_d(200, 100))
            corner = i;
    other.maskForGraphic(*g).fromVector({corner});
    selection->setSelection(QList<Node*>({contents[0]->layer()}), SelectionReplace);
    selection->setComponentSelection(SelectionSet(contents[0]->layer(), other), SelectionReplace);
    settle();
    click(QPoint(200, 100));
    QList<Node*> all = nodesOfKind(ChamferNode::IdType);
    all.removeAll(last);
    ASSERT_EQ(all.size(), 1);
    // Equality of the whole table includes the mask: the point selected for this click is replaced
    // by the last node's selection. The spiral modifier and the offset tool keep the new mask
    // instead.
    EXPECT_EQ(all[0]->parameterValues(), lastValues);
}

TEST_F(ShapeToolsCanvas, DetachAndOffsetClicksKeepTheirNewOffsetAndTheOffsetItsMask)
{
    // Detach path: only the new offset stays.
    ASSERT_NE(useTool(DetachPathTool::ToolId), nullptr);
    const QList<Node*> contents = showSelected({square(point_d(100, 100))}, PathComponent, {0});
    Node* layerNode = contents[0]->layer();
    press(QPoint(150, 150));
    dragTo(QPoint(150, 150), QPoint(170, 140));
    release(QPoint(170, 140));
    Node* lastDetach = onlyNodeOfKind(DetachPathNode::IdType);
    ASSERT_NE(lastDetach, nullptr);
    // The path has moved by (20, -10), so the selection is made anew on the current output. The
    // click at (170, 140) is inside the moved square.
    selectOnOutput(layerNode, PathComponent, {0});
    click(QPoint(170, 140));
    QList<Node*> detaches = nodesOfKind(DetachPathNode::IdType);
    detaches.removeAll(lastDetach);
    ASSERT_EQ(detaches.size(), 1);
    // The copy keeps the zero offset of its own press. Taking over the last (20, -10) would make
    // the path jump at a click.
    EXPECT_EQ(pointOf(detaches[0], DetachPathNode::OffsetParameter), point_d(0, 0));
    EXPECT_EQ(valuesWithout(detaches[0], {DetachPathNode::OffsetParameter}),
              valuesWithout(lastDetach, {DetachPathNode::OffsetParameter}));

    // Offset: the new mask and offset stay, the rest is the last node's.
    NodeTool* offsetTool = useTool(OffsetTool::ToolId);
    ASSERT_NE(offsetTool, nullptr);
    // Both settings are turned away from their defaults, so the values found in the nodes later
    // cannot have come from a fresh tool.
    offsetTool->setParameterValue(OffsetTool::CloneParameter, true);
    offsetTool->setParameterValue(OffsetTool::JoinParameter, false);
    selectOnOutput(layerNode, SpanComponent, {0});
    Node* render = Layer::getRenderNode(layerNode, 0);
    // The outline is no longer where it was drawn, so the place to press is worked out from the
    // span itself: its middle, rounded to a whole pixel. The output is available because
    // selectOnOutput() has just evaluated the render node.
    const Span first = outputOf(render)->spanAtIndex(0);
    const point_d middle = first.pointAtPercent(0.5);
    const QPoint at(qRound(middle.x), qRound(middle.y));
    press(at);
    // A diagonal drag has a part along the normal whether the span is horizontal or vertical, so
    // the distance cannot come out as zero.
    dragTo(at, at + QPoint(9, 9));
    release(at + QPoint(9, 9));
    Node* lastOffset = onlyNodeOfKind(OffsetComponentNode::IdType);
    ASSERT_NE(lastOffset, nullptr);
    EXPECT_EQ(lastOffset->parameterValue(OffsetComponentNode::CloneParameter).toBool(), true);
    EXPECT_EQ(lastOffset->parameterValue(OffsetComponentNode::JoinParameter).toBool(), false);
    EXPECT_NE(value(lastOffset, OffsetComponentNode::DistanceParameter), 0.0);
    // Another span selected for the click.
    selectOnOutput(layerNode, SpanComponent, {1});
    // Asked for again, because the offset node has been added to the layer since the last time and
    // the spans have to be read from the present output.
    render = Layer::getRenderNode(layerNode, 0);
    const Span second = outputOf(render)->spanAtIndex(1);
    const point_d p = second.pointAtPercent(0.5);
    click(QPoint(qRound(p.x), qRound(p.y)));
    QList<Node*> offsets = nodesOfKind(OffsetComponentNode::IdType);
    offsets.removeAll(lastOffset);
    ASSERT_EQ(offsets.size(), 1);
    Node* clicked = offsets[0];
    // The click's own press gives a distance of zero, and that stays. The mask stays as well and
    // differs from the last one, since span 1 is selected here and span 0 was before.
    EXPECT_DOUBLE_EQ(value(clicked, OffsetComponentNode::DistanceParameter), 0.0);
    EXPECT_NE(clicked->parameterValue(2), lastOffset->parameterValue(2));
    // With the mask and the distance left out, the rest must be equal, including Clone and Join as
    // set for the first offset.
    EXPECT_EQ(valuesWithout(clicked, {2, OffsetComponentNode::DistanceParameter}),
              valuesWithout(lastOffset, {2, OffsetComponentNode::DistanceParameter}));
}

} // namespace shape_tools_canvas_test
} // namespace krel::test
