// The vector module in the running program, tried as a new user would: it
// loads through the registry and reports itself; it registers the rows of
// its table that are built, as the contract fills them; its commands add
// rectangles, ellipses and null nodes to the scene, each one undo step;
// the rectangle's, the ellipse's and the line's handles edit them on the
// canvas; a scene of several kinds with the star's handles shows on the
// canvas as its checked-in picture; and
// their parameter sheets show the rows of the current mode.

#include "shapes_program_fixture.h"

#include "tests/plugins/shapes/registration_rows.h"

#include "studio/commands/append_node_command.h"
#include "studio/commands/create_panel_command.h"
#include "studio/commands/undo_manager.h"
#include "studio/core/core.h"
#include "studio/gui/toolbar.h"
#include "studio/parameter_views/parameter_layout.h"
#include "studio/parameter_views/parameter_toolbar.h"
#include "studio/parameter_views/parameter_view.h"
#include "studio/parameter_views/parameter_view_group.h"
#include "studio/plugins/iplugin.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/tools/tool_feedback_info.h"
#include "studio/tools/tool_manager.h"
#include "studio/viewport/pick_and_append_node_command.h"

#include "tests/studio/widgets/screenshot_compare.h"

#include <QAbstractButton>
#include <QDockWidget>
#include <QJsonObject>
#include <QLineEdit>
#include <QMainWindow>
#include <QLibrary>
#include <QPluginLoader>

#include <cmath>

namespace krel::test {
namespace shapes_program_test {

// Drives the vector module from outside, through the registry, the cache controller, the canvas
// and the parameter sheets, and addresses parameters by their numeric ids. A handle test adds a
// node by command, waits for a clean cache, sets a node tool through viewport(), selects the
// node's layer, finds the gizmo layer by class name and drags. It then compares parameter values,
// feedback texts or the document record. Evaluation and layout run in the event loop, so handles
// are read after evaluated() and settle(). The sheet tests at the end reuse the same helpers
// without a viewport.
const QByteArray kRectangle = QByteArrayLiteral("krel.plugin.node.rectangle");
const QByteArray kEllipse = QByteArrayLiteral("krel.plugin.node.ellipse");
const QByteArray kNull = QByteArrayLiteral("krel.plugin.node.null_virudi");
const QByteArray kLine = QByteArrayLiteral("krel.plugin.node.line");
const QByteArray kArc = QByteArrayLiteral("krel.plugin.node.arc");
const QByteArray kSpiral = QByteArrayLiteral("krel.plugin.node.spiral");
const QByteArray kPolygon = QByteArrayLiteral("krel.plugin.node.n_sided");
const QByteArray kStar = QByteArrayLiteral("krel.plugin.node.star");
const QByteArray kTorus = QByteArrayLiteral("krel.plugin.node.torus");
const QByteArray kGrid = QByteArrayLiteral("krel.plugin.node.grid");
const QByteArray kGear = QByteArrayLiteral("krel.plugin.node.gear");
const QByteArray kPointDisk = QByteArrayLiteral("krel.plugin.node.point_disk");

class ShapesInTheProgram : public ShapesProgramTest
{
protected:
    // Looks the module up by id on each call; the result is null when the registry has no such
    // plug-in, so callers check it first.
    IPlugin* plugin() { return PluginFactory::installed()->pluginWithId("krel.plugins.virudi"); }

    // Adds a node of the kind with nothing selected, as the menu command
    // does, and waits for its first evaluation.
    Node* addWithCommand(const QByteArray& kind)
    {
        select({});
        // The kind string is both the command id and the node type. runCommand gives an empty
        // optional for an unknown id, and an empty optional compares unequal to Acted, so that
        // case ends here as well.
        if (runCommand(kind) != Command::Acted)
            return nullptr;
        // The scene may already hold nodes of this kind. The last one in graph order is taken as
        // the one just added.
        const QList<Node*> nodes = nodesOfKind(kind);
        Node* node = nodes.isEmpty() ? nullptr : nodes.last();
        // A null result covers three failures: the command did not act, no node of the kind turned
        // up, or its cache did not become clean while evaluated() waited.
        return node && evaluated(node) ? node : nullptr;
    }
};

// Compares what the registry reports with the module's own plug-in metadata and entry point, so
// that the loaded object and the file on disk are known to belong together.
TEST_F(ShapesInTheProgram, LoadsThroughTheRegistryAndReportsItself)
{
    IPlugin* p = plugin();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->version(), QVersionNumber(1, 0, 2));
    EXPECT_EQ(p->minimumHostVersion(), QVersionNumber(1, 0, 2));
    EXPECT_EQ(p->name(), QStringLiteral("Vudura Zazurur"));
    EXPECT_EQ(p->description(), QStringLiteral("Adds the sweet vector goodness to Brevancor"));
    EXPECT_EQ(p->id(), QStringLiteral("krel.plugins.virudi"));
    EXPECT_TRUE(p->licenses().isEmpty());
    EXPECT_TRUE(p->credits().toString().isEmpty());
    ASSERT_FALSE(p->folderPath().isEmpty());

