// The mask view as a person uses it: the mode and invert buttons, the
// embedded-mask and mask-node menus, and hand-picking components in the
// viewport with every way out of it.

#include "kernel/graphic/graphic.h"
#include "studio/gui/krel_core.h"
#include "studio/document/selection_manager.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/nodes/graph_outputs_node.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/graph/port.h"
#include "studio/graph/selection_set.h"
#include "studio/gui/gui_manager.h"
#include "studio/commands/undo_manager.h"
#include "studio/document/raster_scene.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/scene_node.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/parameter_views/mask_parameter_view.h"
#include "studio/parameters/mask_parameter.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/layer_selection_tool.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/component_selection_tool.h"
#include "support/event_loop.h"
#include "support/log_capture.h"
#include "sheet_support.h"
#include "studio/command_manager/program_scene_support.h"
#include "studio/core/core.h"
#include "studio/widgets/popup_menu_driver.h"
#include "studio/widgets/widget_fixture.h"

#include <QPushButton>

namespace krel::test {
namespace mask_parameter_view_test {

// Drives a mask view over a small graph, source to masked node to graph outputs, and checks what
// clicks, menu choices and component picking leave in the parameter, the undo stack, the active
// tool, the selection and the panels. The main fixture builds the graph and keeps the masked
// node's cache, which is the model the view reads; a direct write to the parameter reaches the
// buttons once evaluation has settled. Picking tests record the tool and panel state first, start
// through the viewport button, put components in the selection manager, and then end the picking
// in one of several ways. The layer test repeats this in a raster scene, where the picking runs on
// the layer's render node.
constexpr unsigned int MaskId = 2;
const QByteArray MaskMakerKind = QByteArrayLiteral("krel.test.mask_maker");

// A node with a graphic output and nothing evaluated into it: its cache
// stays empty.
class SourceNode : public Node
{
public:
    SourceNode() : Node("krel.test.mask_source", 0)
    {
        init();
        setName(QStringLiteral("Source"));
        // Port 0 is an output here, while port 0 of MaskedNode is an input; the fixture connects
        // the two.
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("Out"), OutputDirection));
    }
};

// A node that works on the components its mask chooses of its input.
class MaskedNode : public Node
{
public:
    explicit MaskedNode(const QByteArray& type = QByteArrayLiteral("krel.test.masked")) : Node(type, 0)
    {
        init();
        setName(QStringLiteral("Masked"));
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
        // The second argument is the data port the mask works on. Port 0 is the "In" port added
        // above, so a picking is expected to set the cache's selectionDataPort() to 0.
        addParameter(new MaskParameter(MaskId, 0, PointComponent, 0x82));
    }
    // The cast is unchecked: it relies on the constructor having added a MaskParameter under
    // MaskId.
    MaskParameter* mask() const { return static_cast<MaskParameter*>(parameter(MaskId)); }
    bool setParameterValue(const unsigned int& id, const QVariant& value) override
    {
        // Counted before the base class handles the write, so a call that changes nothing or is
        // turned down still adds one. Tests compare differences, not totals.
        ++writes;
        return Node::setParameterValue(id, value);
    }
    // The graphic that arrives at the mask's port, when the test gives one.
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        if (input)
            cache->setData(0, new Graphic(*input), true, 0);
        // The output gets an empty graphic whether or not there is an input, so a node after this
        // one has something to read. The cache is handed a new object on each run.
        cache->setData(1, new Graphic(), true, 0);
    }
    // Null until a test sets it, and then slot 0 of the cache is left unwritten. evaluate() stores
    // a copy, so the shared graphic stays the test's own. Assigning this member tells the graph
    // nothing; a test also has to change the parameter before it settles evaluation.
    std::shared_ptr<Graphic> input;
    int writes = 0;
};

