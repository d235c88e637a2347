// The variable view (the name button, its menu of the input graphic's
// variables, "Clear" and the generator kinds under "Create", and the name
// prompt that appends a generator) and the multi-option view (one
// checkable button per option) on real nodes through their caches.

#include "kernel/graphic/graphic.h"
#include "studio/commands/undo_manager.h"
#include "studio/gui/text_input_pop_over.h"
#include "studio/nodes/variable_generator_node.h"
#include "studio/parameter_views/multi_option_parameter_view.h"
#include "studio/parameter_views/variable_parameter_view.h"
#include "studio/parameters/multi_option_parameter.h"
#include "studio/parameters/multi_option_selection.h"
#include "studio/parameters/parameter_factory.h"
#include "studio/parameters/variable_parameter.h"
#include "studio/plugins/node_information.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/widgets/dialog_button.h"
#include "support/shown_windows.h"
#include "view_node.h"

#include <QMenu>
#include <QPointer>
#include <QPushButton>

namespace krel::test {
namespace variable_and_multi_option_views_test {

// The parameter ids start at 40, clear of the ids 2 to 11 that ViewNode gives its own parameters.
// InputPort numbers a data port instead, next to port 0, the node's raster output.
enum : unsigned int {
    VariableId = 40,
    OptionsId,
    NoOptionsId,
    InputPort = 1,
};

// What the generator kinds of the test were asked to create.
struct Created {
    QString name;
    Component component;
    VariableType type;
    // The mask arrives by reference, so its mode and the number of its entries are copied out
    // rather than the mask being kept.
    std::int32_t maskMode;
    size_t maskEntries;
};
// Shared by all generators because the registry makes the node and the test never holds a pointer
// to it. Entries stay from one test to the next, so a test that reads the list clears it first.
static QList<Created> created;

// It is a graph node and a variable generator at once, as the view needs both: something to insert
// into the graph and something to pass the confirmed name to.
class TestGenerator : public Node, public IVirudiVariableGeneratorNode
{
public:
    TestGenerator() : Node("krel.test.variable_generator", 0) {}
    // The registry initialises the nodes it makes.
    void init() override
    {
        Node::init();
        // With an output and an input of graphic type the node can sit between a feeding node and
        // the input it fed.
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("Out"), OutputDirection));
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("In"), InputDirection));
    }
    void createVariable(const GraphicMask& mask, const QString& name, Component component,
                        VariableType type) override
    {
        // The call is only recorded; no variable is made on any graphic.
        created.append({name, component, type, mask.maskMode, mask.masks.size()});
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        Q_UNUSED(cache)
        Q_UNUSED(context)
    }
};