    const QString module = p->folderPath() + QStringLiteral("/libkrel-shapes.so");
    // metaData() reads the JSON that Qt embeds in the binary; it does not need the plug-in to be
    // instantiated.
    QPluginLoader loader(module);
    const QJsonObject meta = loader.metaData();
    EXPECT_EQ(meta.value(QStringLiteral("IID")).toString(), QStringLiteral("krel.krel-desktop.IPlugin"));
    EXPECT_EQ(meta.value(QStringLiteral("className")).toString(), QStringLiteral("VeziZededaRededi"));
    // Qt adds the MetaData key when the plug-in declaration names a JSON file, so its absence
    // shows that none was given.
    EXPECT_FALSE(meta.contains(QStringLiteral("MetaData"))) << "no metadata file";

    QLibrary library(module);
    using Instance = QObject* (*)();
    // Qt exports this function from a plug-in. Resolving it through QLibrary reaches the module
    // the registry has already loaded, which is why the pointers below can be compared.
    auto instance = reinterpret_cast<Instance>(library.resolve("qt_plugin_instance"));
    ASSERT_NE(instance, nullptr);
    QObject* first = instance();
    // Qt keeps one root object per loaded plug-in, so a second call must give the same pointer,
    // and the next check ties that pointer to the registry's plug-in.
    EXPECT_EQ(instance(), first);
    EXPECT_EQ(qobject_cast<IPlugin*>(first), p);
    // Casting by the interface's string id works only if the class declares the interface to Qt's
    // meta-object system, which qobject_cast relies on too.
    EXPECT_NE(first->qt_metacast("krel.krel-desktop.IPlugin"), nullptr);
}

// Walks the expected table and compares every row with the registry in both directions: a built
// row must match field by field, and a row not yet built must be absent.
TEST_F(ShapesInTheProgram, RegistersTheBuiltRowsAsTheContractFillsThem)
{
    PluginFactory* registry = PluginFactory::installed();
    int built = 0;
    for (const ShapesRow& row : shapesRowsSpec()) {
        const NodeInformation info = registry->getNodeInfo(row.id);
        if (!row.built) {
            // An empty id in the returned information stands for a kind that is not registered, so
            // no separate lookup is needed.
            EXPECT_TRUE(info.id.isEmpty()) << row.id << " is registered before its class exists";
            continue;
        }
        ++built;
        ASSERT_EQ(info.id, QByteArray(row.id));
        EXPECT_EQ(info.pluginId, QByteArray("krel.plugins.virudi")) << row.id;
        EXPECT_EQ(info.title, translateString(row.id)) << row.id;
        // Guards the title check above: if a missing translation came back as the id itself, both
        // sides of that check would agree and the gap would go unnoticed.
        EXPECT_NE(info.title, QString::fromLatin1(row.id)) << row.id;
        EXPECT_EQ(info.inputType, row.inputType) << row.id;
        EXPECT_EQ(info.outputType, 2) << row.id;
        EXPECT_EQ(info.components, row.components) << row.id;
        EXPECT_EQ(info.categories, row.categories) << row.id;
        EXPECT_EQ(info.attributes, row.menuFlags) << row.id;
        // A picking row registers its picking command under its own id
        // instead of an append command under the node's.
        // A row without a command id of its own registers the picking
        // command under the node's id.
        if (row.picking) {
            std::unique_ptr<Command> none(registry->createCommand(nullptr, row.id));
            // A dynamic_cast of a null pointer gives null, so this holds both when no command
            // exists under the node's id and when the command there is of another type.
            EXPECT_EQ(dynamic_cast<AppendNodeCommand*>(none.get()), nullptr) << row.id;
            // The test reads the first character of commandId: an empty string falls back to the
            // node's id, while a row with its own command id uses that one.
            std::unique_ptr<Command> pick(registry->createCommand(nullptr, *row.commandId ? row.commandId : row.id));
            auto* picking = dynamic_cast<PickAndAppendNodeCommand*>(pick.get());
            ASSERT_NE(picking, nullptr) << row.id;
            EXPECT_EQ(picking->nodeType(), QByteArray(row.id));
            EXPECT_EQ(pick->enableMode(), Command::VirudiSelection) << row.id;
            // The factory hands over a new node and the unique_ptr deletes it. A picking row still
            // has to be creatable by its node id, whatever id its command carries.
            std::unique_ptr<Node> node(registry->createNode(row.id, true));
            ASSERT_NE(node, nullptr);
            continue;
        }
        // The registry's command for the row: an append command enabled
        // while a graph is active for the kinds without input.
        std::unique_ptr<Command> command(registry->createCommand(nullptr, row.id));
        auto* append = dynamic_cast<AppendNodeCommand*>(command.get());
        ASSERT_NE(append, nullptr) << row.id;
        EXPECT_EQ(append->nodeType(), QByteArray(row.id));
        // Input type 2 needs a selection: a row with components asks for a component selection,
        // one without for a whole vector selection. A row with another input type needs just an
        // active graph.
        EXPECT_EQ(command->enableMode(), row.inputType == 2 ? (row.components ? Command::ComponentSelection
                                                                              : Command::VirudiSelection)
                                                            : Command::GraphActive)
            << row.id;
        std::unique_ptr<Node> node(registry->createNode(row.id, true));
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->name(), translateString(row.id));
    }
    int marked = 0;
    for (const ShapesRow& row : shapesRowsSpec())
        marked += row.built ? 1 : 0;
    EXPECT_EQ(built, marked);
    // The loop above would pass on a table with no built rows, since it would check nothing but
    // absences; this floor keeps the test meaningful.
    EXPECT_GE(built, 20);
    EXPECT_EQ(registry->getNodeInfo(kNull).categories,
              QVector<QByteArray>({QByteArrayLiteral("krel.core.node_category.virudi")}));
    // Compares presence with the built flag, so a tool registered too early fails just as a
    // missing one does.
    for (const ShapesToolRowSpec& row : shapesToolRowsSpec())
        EXPECT_EQ(core::tools()->hasTool(row.id), row.built) << row.id;