// A mask-making kind: the registry makes it and calls its init.
class MaskMakerNode : public Node
{
public:
    // Leaves out init(), unlike the nodes above, because the registry calls it after making the
    // node; calling it here as well would run it twice.
    MaskMakerNode() : Node(MaskMakerKind, 0)
    {
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("In"), InputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
};

// Builds a point mask with a single component entry that holds the given indices: {1, 2, 5} gives
// one ComponentMask with three points, not three entries. The same value serves as the selection a
// person makes and as the mask expected in the parameter afterwards, so it is put in custom mode
// here.
GraphicMask pickedPoints(std::vector<unsigned int> indices)
{
    GraphicMask mask(PointComponent);
    mask.appendMask(ComponentMask(indices));
    mask.maskMode = GraphicMask::CustomMask;
    return mask;
}

// Holds the three-node graph and the state from before a picking. The node pointers are handed to
// openGraph(), and tests use them without deleting them.
class MaskParameterViewTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        source = new SourceNode();
        masked = new MaskedNode();
        auto* outputs = new GraphOutputsNode();
        // Called by hand because this node is created directly; SourceNode and MaskedNode do it in
        // their own constructors.
        outputs->init();
        openGraph({source, masked, outputs});
        Graph* graph = core().graph();
        ASSERT_TRUE(graph->connectPorts(source->dataPort(0), masked->dataPort(0)));
        // The graph's own output port is added before the outputs node is asked for its inputs.
        // With an empty input list, value(0) would hand connectPorts() a null port.
        graph->addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("Result"), OutputDirection));
        graph->connectPorts(masked->dataPort(1), outputs->dataInputPorts().value(0));
        // Fetched after the nodes are in the open graph. Evaluation is then settled so that each
        // test starts from an evaluated cache.
        cache = cacheOf(masked);
        ASSERT_NE(cache, nullptr);
        settleEvaluation();
    }

    // The tool active before a picking; the obscuring it keeps is what a
    // picking's end must leave.
    void activatePreviousTool()
    {
        core::tools()->activateTool(LayerSelectionTool::ToolId);
        // Read after the tool is activated, so that whatever the tool itself does to the panels
        // counts as the starting state.
        wasObscured = core().gui()->isObscured();
        clearPanels = core().gui()->unobscuredPanels();
    }

    // The panels are obscured as they were before the picking.
    void expectObscuringLifted()
    {
        EXPECT_EQ(core().gui()->isObscured(), wasObscured);
        EXPECT_EQ(core().gui()->unobscuredPanels(), clearPanels);
    }

    // Runs after a failed ASSERT too, so a picking left open by an early return loses its tool
    // here, while the graph and the widgets still exist. The check on core::tools() covers a setup
    // that did not get far enough to make the manager.
    void TearDown() override
    {
        if (core::tools())
            core::tools()->setTool(nullptr);
        WidgetTest::TearDown();
    }

    // Asks the parameter factory for the view instead of constructing it, so the mapping from
    // MaskParameter to MaskParameterView is tested as well. A view of another type is deleted and
    // null is returned, so callers have to check the result before using it.
    MaskParameterView* makeView(AbstractParameterModel* model, MaskParameter* parameter)
    {
        ParameterView* made = core().parameters()->createParameterView(model, parameter, 0);
        auto* view = qobject_cast<MaskParameterView*>(made);
        EXPECT_NE(view, nullptr);
        if (!view) {
            delete made;
            return nullptr;
        }
        return show(view, QSize(300, 30));
    }

    Tool* currentTool() { return core::tools()->currentTool(); }
    // With no active tool this is an empty id, so a comparison fails with a readable message
    // instead of dereferencing null.
    QByteArray currentToolId() { return currentTool() ? currentTool()->id() : QByteArray(); }

    // Starts a picking with the layer selection tool active before it.
    MaskParameterView* startPicking()
    {
        // Has to come before the click: the picking gives back the tool and panel state it found
        // when it started.
        activatePreviousTool();
        MaskParameterView* view = makeView(cache, masked->mask());
        if (!view)
            return nullptr;
        click(view->viewportButton());
        // EXPECT is used because ASSERT returns without a value, which does not compile in a
        // function that returns a pointer.
        EXPECT_TRUE(view->isPicking());
        EXPECT_EQ(currentToolId(), ComponentSelectionTool::ToolId);
        return view;
    }

    SourceNode* source = nullptr;
    MaskedNode* masked = nullptr;
    NodeCache* cache = nullptr;
    bool wasObscured = false;
    QList<QByteArray> clearPanels;
};