// A node with a vector output that feeds the view node's input.
class Source : public Node
{
public:
    // The test makes this node itself instead of going through the registry, so the constructor
    // has to call init, and does so before adding the port.
    Source() : Node("krel.test.variable_source", 0)
    {
        init();
        addDataPort(new Port(nullptr, DataGraphic, 0, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override
    {
        // The output stays without data. The test that uses this node needs its connection, not a
        // graphic.
        Q_UNUSED(cache)
        Q_UNUSED(context)
    }
};

class VariableNode : public ViewNode
{
public:
    // ViewNode's constructor has already run init and added the raster output, so only the extra
    // port and parameters are added here.
    VariableNode()
    {
        addDataPort(new Port(nullptr, DataGraphic, InputPort, QStringLiteral("In"), InputDirection));
        // The parameter takes double variables of points. The name weight is its default, which
        // the prompt offers as a start, while the stored value begins empty.
        addParameter(new VariableParameter(VariableId, VariableDouble, PointComponent,
                                           VariableParameter::DefaultInputPort, QStringLiteral("weight"), QString(),
                                           0x82));
        addParameter(new MultiOptionParameter(OptionsId, {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
                                              MultiOptionSelection(), 0x82));
        // An empty option list, for the case of a view without buttons.
        addParameter(new MultiOptionParameter(NoOptionsId, {}, MultiOptionSelection(), 0x82));
    }
};

// Serves the variable view and the multi-option view alike. The helpers use node and cache, so a
// test has to open a graph before it asks for a view.
class VariableViewTest : public ViewTest
{
protected:
    // NoUnit takes the plain graph branch of openNode, which also connects the node's raster
    // output to a GraphOutputsNode.
    void open() { openNode(NoUnit, new VariableNode()); }

    VariableParameter* parameter() { return node->kind<VariableParameter>(VariableId); }

    // Makes a new view at each call, so a test that changes a lock or the read-only state asks
    // again and looks at a view made under the new state.
    VariableParameterView* variableView()
    {
        return show(new VariableParameterView(cache, parameter(), 0), QSize(200, 28));
    }

    MultiOptionParameterView* optionsView(unsigned int id)
    {
        return show(new MultiOptionParameterView(cache, node->kind<MultiOptionParameter>(id), 0, 0),
                    QSize(200, 120));
    }

    // A graphic with variables of several types and kinds at the input.
    void feedGraphic()
    {
        auto* graphic = new Graphic();
        // Each variable tests one side of the menu's filter: weight and size are doubles of
        // points, count differs in type and spanWeight in component.
        graphic->createVariable<double>("weight", PointComponent, 0.0);
        graphic->createVariable<int>("count", PointComponent, 0);
        graphic->createVariable<double>("spanWeight", SpanComponent, 0.0);
        graphic->createVariable<double>("size", PointComponent, 1.0);
        // The graphic is put straight into the cache, as no node feeds this port. An evaluation
        // can empty it again, so it has to be fed anew before a later menu is built.
        cache->setData(InputPort, graphic, true, 0);
    }

    // Separators are left out, but a submenu counts through the text of its action, so "Create"
    // appears in the list.
    static QStringList texts(const QList<QAction*>& actions)
    {
        QStringList list;
        for (QAction* action : actions)
            if (!action->isSeparator())
                list << action->text();
        return list;
    }

    // Asks for a submenu as well as the text, so a variable that happened to be named "Create"
    // would not be taken for it.
    static QMenu* createMenu(QMenu* menu)
    {
        for (QAction* action : menu->actions())
            if (action->menu() && action->text() == QStringLiteral("Create"))
                return action->menu();
        return nullptr;
    }

    // Searches one level only and gives null when nothing matches. Entries under "Create" are
    // found by passing that submenu.
    static QAction* action(QMenu* menu, const QString& text)
    {
        for (QAction* a : menu->actions())
            if (a->text() == text)
                return a;
        return nullptr;
    }

    static void registerGenerators()
    {
        PluginFactory* registry = PluginFactory::installed();
        // The installed registry can still hold the kinds from an earlier test, so a second call
        // must not register them again. An unknown kind is recognised by its empty id.
        if (!registry->infoForNode("krel.test.variable_generator").id.isEmpty())
            return;
        NodeInformation generator([] { return new TestGenerator(); });
        generator.id = "krel.test.variable_generator";
        generator.title = QStringLiteral("Test Generator");
        generator.attributes = NodeInformation::VariableMenu;
        generator.inputType = DataGraphic;
        generator.outputType = DataGraphic;
        registry->registerPluginNode(generator);
        // A raster kind in the same menu is no variable generator.
        NodeInformation raster([] { return new TestGenerator(); });
        raster.id = "krel.test.raster_generator";
        raster.title = QStringLiteral("Raster Generator");
        raster.attributes = NodeInformation::VariableMenu;
        // The attribute and the node class are the same as above, so the raster types are what
        // must keep this kind out of "Create".
        raster.inputType = DataRaster;
        raster.outputType = DataRaster;
        registry->registerPluginNode(raster);
    }

    TextInputPopOver* prompt() { return shownWindow<TextInputPopOver>(); }

    // Confirms the open prompt with the text (empty: the No button).
    void answer(TextInputPopOver* popOver, const QString& text, bool confirm = true)
    {
        // An accepted answer ends with the pop-over deleting itself, so the wait below needs a
        // pointer that turns null.
        QPointer<TextInputPopOver> answered(popOver);
        QLineEdit* line = popOver->lineEdit();
        // The prompt opens with a name already in it. With all of it selected, typing "heat" over
        // "weight" gives "heat", and one Backspace empties the line.
        line->selectAll();
        if (text.isEmpty())
            QTest::keyClick(line, Qt::Key_Backspace);
        else
            QTest::keyClicks(line, text);
        // The way out depends on confirm alone: Return when it is true, a click on the No button
        // when it is false. An empty text with confirm left true still presses Return.
        if (confirm) {
            QTest::keyClick(line, Qt::Key_Return);
        } else if (DialogButton* no = popOver->getButton(DialogButtonType::No)) {
            QCursor::setPos(no->mapToGlobal(no->rect().center()));
            QTest::mouseClick(no, Qt::LeftButton);
        }
        // Answered, it takes no more input, fades out and goes; a refused
        // answer leaves it open and taking input.
        ASSERT_TRUE(spinUntil([&answered] { return answered.isNull() || answered->isEnabled(); }));
        // Reached only when the wait succeeded. A failed ASSERT returns from this helper alone,
        // and the calling test goes on to its own checks.
        settleEvaluation();
    }
};

TEST_F(VariableViewTest, AnEmptyValueShowsEmptyWithoutTheClearButton)
{
    open();
    VariableParameterView* view = variableView();
    // The default name weight does not show here, because the value itself is still empty.
    EXPECT_EQ(view->nameButton()->text(), QStringLiteral("Empty"));
    EXPECT_FALSE(view->clearButton()->isVisible());
    ASSERT_TRUE(cache->setParameterValue(VariableId, QStringLiteral("weight")));
    settleEvaluation();
    EXPECT_EQ(view->nameButton()->text(), QStringLiteral("weight"));
    EXPECT_TRUE(view->clearButton()->isVisible());

    // Counted after the direct write above, so the difference comes from the click on the clear
    // button alone.
    const int before = undoSize();
    click(view->clearButton());
    settleEvaluation();
    EXPECT_EQ(stored(VariableId).toString(), QString());
    EXPECT_EQ(view->nameButton()->text(), QStringLiteral("Empty"));
    EXPECT_EQ(undoSize(), before + 1);
}

TEST_F(VariableViewTest, WithNoGeneratorKindsCreateIsEmpty)
{
    // Registered kinds stay in the registry and the order of tests can change, so the test skips
    // when another one has already registered some.
    if (!PluginFactory::installed()->nodesWithAttributes(NodeInformation::VariableMenu).isEmpty())
        GTEST_SKIP() << "generator kinds were registered before";
    open();
    VariableParameterView* view = variableView();
    // buildMenu hands the menu to its caller, so the test has to delete it.
    std::unique_ptr<QMenu> menu(view->buildMenu());
    QMenu* create = createMenu(menu.get());
    ASSERT_NE(create, nullptr);
    EXPECT_TRUE(create->actions().isEmpty());
    EXPECT_EQ(action(menu.get(), QStringLiteral("Clear")), nullptr) << "no name is set";
}

TEST_F(VariableViewTest, TheMenuListsOnlyVariablesOfTheParametersTypeAndKind)
{
    open();
    feedGraphic();
    VariableParameterView* view = variableView();
    std::unique_ptr<QMenu> menu(view->buildMenu());
    // "Clear" is missing because no name is set yet, and "Create" is listed even when there is
    // nothing below it.
    EXPECT_EQ(texts(menu->actions()), (QStringList{"weight", "size", "Create"}));

    action(menu.get(), QStringLiteral("size"))->trigger();
    settleEvaluation();
    EXPECT_EQ(stored(VariableId).toString(), QStringLiteral("size"));

    // A menu shows the state at the time it was built, so it is built again once "size" has been
    // stored.
    menu.reset(view->buildMenu());
    QAction* clear = action(menu.get(), QStringLiteral("Clear"));
    ASSERT_NE(clear, nullptr) << "a name is set";
    clear->trigger();
    settleEvaluation();
    EXPECT_EQ(stored(VariableId).toString(), QString());

    // With the component changed, spanWeight is the one double that fits, and the point variables
    // drop out. "Clear" is gone as well, since the name was just cleared.
    parameter()->setComponent(SpanComponent);
    // The passes since left the unconnected input empty again.
    feedGraphic();
    menu.reset(view->buildMenu());
    EXPECT_EQ(texts(menu->actions()), (QStringList{"spanWeight", "Create"}));
}

TEST_F(VariableViewTest, ALockedOrReadOnlyParameterDisablesBothButtons)
{
    open();
    parameter()->setIsLocked(true);
    VariableParameterView* locked = variableView();
    EXPECT_FALSE(locked->nameButton()->isEnabled());
    EXPECT_FALSE(locked->clearButton()->isEnabled());
    // The lock is taken off first, so that only the read-only state can disable the second view's
    // button.
    parameter()->setIsLocked(false);
    node->readOnly = true;
    VariableParameterView* readOnly = variableView();
    EXPECT_FALSE(readOnly->nameButton()->isEnabled());
}

TEST_F(VariableViewTest, AConfirmedNameAppendsAGeneratorAfterTheFeedingNodeAsOneStep)
{
    registerGenerators();
    auto* source = new Source();
    auto* variables = new VariableNode();
    // open() would give a node with nothing before it. This test needs a feeding node, so it opens
    // its own graph and sets node and cache by hand.
    openGraph({source, variables});
    node = variables;
    Graph* graph = core().graph();
    ASSERT_NE(graph, nullptr);
    ASSERT_TRUE(graph->connectPorts(source->dataPort(0), variables->dataPort(InputPort)));
    cache = cacheOf(node);
    ASSERT_NE(cache, nullptr);
    settle();

    VariableParameterView* view = variableView();
    std::unique_ptr<QMenu> menu(view->buildMenu());
    QMenu* create = createMenu(menu.get());
    ASSERT_NE(create, nullptr);
    EXPECT_EQ(texts(create->actions()), QStringList{"Test Generator"});

    created.clear();
    // Both counts are taken after the graph is connected, so the setup does not enter the
    // differences checked below.
    const int nodes = graph->nodes().size();
    const int before = undoSize();
    action(create, QStringLiteral("Test Generator"))->trigger();
    TextInputPopOver* popOver = prompt();
    ASSERT_NE(popOver, nullptr);
    EXPECT_EQ(popOver->lineEdit()->text(), QStringLiteral("weight"));
    answer(popOver, QStringLiteral("heat"));

    EXPECT_EQ(graph->nodes().size(), nodes + 1);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].name, QStringLiteral("heat"));
    // Component and type come from the parameter, so the new variable is one that the parameter's
    // own menu would list.
    EXPECT_EQ(created[0].component, PointComponent);
    EXPECT_EQ(created[0].type, VariableDouble);
    EXPECT_EQ(created[0].maskMode, 3) << "the mask selects every component";
    EXPECT_EQ(created[0].maskEntries, 0u);
    EXPECT_EQ(stored(VariableId).toString(), QStringLiteral("heat"));
    // Adding the node, connecting it and storing the name share one undo step. Were they separate,
    // the single undo below would leave part of them behind.
    EXPECT_EQ(undoSize(), before + 1);
    // The generator sits after the node that fed the input.
    Port* input = variables->dataPort(InputPort);
    ASSERT_TRUE(input->isConnected());
    EXPECT_NE(input->firstConnection()->node(), source);

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(graph->nodes().size(), nodes);
    EXPECT_EQ(stored(VariableId).toString(), QString());
}

TEST_F(VariableViewTest, ACancelledOrEmptyPromptCreatesNothing)
{
    registerGenerators();
    open();
    // Without a default name the prompt has nothing to offer and starts with "Unnamed" instead of
    // "weight".
    parameter()->setDefaultValue(QString());
    VariableParameterView* view = variableView();
    Graph* graph = node->graph();
    ASSERT_NE(graph, nullptr);
    const int nodes = graph->nodes().size();
    const int before = undoSize();
    created.clear();

    view->addVariableGenerator("krel.test.variable_generator");
    // Held by a QPointer because the test looks at the pop-over again after the first answer, when
    // it may already be gone.
    QPointer<TextInputPopOver> popOver = prompt();
    ASSERT_NE(popOver, nullptr);
    EXPECT_EQ(popOver->lineEdit()->text(), QStringLiteral("Unnamed"));
    // This empties the line and presses Return, which must create nothing even though it was a
    // confirmation.
    answer(popOver, QString());
    // An empty text is no answer; cancelling is none either.
    if (popOver && popOver->isVisible())
        answer(popOver, QStringLiteral("x"), false);
    EXPECT_EQ(graph->nodes().size(), nodes);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(stored(VariableId).toString(), QString());
    EXPECT_EQ(undoSize(), before);
}

TEST_F(VariableViewTest, WithAnUnconnectedInputTheGeneratorIsStillAddedAndTheNameStored)
{
    registerGenerators();
    open();
    VariableParameterView* view = variableView();
    Graph* graph = node->graph();
    ASSERT_NE(graph, nullptr);
    const int nodes = graph->nodes().size();
    created.clear();
    view->addVariableGenerator("krel.test.variable_generator");
    TextInputPopOver* popOver = prompt();
    ASSERT_NE(popOver, nullptr);
    answer(popOver, QStringLiteral("depth"));
    // Nothing feeds the input here, so there is no node to insert behind, yet the generator is
    // added and the name is stored.
    EXPECT_EQ(graph->nodes().size(), nodes + 1);
    ASSERT_EQ(created.size(), 1);
    EXPECT_EQ(created[0].name, QStringLiteral("depth"));
    EXPECT_EQ(stored(VariableId).toString(), QStringLiteral("depth"));
}

TEST_F(VariableViewTest, AnAnswerAfterTheViewWasDeletedDoesNothing)
{
    registerGenerators();
    open();
    VariableParameterView* view = variableView();
    Graph* graph = node->graph();
    const int nodes = graph->nodes().size();
    created.clear();
    view->addVariableGenerator("krel.test.variable_generator");
    TextInputPopOver* popOver = prompt();
    ASSERT_NE(popOver, nullptr);
    // The prompt outlives the view that opened it. Its answer then has no view to act for, so it
    // must neither add a node nor store "late".
    delete view;
    answer(popOver, QStringLiteral("late"));
    EXPECT_EQ(graph->nodes().size(), nodes);
    EXPECT_TRUE(created.isEmpty());
    EXPECT_EQ(stored(VariableId).toString(), QString());
}

// --- multi-option -------------------------------------------------------------

TEST_F(VariableViewTest, CheckedOptionsAreStoredInAscendingOrder)
{
    open();
    MultiOptionParameterView* view = optionsView(OptionsId);
    ASSERT_EQ(view->buttons().size(), 3);
    const int before = undoSize();
    // C is clicked before A, so the stored 0, 2 cannot simply be the order of the clicks.
    click(view->buttons()[2]);
    settleEvaluation();
    click(view->buttons()[0]);
    const MultiOptionSelection selection = stored(OptionsId).value<MultiOptionSelection>();
    EXPECT_EQ(selection.indices(), (QVector<quint32>{0, 2}));
    EXPECT_EQ(undoSize(), before + 2);

    // An undo shows the older selection and the view writes nothing back.
    UndoManager::current()->undo();
    // Read after the undo but before settling, so a write made by the view while it takes over the
    // older selection would show in the count.
    const int writes = node->writes;
    settleEvaluation();
    // The undo took back only the second click, so C stays checked and A does not.
    EXPECT_TRUE(view->buttons()[2]->isChecked());
    EXPECT_FALSE(view->buttons()[0]->isChecked());
    EXPECT_EQ(node->writes, writes);
    EXPECT_EQ(stored(OptionsId).value<MultiOptionSelection>().indices(), QVector<quint32>{2});
}

TEST_F(VariableViewTest, AnIndexBeyondTheOptionsIsIgnoredAndDroppedAtTheNextToggle)
{
    open();
    // Index 7 lies beyond the three options and is still stored. Clicking A then writes what the
    // buttons show, 0 and 1, and the 7 is lost.
    ASSERT_TRUE(cache->setParameterValue(OptionsId, QVariant::fromValue(MultiOptionSelection({1, 7}))));
    settleEvaluation();
    MultiOptionParameterView* view = optionsView(OptionsId);
    EXPECT_TRUE(view->buttons()[1]->isChecked());
    click(view->buttons()[0]);
    EXPECT_EQ(stored(OptionsId).value<MultiOptionSelection>().indices(), (QVector<quint32>{0, 1}));
}

TEST_F(VariableViewTest, NoOptionsGiveAnEmptyFormAndALockDisablesTheButtons)
{
    open();
    MultiOptionParameterView* empty = optionsView(NoOptionsId);
    EXPECT_TRUE(empty->buttons().isEmpty());
    // Looks through all child widgets too, so a button that is missing from buttons() would still
    // be found.
    EXPECT_TRUE(empty->findChildren<QPushButton*>().isEmpty());

    // Locked before the view is made, so the test covers the state a new view starts in.
    node->kind<MultiOptionParameter>(OptionsId)->setIsLocked(true);
    MultiOptionParameterView* locked = optionsView(OptionsId);
    for (QPushButton* button : locked->buttons())
        EXPECT_FALSE(button->isEnabled());
}

TEST_F(VariableViewTest, TheFactoryMakesTheVariableAndMultiOptionViews)
{
    open();
    ParameterFactory factory;
    std::unique_ptr<ParameterView> variable(factory.createParameterView(cache, parameter(), 0));
    ASSERT_NE(variable, nullptr);
    // The class name has to match exactly, whereas a cast would also accept a class derived from
    // the expected one.
    EXPECT_STREQ(variable->metaObject()->className(), "krel::VariableParameterView");
    std::unique_ptr<ParameterView> options(
        factory.createParameterView(cache, node->parameter(OptionsId), 0));
    ASSERT_NE(options, nullptr);
    EXPECT_STREQ(options->metaObject()->className(), "krel::MultiOptionParameterView");
}

} // namespace variable_and_multi_option_views_test
} // namespace krel::test