    std::unique_ptr<Command> panel(registry->createCommand(nullptr, "krel.plugin.command.create_spreadsheet_panel"));
    ASSERT_NE(dynamic_cast<CreatePanelCommand*>(panel.get()), nullptr);
    EXPECT_EQ(panel->arguments(),
              (QHash<QString, QVariant> {{QStringLiteral("panelId"), QByteArray("krel.panel.spreadsheet")}}));
}

// Checks the rectangle at its default values: four points in one closed segment, running from the
// origin to the opposite corner at 250, 75.
TEST_F(ShapesInTheProgram, TheRectangleCommandAddsALayerDrawingTheRectangle)
{
    openScene();
    const QByteArray before = beforeRecord();
    Node* node = addWithCommand(kRectangle);
    ASSERT_NE(node, nullptr);
    Layer* layer = node->layer();
    ASSERT_NE(layer, nullptr);
    // The node must be what its new layer renders, not merely exist in the graph, or the layer
    // would show nothing of it.
    EXPECT_EQ(Layer::getRenderNode(layer, 0), node);
    const Graphic* out = outputOf(node);
    ASSERT_NE(out, nullptr);
    ASSERT_EQ(out->segments.size(), 1u);
    EXPECT_TRUE(out->segments[0].closed());
    ASSERT_EQ(out->points.size(), 4u);
    EXPECT_DOUBLE_EQ(out->points[0].x, 0.0);
    EXPECT_DOUBLE_EQ(out->points[0].y, 0.0);
    EXPECT_DOUBLE_EQ(out->points[2].x, 250.0);
    EXPECT_DOUBLE_EQ(out->points[2].y, 75.0);
    // With the near corner at the origin, x2 is the width and y2 the height, so the product is 250
    // * 75 = 18750.
    EXPECT_DOUBLE_EQ(out->bounds.x2 * out->bounds.y2, 18750.0);
    expectRoundTrip(before, record());
}

TEST_F(ShapesInTheProgram, TheEllipseAndNullCommandsAddTheirKinds)
{
    openScene();
    for (const QByteArray& kind : {kEllipse, kNull}) {
        // The record is taken again for each kind, because the ellipse from the first pass is
        // still in the scene when the null node is added.
        const QByteArray before = beforeRecord();
        Node* node = addWithCommand(kind);
        ASSERT_NE(node, nullptr) << kind.constData();
        const Graphic* out = outputOf(node);
        ASSERT_NE(out, nullptr);
        EXPECT_EQ(out->id.uuid, node->uniqueId());
        // A null node still has an output graphic that carries its id, but an empty one; the
        // ellipse must draw something.
        EXPECT_EQ(out->isEmpty(), kind == kNull);
        expectRoundTrip(before, record());
    }
}

// In centre mode the dragged corner sets half the size on each axis, and the centre must stay
// where it is while both sizes change.
TEST_F(ShapesInTheProgram, DraggingTheRectanglesFarCornerInCentreModeIsOneUndoStep)
{
    openScene();
    Node* node = addWithCommand(kRectangle);
    ASSERT_NE(node, nullptr);
    node->setParameterValue(5, 1); // centred on the origin
    ASSERT_TRUE(evaluated(node));
    ViewportController* c = viewport(kRectangle);
    ASSERT_NE(c, nullptr);
    // The node tool shows handles for the selected node, and the selection is made through the
    // node's layer. Without it the gizmo layer has no rectangle to lay out.
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::RectangleLayer");
    ASSERT_NE(layer, nullptr);
    // The handles are placed from the node's evaluated state, so the cache has to be clean and the
    // events delivered before any position is read.
    ASSERT_TRUE(evaluated(node));
    settle();
    const QList<ToolGizmo*> handles = layer->gizmos();
    ASSERT_EQ(handles.size(), 4);
    int shown = 0;
    for (ToolGizmo* g : handles)
        shown += g->visible();
    EXPECT_EQ(shown, 2) << "only A and D show in centre mode";

    const QByteArray before = record();
    // The far corner lies between pixels: the press beside its centre writes
    // values too, inside the same undo step.
    drag(onCanvas(layer, point_d(125, 37.5)), onCanvas(layer, point_d(50, 20)));
    // The corner ends 50 right of and 20 below the centre, so the width becomes 2 * 50 = 100 and
    // the height 2 * 20 = 40, with the centre still at 0, 0.
    EXPECT_DOUBLE_EQ(node->parameterValue(7).toDouble(), 100.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(8).toDouble(), 40.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(6).value<point_d>().x, 0.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(6).value<point_d>().y, 0.0);
    ASSERT_TRUE(evaluated(node));
    EXPECT_NEAR(outputOf(node)->bounds.x2, 50.0, 1e-9);

    // The drag wrote width and height over several mouse moves. A single undo has to take back
    // both, and must not reach as far as the command that added the node.
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";
    // Also protects the lines below, which still use the node pointer: if the undo had removed the
    // node, the test stops here.
    ASSERT_FALSE(nodesOfKind(kRectangle).isEmpty()) << "the undo took the node away";
    EXPECT_DOUBLE_EQ(node->parameterValue(7).toDouble(), 250.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(8).toDouble(), 75.0);
}