TEST_F(MaskParameterViewTest, AllThenInvertIsModeThreeInvertedWithBothButtonsCheckedAndNoUndoStep)
{
    // Starting from None makes the click on the All button a real change.
    masked->mask()->setMaskMode(MaskParameter::None);
    settleEvaluation();
    MaskParameterView* view = makeView(cache, masked->mask());
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->noneButton()->isChecked());
    EXPECT_FALSE(view->invertButton()->isChecked());
    // The count is taken before the first click and compared twice. By the last comparison five
    // clicks and two direct writes have gone by, and none of them may have added a step.
    const int steps = undoSize();

    click(view->allButton());
    click(view->invertButton());
    settleEvaluation();

    EXPECT_EQ(masked->mask()->maskMode(), MaskParameter::All);
    EXPECT_TRUE(masked->mask()->isInvert());
    EXPECT_TRUE(view->allButton()->isChecked());
    EXPECT_FALSE(view->noneButton()->isChecked());
    EXPECT_TRUE(view->invertButton()->isChecked());
    EXPECT_EQ(undoSize(), steps);

    // Each mode button chooses its mode.
    const std::vector<std::pair<QPushButton*, MaskParameter::MaskMode>> modes = {
        {view->noneButton(), MaskParameter::None},
        {view->inputButton(), MaskParameter::Input},
        {view->customButton(), MaskParameter::Custom},
    };
    // Custom comes last, so the direct write of All after the loop is again a change. Invert is
    // still on from the earlier click, so turning it off is one too.
    for (const auto& [button, mode] : modes) {
        click(button);
        EXPECT_EQ(masked->mask()->maskMode(), mode);
        EXPECT_TRUE(button->isChecked());
    }
    // A value from elsewhere is shown once the cache has it.
    masked->mask()->setMaskMode(MaskParameter::All);
    masked->mask()->setIsInvert(false);
    settleEvaluation();
    EXPECT_TRUE(view->allButton()->isChecked());
    EXPECT_FALSE(view->invertButton()->isChecked());
    EXPECT_EQ(undoSize(), steps);
}

TEST_F(MaskParameterViewTest, LockedOrReadOnlyDisablesCustomAllInvertAndViewportOnly)
{
    // The parameter sits in a plain model here, without a graph or a cache, because only the
    // enabled state of the buttons is looked at.
    SheetModel model;
    auto* parameter = static_cast<MaskParameter*>(model.add(new MaskParameter(MaskId, 0, PointComponent, 0)));
    MaskParameterView* view = makeView(&model, parameter);
    ASSERT_NE(view, nullptr);
    parameter->setIsLocked(true);
    // The view is told by hand that the metadata changed, so the test does not depend on the lock
    // announcing itself.
    view->metadataDidUpdate();
    // The tooltip is added to the failure message because the loop would otherwise not show which
    // button failed.
    for (QPushButton* button : {view->customButton(), view->allButton(), view->invertButton(), view->viewportButton()})
        EXPECT_FALSE(button->isEnabled()) << button->toolTip().toStdString();
    // None, Input, Embedded and Create stay usable on a locked parameter. The two lists together
    // cover all eight buttons these tests use.
    for (QPushButton* button : {view->noneButton(), view->inputButton(), view->embeddedButton(), view->createButton()})
        EXPECT_TRUE(button->isEnabled()) << button->toolTip().toStdString();
}