// Follows one ellipse through three stages that build on each other: a radius drag, a centre drag,
// then the switch to separate radii. The later numbers depend on the earlier drags.
TEST_F(ShapesInTheProgram, TheEllipsesRadiusHandleSetsBothRadiiAndShowsTheRadius)
{
    openScene();
    Node* node = addWithCommand(kEllipse);
    ASSERT_NE(node, nullptr);
    ViewportController* c = viewport(kEllipse);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::EllipseLayer");
    ASSERT_NE(layer, nullptr);
    settle();
    const QList<ToolGizmo*> handles = layer->gizmos();
    ASSERT_EQ(handles.size(), 3);
    int shown = 0;
    for (ToolGizmo* g : handles)
        shown += g->visible();
    EXPECT_EQ(shown, 2) << "the vertical handle shows only for ellipses";

    QStringList titles;
    QStringList texts;
    // The feedback is read in the callback, while the button is still down. If none is showing
    // then, the lists keep their old contents and the comparisons after the drag fail.
    drag(onCanvas(layer, point_d(200, 0)), onCanvas(layer, point_d(120, 0)), [&] {
        if (ToolFeedbackInfo* feedback = core().gui()->toolFeedback()) {
            titles = feedback->titles();
            texts = feedback->texts();
        }
    });
    // Parameter 6 is the single radius and 7 the horizontal one. The drag writes both, so
    // switching to separate radii later starts from the same width.
    EXPECT_DOUBLE_EQ(node->parameterValue(6).toDouble(), 120.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(7).toDouble(), 120.0);
    EXPECT_EQ(titles, QStringList {QStringLiteral("Radius: ")});
    EXPECT_EQ(texts, QStringList {c->convertAndLabel(120.0)});

    // The centre takes the radius handles along and shows where it is.
    ASSERT_TRUE(evaluated(node));
    // The radius drag changed the shape, so the layer has to lay its handles out again before the
    // next drag looks for the centre.
    settle();
    drag(onCanvas(layer, point_d(0, 0)), onCanvas(layer, point_d(30, 40)), [&] {
        if (ToolFeedbackInfo* feedback = core().gui()->toolFeedback()) {
            titles = feedback->titles();
            texts = feedback->texts();
        }
    });
    EXPECT_DOUBLE_EQ(node->parameterValue(5).value<point_d>().x, 30.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(5).value<point_d>().y, 40.0);
    EXPECT_EQ(titles, (QStringList {QStringLiteral("X:"), QStringLiteral("Y:")}));
    EXPECT_EQ(texts, (QStringList {c->convertAndLabel(30.0), c->convertAndLabel(40.0)}));
    EXPECT_DOUBLE_EQ(node->parameterValue(6).toDouble(), 120.0);

    // Switches to separate radii, which brings in the vertical handle as the third.
    node->setParameterValue(9, 1);
    ASSERT_TRUE(evaluated(node));
    settle();
    shown = 0;
    for (ToolGizmo* g : layer->gizmos())
        shown += g->visible();
    EXPECT_EQ(shown, 3);
    ASSERT_TRUE(evaluated(node));
    // The centre is at 30, 40 by now. The right edge is 30 + 120 = 150 and the lower edge 40 + 200
    // = 240, since the vertical radius was not touched by the first drag.
    EXPECT_NEAR(outputOf(node)->bounds.x2, 150.0, 1e-9);
    EXPECT_NEAR(outputOf(node)->bounds.y2, 240.0, 1e-9);
}

TEST_F(ShapesInTheProgram, TheLinesControlHandleShowsItsCoordinatesAndIsOneUndoStep)
{
    openScene();
    Node* node = addWithCommand(kLine);
    ASSERT_NE(node, nullptr);
    // Parameter 10 turns the line into a curve and 11 enables its custom handles; both are needed
    // for the control handles to show.
    node->setParameterValue(10, 1);
    node->setParameterValue(11, true);
    ASSERT_TRUE(evaluated(node));
    ViewportController* c = viewport(kLine);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::LineLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(evaluated(node));
    settle();
    int shown = 0;
    for (ToolGizmo* g : layer->gizmos())
        shown += g->visible();
    EXPECT_EQ(layer->gizmos().size(), 6);
    EXPECT_EQ(shown, 6) << "a curve with custom handles shows both handles and their lines";

    // Taken after the mode and the switch are set, so the undo must return to a curve with custom
    // handles and not to the plain line.
    const QByteArray before = record();
    QStringList titles;
    QStringList texts;
    // control_out starts a quarter of the way along the chord.
    drag(onCanvas(layer, point_d(25, 0)), onCanvas(layer, point_d(40, 30)), [&] {
        if (ToolFeedbackInfo* feedback = core().gui()->toolFeedback()) {
            titles = feedback->titles();
            texts = feedback->texts();
        }
    });
    const point_d out = node->parameterValue(8).value<point_d>();
    EXPECT_DOUBLE_EQ(out.x, 40.0);
    EXPECT_DOUBLE_EQ(out.y, 30.0);
    EXPECT_EQ(titles, (QStringList {QStringLiteral("X:"), QStringLiteral("Y:")}));
    // These texts are plain numbers with up to six significant digits, here 40 and 30, unlike the
    // ellipse's, which go through the controller's convertAndLabel.
    EXPECT_EQ(texts, (QStringList {QString::number(40.0, 'g', 6), QString::number(30.0, 'g', 6)}));

    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";

    // Without custom handles only the end points show.
    node->setParameterValue(11, false);
    ASSERT_TRUE(evaluated(node));
    settle();
    shown = 0;
    for (ToolGizmo* g : layer->gizmos())
        shown += g->visible();
    EXPECT_EQ(shown, 2);
}

// The feedback rows shown while `run` drags.
struct Feedback
{
    QStringList titles;
    QStringList texts;
};

// Starts from a rotation of 10 degrees so that the two ways of counting differ: a quarter turn
// added to it gives 100, while one counted from zero would give 90.
TEST_F(ShapesInTheProgram, ThePolygonsRotationHandleTurnsItFromItsRotationAtThePress)
{
    openScene();
    Node* node = addWithCommand(kPolygon);
    ASSERT_NE(node, nullptr);
    node->setParameterValue(7, 10.0);
    ASSERT_TRUE(evaluated(node));
    ViewportController* c = viewport(kPolygon);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::NSidedLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(evaluated(node));
    settle();
    ASSERT_EQ(layer->gizmos().size(), 3);
    // The rotation handle shows the program's turning cursor, its hot spot
    // in the middle.
    const QCursor turning = layer->gizmos().at(2)->cursor();
    EXPECT_EQ(turning.shape(), Qt::BitmapCursor);
    EXPECT_EQ(turning.pixmap().size(), QSize(32, 32));
    EXPECT_EQ(turning.hotSpot(), QPoint(16, 16));

    const QByteArray before = record();
    // The handle lies 50 units from the centre at right angles to the first
    // vertex; a quarter turn further round it lies at rotation + 180.
    const double at = (10.0 + 90.0) * M_PI / 180.0;
    // Both angles are in radians for cos and sin. The press is at 100 degrees and the release at
    // 190, on a circle of radius 50 around the origin.
    const double to = (10.0 + 180.0) * M_PI / 180.0;
    drag(onCanvas(layer, point_d(50 * std::cos(at), 50 * std::sin(at))),
         onCanvas(layer, point_d(50 * std::cos(to), 50 * std::sin(to))));
    // onCanvas rounds to whole pixels, and at a radius of 50 one degree is less than a pixel wide,
    // so the angle cannot be hit exactly. The margin still tells 100 from 90.
    EXPECT_NEAR(node->parameterValue(7).toDouble(), 100.0, 2.5);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";
}