TEST_F(MaskParameterViewTest, AModelThatIsNoNodeCacheStartsNoPickingAndListsNoEmbeddedMasks)
{
    // SheetModel stands in for the node cache. The view has no node to pick on and no input
    // graphic to read masks from, yet it still has to write the mode.
    SheetModel model;
    auto* parameter = static_cast<MaskParameter*>(model.add(new MaskParameter(MaskId, 0, PointComponent, 0)));
    MaskParameterView* view = makeView(&model, parameter);
    ASSERT_NE(view, nullptr);
    activatePreviousTool();
    const int steps = undoSize();

    click(view->viewportButton());
    EXPECT_FALSE(view->isPicking());
    // The click itself may toggle the button, so it has to be unchecked again when no picking
    // starts; otherwise it would show a picking that is not there.
    EXPECT_FALSE(view->viewportButton()->isChecked());
    EXPECT_EQ(currentToolId(), LayerSelectionTool::ToolId);
    expectObscuringLifted();
    EXPECT_FALSE(core::selection()->temporarySelectionActive());

    // The modes still work.
    click(view->noneButton());
    EXPECT_EQ(parameter->maskMode(), MaskParameter::None);

    PopupMenuDriver driver;
    // Armed before the click so that the driver is ready when the menu opens. An empty path
    // chooses nothing and dismisses the menu; "finished" shows that a menu really appeared.
    driver.arm({});
    click(view->embeddedButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(driver.seen.value(0), QStringList{QStringLiteral("No Embedded Masks")});
    // The placeholder entry is listed but not enabled, so it cannot be chosen as if it were a mask
    // name.
    EXPECT_TRUE(driver.enabled.value(0).isEmpty());
    EXPECT_EQ(parameter->maskMode(), MaskParameter::None);
    EXPECT_EQ(undoSize(), steps);
}

TEST_F(MaskParameterViewTest, AMaskNodeKindIsAppendedAfterTheUpstreamNodeAndTheMaskTakesTheInput)
{
    // The information carries the function that makes the node. The MaskMenu attribute together
    // with graphic input and output types is what gets this kind into the create menu of a graphic
    // mask.
    NodeInformation info([] { return new MaskMakerNode(); });
    info.id = MaskMakerKind;
    info.title = QStringLiteral("Test Mask Maker");
    info.attributes = NodeInformation::MaskMenu;
    info.inputType = DataGraphic;
    info.outputType = DataGraphic;
    PluginFactory::installed()->registerPluginNode(info);
    // A mask kind of another data type is not offered.
    NodeInformation raster([] { return new MaskMakerNode(); });
    // It has the same attribute as the kind above and differs in its data types, so its absence
    // from the menu shows that the types are compared.
    raster.id = QByteArrayLiteral("krel.test.raster_mask");
    raster.title = QStringLiteral("Raster Mask Maker");
    raster.attributes = NodeInformation::MaskMenu;
    raster.inputType = DataRaster;
    raster.outputType = DataRaster;
    PluginFactory::installed()->registerPluginNode(raster);

    MaskParameterView* view = makeView(cache, masked->mask());
    ASSERT_NE(view, nullptr);
    // Counted before the menu is used; the insertion has to add exactly one node.
    const int nodes = core().graph()->nodeCount();
    PopupMenuDriver driver;
    driver.arm({QStringLiteral("Test Mask Maker")});
    click(view->createButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_TRUE(driver.seen.value(0).contains(QStringLiteral("Test Mask Maker")));
    EXPECT_FALSE(driver.seen.value(0).contains(QStringLiteral("Raster Mask Maker")));

    ASSERT_EQ(core().graph()->nodeCount(), nodes + 1);
    Node* added = nullptr;
    // The view does not hand the new node back, so it is found by its kind, which no other node in
    // this graph has.
    for (Node* node : core().graph()->nodes())
        if (node->nodeType() == MaskMakerKind)
            added = node;
    ASSERT_NE(added, nullptr);
    // Fed by the upstream node, and feeding the masked node in its place.
    ASSERT_TRUE(added->dataPort(0)->isConnected());
    // The chain was source to masked and is now source to added to masked: the new node's input
    // comes from the source, and the masked node's input comes from the new node.
    EXPECT_EQ(added->dataPort(0)->firstConnection()->node(), source);
    ASSERT_TRUE(masked->dataPort(0)->isConnected());
    EXPECT_EQ(masked->dataPort(0)->firstConnection()->node(), added);
    EXPECT_EQ(masked->mask()->maskMode(), MaskParameter::Input);
    settleEvaluation();
    EXPECT_TRUE(view->inputButton()->isChecked());

    // With the port unconnected nothing is inserted and the mode stays.
    core().graph()->disconnectPorts(added->dataPort(1), masked->dataPort(0));
    // Disconnecting leaves the added node in the graph, so the expected count is still nodes + 1.
    // The mode is moved away from Input first, because a successful insertion sets Input and a
    // wrong change would otherwise go unnoticed.
    masked->mask()->setMaskMode(MaskParameter::All);
    view->addMaskGenerator(MaskMakerKind);
    EXPECT_EQ(core().graph()->nodeCount(), nodes + 1);
    EXPECT_EQ(masked->mask()->maskMode(), MaskParameter::All);
}

TEST_F(MaskParameterViewTest, TheEmbeddedMenuListsTheInputGraphicsMasksAndChoosingOneNamesIt)
{
    auto graphic = std::make_shared<Graphic>();
    for (const char* name : {"Rim", "Core"}) {
        // These are span masks while the parameter works on points. Both names are still expected,
        // so the list is not narrowed by component kind.
        GraphicMask named(SpanComponent);
        named.name = name;
        graphic->addMask(named);
    }
    // The graphic arriving at the mask's port.
    masked->input = graphic;
    // This write also gets the node evaluated again, which carries the graphic just assigned into
    // slot 0 of the cache.
    masked->mask()->setMaskMode(MaskParameter::None);
    settleEvaluation();
    MaskParameterView* view = makeView(cache, masked->mask());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->embeddedMaskNames(), (QStringList{"Rim", "Core"}));

    PopupMenuDriver driver;
    // The second entry is chosen, so a view that took the first mask by default would fail.
    driver.arm({QStringLiteral("Core")});
    click(view->embeddedButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(driver.seen.value(0), (QStringList{"Rim", "Core"}));
    EXPECT_EQ(masked->mask()->name(), QStringLiteral("Core"));
    EXPECT_EQ(masked->mask()->maskMode(), MaskParameter::Embedded);
    settleEvaluation();
    EXPECT_TRUE(view->embeddedButton()->isChecked());

    // Dismissing the menu changes nothing, and the button keeps showing
    // the mode.
    masked->mask()->setMaskMode(MaskParameter::All);
    // The stored name is still "Core" from the choice above, but the mode is now All. Opening the
    // menu and leaving it must not bring Embedded back, either in the parameter or on the button.
    settleEvaluation();
    driver.arm({});
    click(view->embeddedButton());
    ASSERT_TRUE(driver.finished);
    EXPECT_EQ(masked->mask()->maskMode(), MaskParameter::All);
    EXPECT_TRUE(view->allButton()->isChecked());
    EXPECT_FALSE(view->embeddedButton()->isChecked());
}

TEST_F(MaskParameterViewTest, HandPickingMarksTheEmptyUpstreamDirtyObscuresAndCommitsOneStep)
{
    NodeCache* upstream = cacheOf(source);
    ASSERT_NE(upstream, nullptr);
    // A precondition: the source never writes its output, and it is this empty upstream cache that
    // the picking has to mark dirty.
    ASSERT_TRUE(upstream->isEmpty());
    // Selecting the source, not the masked node, makes the later comparison meaningful: the
    // picking works on the masked node, so a selection that was not given back would differ.
    core::selection()->setSelection(source, SelectionReplace);
    const QList<Node*> before = core::selection()->currentNodeSelection();
    const QVariant previousValue = masked->mask()->value();
    const int steps = undoSize();

    MaskParameterView* view = nullptr;
    {
        // The capture lives just for the start of the picking, so a "Mark dirty" line from the
        // setup or from the commit cannot satisfy the check.
        LogCapture log;
        view = startPicking();
        ASSERT_NE(view, nullptr);
        EXPECT_TRUE(log.contains(QStringLiteral("Mark dirty")));
    }
    // The viewport shows the graphic arriving at the mask's port.
    EXPECT_EQ(cache->selectionDataPort(), 0u);
    EXPECT_TRUE(view->viewportButton()->isChecked());
    EXPECT_TRUE(core::selection()->temporarySelectionActive());
    EXPECT_TRUE(core().gui()->isObscured());
    QList<QByteArray> clear = core().gui()->unobscuredPanels();
    // Sorted because the order of the list is not part of what is promised, just which two panels
    // stay clear.
    std::sort(clear.begin(), clear.end());
    EXPECT_EQ(clear, (QList<QByteArray>{"krel.panel.parameter-editor", "krel.panel.viewport"}));

    // The user picks points 1, 2 and 5 and presses Return in the tool.
    const GraphicMask picked = pickedPoints({1, 2, 5});
    core::selection()->setComponentSelection(SelectionSet(masked, picked), SelectionReplace);
    auto* tool = qobject_cast<ComponentSelectionTool*>(currentTool());
    ASSERT_NE(tool, nullptr);
    // The signal is emitted directly in place of the key press, so this covers the view's side of
    // the commit and not the tool's key handling.
    emit tool->commitSelection();
    settle();

    EXPECT_FALSE(view->isPicking());
    EXPECT_FALSE(view->viewportButton()->isChecked());
    EXPECT_EQ(masked->mask()->customMask(), picked);
    EXPECT_EQ(masked->mask()->maskMode(), MaskParameter::Custom);
    // The commit writes both the custom mask and the mode, but a capture joins them into one step.
    // No pending capture may remain, or later writes would be gathered into it.
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(currentToolId(), LayerSelectionTool::ToolId);
    expectObscuringLifted();
    // unsigned(-1) is the value for no port: the viewport goes back to the node's normal output.
    EXPECT_EQ(cache->selectionDataPort(), unsigned(-1));
    EXPECT_EQ(core::selection()->currentNodeSelection(), before);
    settleEvaluation();
    EXPECT_TRUE(view->customButton()->isChecked());

    // One undo step gives back the mask value from before.
    UndoManager::current()->undo();
    settle();
    // Both values are unpacked so that GraphicMask's own equality decides, not the comparison of
    // two variants.
    EXPECT_EQ(masked->mask()->value().value<GraphicMask>(), previousValue.value<GraphicMask>());
}

// Every way out of a picking gives the tool, the selection, the panels and
// the undo capture back once; a commit stores the picked points as one
// step, a cancel leaves none.
enum class WayOut { ToolCommit, ToolCancel, ManagerEnds, ManagerCancels, ButtonUnchecked, ViewDestroyed };

// One row per way out. "name" becomes part of the test's name, so it has to be unique and made of
// letters and digits; "commits" says whether that way keeps the picked points.
struct WayOutCase {
    const char* name;
    WayOut way;
    bool commits;
};

// WithParamInterface adds the parameter to the existing fixture, so the graph and the picking
// helpers are shared with the plain tests.
class MaskPickingWayOutTest : public MaskParameterViewTest, public ::testing::WithParamInterface<WayOutCase>
{
};

TEST_P(MaskPickingWayOutTest, GivesEverythingBackOnce)
{
    const WayOutCase& c = GetParam();
    core::selection()->setSelection(source, SelectionReplace);
    const QList<Node*> before = core::selection()->currentNodeSelection();
    // The mask from before the picking, which a cancel has to leave as it was.
    const GraphicMask stored = masked->mask()->customMask();
    const int steps = undoSize();
    MaskParameterView* view = startPicking();
    ASSERT_NE(view, nullptr);
    // Becomes null when the view is deleted, so the checks on the view further down are skipped
    // for ViewDestroyed instead of reading a dead object.
    QPointer<MaskParameterView> guard(view);
    const GraphicMask picked = pickedPoints({4});
    // Something is picked in every case, also before a cancel, so a cancel that stored the
    // selection would show up in the mask.
    core::selection()->setComponentSelection(SelectionSet(masked, picked), SelectionReplace);
    auto* tool = qobject_cast<ComponentSelectionTool*>(currentTool());
    ASSERT_NE(tool, nullptr);

    switch (c.way) {
    case WayOut::ToolCommit: emit tool->commitSelection(); break;
    case WayOut::ToolCancel: emit tool->cancelSelection(); break;
    case WayOut::ManagerEnds: core::selection()->endTemporarySelection(); break;
    case WayOut::ManagerCancels: core::selection()->cancelTemporarySelection(); break;
    case WayOut::ButtonUnchecked: click(view->viewportButton()); break;
    // Deleting the view in the middle of a picking counts as a cancel: the picked point is
    // dropped, but the tool, panels and selection still have to come back.
    case WayOut::ViewDestroyed: delete view; break;
    }
    settle();

    EXPECT_EQ(currentToolId(), LayerSelectionTool::ToolId);
    expectObscuringLifted();
    EXPECT_FALSE(core::selection()->temporarySelectionActive());
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
    EXPECT_EQ(core::selection()->currentNodeSelection(), before);
    EXPECT_EQ(cache->selectionDataPort(), unsigned(-1));
    if (guard) {
        EXPECT_FALSE(guard->isPicking());
        EXPECT_FALSE(guard->viewportButton()->isChecked());
    }
    // The selection manager announcing an end later changes nothing more.
    emit core::selection()->temporarySelectionDidEnd();
    // Both signals are sent after the picking is over. A view still listening would restore the
    // tool a second time or store a mask.
    emit core::selection()->temporarySelectionDidCancel();
    settle();
    EXPECT_EQ(currentToolId(), LayerSelectionTool::ToolId);
    expectObscuringLifted();

    // ManagerEnds matches neither branch, so the mask and the step count are not compared for it;
    // the checks above still apply. For ToolCommit, the mask becomes point 4 and the count goes
    // from steps to steps + 1.
    if (c.commits && c.way != WayOut::ManagerEnds) {
        EXPECT_EQ(masked->mask()->customMask(), picked);
        EXPECT_EQ(undoSize(), steps + 1);
    } else if (!c.commits) {
        EXPECT_EQ(masked->mask()->customMask(), stored);
        EXPECT_EQ(undoSize(), steps);
    }
    // No capture was left open: a later write is a step of its own.
    masked->mask()->setIsInvert(true);
    EXPECT_EQ(UndoManager::current()->pendingCapture(), nullptr);
}

// The last argument names the tests after the rows, for example
// Ways/MaskPickingWayOutTest.GivesEverythingBackOnce/ToolCancel, so a failure tells which way out
// broke.
INSTANTIATE_TEST_SUITE_P(Ways, MaskPickingWayOutTest,
                         ::testing::Values(WayOutCase{"ToolCommit", WayOut::ToolCommit, true},
                                           WayOutCase{"ToolCancel", WayOut::ToolCancel, false},
                                           WayOutCase{"ManagerEnds", WayOut::ManagerEnds, true},
                                           WayOutCase{"ManagerCancels", WayOut::ManagerCancels, false},
                                           WayOutCase{"ButtonUnchecked", WayOut::ButtonUnchecked, true},
                                           WayOutCase{"ViewDestroyed", WayOut::ViewDestroyed, false}),
                         [](const ::testing::TestParamInfo<WayOutCase>& info) { return info.param.name; });

TEST_F(MaskParameterViewTest, ASecondPickingCommitsOnce)
{
    MaskParameterView* view = startPicking();
    ASSERT_NE(view, nullptr);
    // The first picking is cancelled so that a connection it left behind would answer the second
    // picking's signals as well and show up as extra writes.
    emit qobject_cast<ComponentSelectionTool*>(currentTool())->cancelSelection();
    settle();
    ASSERT_FALSE(view->isPicking());

    // Both counts are taken after the cancel, so they cover the second picking alone.
    const int steps = undoSize();
    const int writes = masked->writes;
    click(view->viewportButton());
    ASSERT_TRUE(view->isPicking());
    const GraphicMask picked = pickedPoints({7, 8});
    core::selection()->setComponentSelection(SelectionSet(masked, picked), SelectionReplace);
    auto* tool = qobject_cast<ComponentSelectionTool*>(currentTool());
    ASSERT_NE(tool, nullptr);
    emit tool->commitSelection();
    // The second signal arrives when the picking has already been committed and has to be ignored;
    // handling it again would raise the write count by more than two.
    emit tool->commitSelection();
    settle();

    EXPECT_EQ(masked->mask()->customMask(), picked);
    EXPECT_EQ(undoSize(), steps + 1);
    // The custom mask and the mode: two writes, once.
    EXPECT_EQ(masked->writes, writes + 2);
    EXPECT_EQ(currentToolId(), LayerSelectionTool::ToolId);
    expectObscuringLifted();
}

TEST_F(MaskParameterViewTest, PickingStartsFromTheStoredMask)
{
    // A stored mask with entries keeps its own kind and is the picking's
    // starting selection.
    const GraphicMask stored = pickedPoints({3});
    masked->mask()->setCustomMask(stored);
    // Settled before the view is made, so that the cache already holds the stored mask when the
    // picking reads it.
    settleEvaluation();
    MaskParameterView* view = startPicking();
    ASSERT_NE(view, nullptr);
    // Read without selecting anything first: the selection present at this moment comes from the
    // picking itself.
    const SelectionSet picking = core::selection()->currentSelection();
    EXPECT_EQ(picking.type(), PointComponent);
    EXPECT_TRUE(picking.contains(masked));
    click(view->viewportButton());
    EXPECT_FALSE(view->isPicking());
}

// The render node of a layer: a graphic on output 1.
class LayerPaintNode : public SceneNode
{
public:
    LayerPaintNode() : SceneNode("krel.test.mask_layer_paint", 0)
    {
        init();
        // The index is 1 to match both the slot that evaluate() fills and the output named in
        // setRenderNode() below.
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(context)
        cache->setData(1, new Graphic(), true, 0);
    }
};

// Based on WidgetTest directly because its test opens a raster scene instead of the node graph.
// The tool is dropped before the base teardown, as in the other fixture.
class LayerMaskTest : public WidgetTest
{
protected:
    void TearDown() override
    {
        if (core::tools())
            core::tools()->setTool(nullptr);
        WidgetTest::TearDown();
    }
};

TEST_F(LayerMaskTest, ALayerCommitKeepsTheComponentsPickedInItsRenderCache)
{
    RasterScene* scene = openSceneItem([] { return new RasterScene(); }, 100, 80);
    Layer* layer = scene->createLayer(nullptr);
    // A port the render node does not have: the picking starts without a
    // selection data port.
    auto* mask = new MaskParameter(900, 99, PointComponent, 0x82);
    layer->addParameter(mask);
    // The node goes into the scene first, then into the layer, and is then named as the layer's
    // render node with output 1.
    auto* paint = new LayerPaintNode();
    scene->insertNode(paint);
    layer->addNode(paint);
    layer->setRenderNode(paint, 1);
    settleEvaluation();

    NodeCache* layerCache = cacheOf(layer);
    ASSERT_NE(layerCache, nullptr);
    // The way from the layer to its picture: the layer's node cache holds a LayerCache, whose
    // first render cache belongs to the paint node. This is checked up front, since the picking
    // depends on it.
    auto* layers = dynamic_cast<LayerCache*>(layerCache->layerCache());
    ASSERT_NE(layers, nullptr);
    SceneNodeCache* render = layers->renderCache(0);
    ASSERT_NE(render, nullptr);
    ASSERT_EQ(render->node(), paint);

    core::tools()->activateTool(LayerSelectionTool::ToolId);
    const QList<QByteArray> clearPanels = core().gui()->unobscuredPanels();
    // The view's model is the layer's cache and its parameter belongs to the layer, although the
    // components will be picked on another node.
    ParameterView* made = core().parameters()->createParameterView(layerCache, mask, 0);
    auto* view = qobject_cast<MaskParameterView*>(made);
    ASSERT_NE(view, nullptr);
    show(view, QSize(300, 30));
    const int steps = undoSize();
    const bool wasObscured = core().gui()->isObscured();
    click(view->viewportButton());
    ASSERT_TRUE(view->isPicking());
    // The picking runs on the render node.
    EXPECT_TRUE(core::selection()->currentSelection().contains(paint));

    const GraphicMask picked = pickedPoints({0, 6});
    // The selection is keyed by the paint node, and the commit has to look it up there. Looking
    // under the layer would find nothing, and points 0 and 6 would be lost.
    core::selection()->setComponentSelection(SelectionSet(paint, picked), SelectionReplace);
    emit qobject_cast<ComponentSelectionTool*>(core::tools()->currentTool())->commitSelection();
    settle();
    EXPECT_EQ(mask->customMask(), picked);
    EXPECT_EQ(mask->maskMode(), MaskParameter::Custom);
    EXPECT_EQ(undoSize(), steps + 1);
    EXPECT_EQ(core::tools()->currentTool()->id(), LayerSelectionTool::ToolId);
    EXPECT_EQ(core().gui()->isObscured(), wasObscured);
    EXPECT_EQ(core().gui()->unobscuredPanels(), clearPanels);
}

} // namespace mask_parameter_view_test
} // namespace krel::test