// A scene of seven kinds laid out apart, the star selected with its three
// handles, as the canvas shows it.
TEST_F(ShapesInTheProgram, TheCanvasShowsTheSceneAndTheStarsHandlesAsItsPicture)
{
    openScene();
    struct Placed
    {
        QByteArray kind;
        QList<QPair<unsigned int, QVariant>> values;
    };
    auto at = [](double x, double y) { return QVariant::fromValue(point_d(x, y)); };
    // Positions are chosen for a picture of 400 by 280 with the scene origin at 60, 80: the
    // rectangle's corner at -50, -60 lands on pixel 10, 20, and the point disk's centre at 310, 60
    // on pixel 370, 140.
    const QList<Placed> scene {
        {kRectangle, {{6, at(-50, -60)}, {7, 90.0}, {8, 70.0}, {11, 12.0}}},
        {kEllipse, {{5, at(100, -25)}, {6, 35.0}}},
        {kGear, {{5, at(0, 140)}, {6, 45.0}, {7, 36.0}, {8, 30.0}, {9, 12}}},
        {kTorus, {{5, at(120, 140)}, {6, 40.0}, {12, 16.0}, {10, 0.0}, {11, 270.0}}},
        {kSpiral, {{9, at(230, 140)}, {5, 0.0}, {6, 45.0}, {7, 0.0}, {8, 720.0}}},
        {kPointDisk, {{5, at(310, 60)}}},
        {kStar, {{5, at(230, -25)}}},
    };
    Node* star = nullptr;
    for (const Placed& placed : scene) {
        Node* node = addWithCommand(placed.kind);
        ASSERT_NE(node, nullptr) << placed.kind.constData();
        // The command has already evaluated the node at its defaults; these writes make it dirty
        // again, which is why a second wait follows.
        for (const auto& [id, value] : placed.values)
            node->setParameterValue(id, value);
        ASSERT_TRUE(evaluated(node)) << placed.kind.constData();
        // Keeps the node from the last pass, so the star has to stay the last entry of the list
        // for its handles to be the ones selected below.
        star = node;
    }
    ViewportController* c = viewport(kStar);
    ASSERT_NE(c, nullptr);
    // Room for the whole scene beside the window's other panels, below the
    // panel's tool options bar.
    m_canvas->window()->resize(1700, 900);
    settle();
    auto* window = qobject_cast<QMainWindow*>(m_canvas->window());
    ASSERT_NE(window, nullptr);
    QDockWidget* dock = nullptr;
    // Climbs from the canvas to the dock widget around it, since the main window resizes docks and
    // not the widgets inside them.
    for (QWidget* up = m_canvas; up && !dock; up = up->parentWidget())
        dock = qobject_cast<QDockWidget*>(up);
    ASSERT_NE(dock, nullptr);
    window->resizeDocks({dock}, {dock->height() + 36}, Qt::Vertical);
    settle();
    // The origin set by viewport() belongs to the old window size; the resizing above can move the
    // view, so it is set once more.
    setViewOrigin(c, QPoint(60, 80));
    select({star->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::StarLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->gizmos().size(), 3);
    ASSERT_TRUE(evaluated(star));
    // The grab below takes a fixed 400 by 280 area, which has to lie within the canvas to be
    // comparable with the picture.
    ASSERT_GE(m_canvas->width(), 400);
    ASSERT_GE(m_canvas->height(), 280);
    // The canvas draws what the caches hold once they have been painted:
    // wait until two grabs in a row agree, in the view the picture is of
    // (a late relayout of the resized window re-derives the canvas's view).
    QImage got;
    // The first grab is compared with a null image and cannot match, so at least two are taken.
    // When the view has moved, the stored image is dropped as well, so that two grabs from
    // different views are never compared.
    spinUntil([&] {
        settle();
        if (!showsOriginAt(c, QPoint(60, 80))) {
            setViewOrigin(c, QPoint(60, 80));
            got = QImage();
            return false;
        }
        const QImage next = m_canvas->grab(QRect(0, 0, 400, 280)).toImage();
        const bool same = next == got;
        got = next;
        return same;
    });
    // The result of the wait is not used, so this line reports a view that never came to rest
    // before the pictures are compared.
    EXPECT_TRUE(showsOriginAt(c, QPoint(60, 80)));
    EXPECT_TRUE(matchesReference(got, QStringLiteral("shapes_canvas")));
}

// Follows one value from the keyboard to the document: typed into the options bar, stored in the
// tool, then written to the node the tool draws. Five is used because it differs from the tool's
// default of 8.
TEST_F(ShapesInTheProgram, APointCountTypedIntoTheStarToolsOptionsBarMakesTheDrawnStar)
{
    const QByteArray starTool = QByteArrayLiteral("krel.plugin.tool.star");
    const unsigned int toolPoints = 0;
    // The same quantity has different ids on the two sides: 0 on the tool, 8 on the star node.
    const unsigned int starPoints = 8;
    openScene();
    // Shows the panel directly instead of through viewport(), which would make a node tool the
    // active one; here the tool must come from the tool bar button.
    ASSERT_NE(showViewportPanel(QPoint(60, 80), m_canvas), nullptr);

    // The star tool, picked from the root tool bar.
    Toolbar* root = core().gui()->findToolbar(QByteArrayLiteral("krel.core.toolbars.root"));
    ASSERT_NE(root, nullptr);
    QAction* action = core::tools()->actionForToolId(starTool);
    ASSERT_NE(action, nullptr);
    auto* button = qobject_cast<QAbstractButton*>(root->widgetForAction(action));
    ASSERT_NE(button, nullptr) << "the root tool bar shows the star tool";
    click(button);
    ASSERT_TRUE(spinUntil([&] { return core::tools()->currentTool() && core::tools()->currentTool()->id() == starTool; }));
    Tool* tool = core::tools()->currentTool();

    // Its point count, typed into the options bar of the panel drawn in.
    auto* bar = m_canvas->parentWidget()->findChild<ParameterToolbar*>();
    ASSERT_NE(bar, nullptr);
    ParameterView* view = nullptr;
    for (auto* candidate : bar->findChildren<ParameterView*>())
        if (candidate->id() == toolPoints && candidate->model() == tool)
            view = candidate;
    ASSERT_NE(view, nullptr) << "the options bar shows the point count";
    auto* edit = view->findChild<QLineEdit*>();
    ASSERT_NE(edit, nullptr);
    click(edit);
    edit->selectAll();
    QTest::keyClick(edit, Qt::Key_Backspace);
    QTest::keyClicks(edit, QStringLiteral("5"));
    // Return commits the text; the value is read from the tool after the events have been handled.
    QTest::keyClick(edit, Qt::Key_Return);
    settle();
    EXPECT_EQ(tool->parameterValue(toolPoints).toInt(), 5);

    // A drag for the inner radius, a move for the points, a click to end.
    const QPoint centre(200, 160);
    drag(centre, centre + QPoint(40, 0));
    const QPoint outer = centre + QPoint(90, 0);
    QCursor::setPos(m_canvas->mapToGlobal(outer));
    QMouseEvent move(QEvent::MouseMove, QPointF(outer), QPointF(m_canvas->mapToGlobal(outer)), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_canvas, &move);
    // With both ends equal, every step of the drag stays on one pixel, so this amounts to a click.
    drag(outer, outer);
    const QList<Node*> stars = nodesOfKind(kStar);
    ASSERT_EQ(stars.size(), 1) << "the drag drew a star";
    EXPECT_EQ(stars.first()->parameterValue(starPoints).toInt(), 5);

    // The next test's star tool starts from the default again.
    core::tools()->currentTool()->setParameterValue(toolPoints, 8);
}

// The options bar must change its rows while a key is held and change them back on release, so
// press and release are sent separately with a check between them.
TEST_F(ShapesInTheProgram, TheDrawToolsOptionsBarFollowsItsEditModeWhileTheKeyIsHeld)
{
    // The draw tool's rows: the drawing modes while it draws, the gizmo
    // switch and its reset while P holds it in editing.
    const unsigned int drawMode = 0;
    const unsigned int gizmo = 3;
    const unsigned int reset = 4;
    openScene();
    ASSERT_NE(showViewportPanel(QPoint(60, 80), m_canvas), nullptr);
    core::tools()->activateTool(QByteArrayLiteral("krel.plugin.tool.draw"));
    settle();
    Tool* tool = core::tools()->currentTool();
    ASSERT_NE(tool, nullptr);
    auto* bar = m_canvas->parentWidget()->findChild<ParameterToolbar*>();
    ASSERT_NE(bar, nullptr);
    // Lists the ids in the order the bar shows them and skips widgets that are not parameter
    // views. It is evaluated afresh on each call, because the rows are replaced when the mode
    // changes.
    auto shownIds = [bar] {
        QList<unsigned int> ids;
        for (QAction* action : bar->actions())
            if (auto* view = qobject_cast<ParameterView*>(bar->widgetForAction(action)))
                ids.append(view->id());
        return ids;
    };
    EXPECT_EQ(shownIds(), QList<unsigned int>({drawMode, 2, 1}));

    // Keys reach the tool through the active panel.
    auto* panel = qobject_cast<Panel*>(m_canvas->parentWidget());
    ASSERT_NE(panel, nullptr);
    core().gui()->activatePanel(panel);
    settle();
    ASSERT_EQ(core().gui()->activePanel(), panel);
    m_canvas->setFocus();
    QCursor::setPos(m_canvas->mapToGlobal(QPoint(200, 150)));
    QTest::keyPress(m_canvas, Qt::Key_P);
    // The bar may rebuild its rows after the key event has returned, so the check waits for the
    // new list instead of reading it once.
    EXPECT_TRUE(spinUntil([&] { return shownIds() == QList<unsigned int>({gizmo, reset}); }))
        << "editing shows the gizmo rows";
    QTest::keyRelease(m_canvas, Qt::Key_P);
    EXPECT_TRUE(spinUntil([&] { return shownIds() == QList<unsigned int>({drawMode, 2, 1}); }))
        << "drawing again shows the drawing rows";
}

// Covers two rules of the handle: a drag writes the radius and shows it as feedback, and a
// fractional radius is displayed at its rounded position.
TEST_F(ShapesInTheProgram, TheStarsRadiusHandleShowsItsRowAndSitsOnTheRoundedValue)
{
    openScene();
    Node* node = addWithCommand(kStar);
    ASSERT_NE(node, nullptr);
    ViewportController* c = viewport(kStar);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::StarLayer");
    ASSERT_NE(layer, nullptr);
    // The default radius is a whole number stored as an integer; the undo
    // puts the integer back, so the record compares byte for byte.
    ASSERT_EQ(node->parameterValue(6).userType(), int(QMetaType::Int));
    ASSERT_TRUE(evaluated(node));
    settle();
    // The integer stored by default differs in the record from an equal floating-point number, so
    // the undo has to restore the type as well as the value.
    const QByteArray before = record();
    Feedback seen;
    // Laid out at the rounded value, 50.
    drag(onCanvas(layer, point_d(50, 0)), onCanvas(layer, point_d(70, 0)), [&] {
        if (ToolFeedbackInfo* feedback = core().gui()->toolFeedback()) {
            seen.titles = feedback->titles();
            seen.texts = feedback->texts();
        }
    });
    EXPECT_DOUBLE_EQ(node->parameterValue(6).toDouble(), 70.0);
    EXPECT_EQ(seen.titles, QStringList {QStringLiteral("Radius 1:")});
    EXPECT_EQ(seen.texts, QStringList {QStringLiteral("70")});
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";

    node->setParameterValue(6, 41.5);
    ASSERT_TRUE(evaluated(node));
    settle();
    ToolGizmo* radius1 = layer->gizmos().at(1);
    // The radius is set to 41.5 and the handle sits at 42 on the horizontal axis, so its position
    // cannot be read back as the exact parameter value.
    EXPECT_DOUBLE_EQ(radius1->position().x, 42.0);
    EXPECT_DOUBLE_EQ(radius1->position().y, 0.0);
}

// The torus reports its centre as one line of text with both coordinates, where the ellipse uses
// separate X and Y rows.
TEST_F(ShapesInTheProgram, TheTorusCentreShowsWhereItIs)
{
    openScene();
    Node* node = addWithCommand(kTorus);
    ASSERT_NE(node, nullptr);
    ViewportController* c = viewport(kTorus);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::TorusLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(evaluated(node));
    settle();
    const QByteArray before = record();
    Feedback seen;
    drag(onCanvas(layer, point_d(0, 0)), onCanvas(layer, point_d(10, 20)), [&] {
        if (ToolFeedbackInfo* feedback = core().gui()->toolFeedback())
            seen.texts = feedback->texts();
    });
    const point_d centre = node->parameterValue(5).value<point_d>();
    EXPECT_DOUBLE_EQ(centre.x, 10.0);
    EXPECT_DOUBLE_EQ(centre.y, 20.0);
    // Joining with no separator turns the rows into one string, so an extra row would make the
    // comparison fail too.
    EXPECT_EQ(seen.texts.join(QString()), QStringLiteral("Center: 10, 20"));
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";
}

// Corner A stays at 0, 0 while D is dragged from 250, 75 to -50, -25. The stored corner must be
// the smaller one of the two, with positive sizes: -50, -25 and 50 by 25.
TEST_F(ShapesInTheProgram, AGridCornerDragKeepsTheOppositeCornerAndNormalises)
{
    openScene();
    Node* node = addWithCommand(kGrid);
    ASSERT_NE(node, nullptr);
    ViewportController* c = viewport(kGrid);
    ASSERT_NE(c, nullptr);
    select({node->layer()});
    settle();
    NodeGizmoLayer* layer = gizmoLayer(c, "krel::shapes::GridNodeLayer");
    ASSERT_NE(layer, nullptr);
    ASSERT_TRUE(evaluated(node));
    settle();
    const QByteArray before = record();
    // D past A: the rectangle flips and keeps A where it was.
    drag(onCanvas(layer, point_d(250, 75)), onCanvas(layer, point_d(-50, -25)));
    const point_d corner = node->parameterValue(5).value<point_d>();
    EXPECT_DOUBLE_EQ(corner.x, -50.0);
    EXPECT_DOUBLE_EQ(corner.y, -25.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(6).toDouble(), 50.0);
    EXPECT_DOUBLE_EQ(node->parameterValue(7).toDouble(), 25.0);
    UndoManager::current()->undo();
    settle();
    EXPECT_EQ(record(), before) << "one undo step restores the record";
}

// Adds a reader for parameter sheets, so the tests can compare which rows a node offers in its
// current mode and in what order.
class ShapesSheets : public ShapesInTheProgram
{
protected:
    // The parameter ids of each group of the node's sheet, in order.
    QList<QVector<unsigned int>> sheet(Node* node)
    {
        ParameterLayout layout("krel.test.shapes.sheet");
        // The node fills the layout from its cache as well as its parameters, so callers wait for
        // evaluated() after changing a mode. The ids are copied out before the local layout goes
        // away.
        node->layoutParameters(cacheOf(node), &layout);
        QList<QVector<unsigned int>> rows;
        for (ParameterViewGroup* group : layout.groups())
            rows.append(group->parameterIds());
        return rows;
    }
};

TEST_F(ShapesSheets, TheRectangleShowsTheBaseRowsThenTheRowsOfItsMode)
{
    openScene();
    Node* node = addWithCommand(kRectangle);
    ASSERT_NE(node, nullptr);
    QList<QVector<unsigned int>> rows = sheet(node);
    ASSERT_FALSE(rows.isEmpty());
    // The rectangle's own rows come after those of the base class, so its group is the last one;
    // the ellipse puts its group first.
    EXPECT_EQ(rows.last(), (QVector<unsigned int> {5, 6, 7, 8, 9, 11}));
    node->setParameterValue(5, 2);
    ASSERT_TRUE(evaluated(node));
    rows = sheet(node);
    // In mode 2 row 10 takes the place of the position-independent sizes 7 and 8, while the
    // surrounding rows keep their order.
    EXPECT_EQ(rows.last(), (QVector<unsigned int> {5, 6, 10, 9, 11}));
}

TEST_F(ShapesSheets, TheEllipseShowsItsRowsThenTheBaseRows)
{
    openScene();
    Node* node = addWithCommand(kEllipse);
    ASSERT_NE(node, nullptr);
    QList<QVector<unsigned int>> rows = sheet(node);
    ASSERT_FALSE(rows.isEmpty());
    EXPECT_EQ(rows.first(), (QVector<unsigned int> {5, 9, 6, 11, 10}));
    node->setParameterValue(9, 1);
    ASSERT_TRUE(evaluated(node));
    // With separate radii, rows 7 and 8 replace the single radius in row 6.
    EXPECT_EQ(sheet(node).first(), (QVector<unsigned int> {5, 9, 7, 8, 11, 10}));
}

// Checks three states in turn: a plain line, a curve, which adds switch 11, and a curve with
// custom handles, which adds the two control points 8 and 7 at the end.
TEST_F(ShapesSheets, TheLineShowsTheRowsOfItsModeAndSwitchFirst)
{
    openScene();
    Node* node = addWithCommand(kLine);
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(sheet(node).first(), (QVector<unsigned int> {10, 5, 6, 9}));
    node->setParameterValue(10, 1);
    ASSERT_TRUE(evaluated(node));
    EXPECT_EQ(sheet(node).first(), (QVector<unsigned int> {10, 5, 6, 9, 11}));
    node->setParameterValue(11, true);
    ASSERT_TRUE(evaluated(node));
    EXPECT_EQ(sheet(node).first(), (QVector<unsigned int> {10, 5, 6, 9, 11, 8, 7}));
}

// Both kinds keep their own rows in the last group. The spiral's centre, parameter 9, is shown
// first although its id is not the lowest, so the order comes from the layout and not from the
// numbers.
TEST_F(ShapesSheets, TheArcAndTheSpiralShowTheBaseRowsThenTheirOwn)
{
    openScene();
    Node* arc = addWithCommand(kArc);
    ASSERT_NE(arc, nullptr);
    EXPECT_EQ(sheet(arc).last(), (QVector<unsigned int> {5, 6, 7, 8, 9, 10}));
    Node* spiral = addWithCommand(kSpiral);
    ASSERT_NE(spiral, nullptr);
    EXPECT_EQ(sheet(spiral).last(), (QVector<unsigned int> {9, 5, 6, 7, 8, 10, 11}));
}

} // namespace shapes_program_test
} // namespace krel::test
