// Aligning, distributing and re-pivoting layers picked on the canvas, run
// by id through the command manager: edges and centres measured from the
// layer caches, one "Parameter Change" step that undoes byte for byte, and
// no step at all where nothing may move.

#include "scene_commands_fixture.h"

#include "studio/core/core.h"
#include "studio/document/selection_manager.h"

#include <cmath>

namespace krel::test {
namespace arrangement_commands_test {

// Builds vector scenes of rectangle layers, selects some of them, runs an arrangement command by
// id and compares the resulting bounds, positions, anchors and undo history with numbers worked
// out by hand. sceneOf() makes the layers and remembers which rectangle each came from; pickAll()
// uses that memory to turn rectangles into a selection, so it has to come second. Bounds are read
// only after evaluated() has succeeded, because a command changes parameters and the measured
// bounds follow from evaluation. Where undo is tried, the record taken before the run is handed to
// expectRoundTrip() together with the one taken after it.
const QByteArray kLeft = QByteArrayLiteral("krel.plugin.command.align_layer.left");
const QByteArray kHCenter = QByteArrayLiteral("krel.plugin.command.align_layer.h_center");
const QByteArray kTop = QByteArrayLiteral("krel.plugin.command.align_layer.top");
const QByteArray kHorizontal = QByteArrayLiteral("krel.plugin.command.distribute_layer.horizontal");
const QByteArray kHorizontalEqual = QByteArrayLiteral("krel.plugin.command.distribute_layer.horizontal_equal");
const QByteArray kVerticalEqual = QByteArrayLiteral("krel.plugin.command.distribute_layer.vertical_equal");
const QByteArray kPivot = QByteArrayLiteral("krel.plugin.command.layer.center_pivot");

// The centre of the box, halfway between its edges: {20, 50, 40, 60} gives (30, 55).
point_d middle(const bounds_d& b) { return point_d((b.x1 + b.x2) * 0.5, (b.y1 + b.y2) * 0.5); }

class ArrangeLayers : public SceneCommands
{
protected:
    // A vector scene of the rectangles, shown and evaluated.
    QList<Layer*> sceneOf(const QList<bounds_d>& rects)
    {
        openScene(true, 400, 300);
        QList<Layer*> layers;
        for (int i = 0; i < rects.size(); ++i)
            layers.append(rectLayer(rects[i], QStringLiteral("Layer %1").arg(i)));
        // A fatal assertion cannot be used in a function that returns a value, so a failure comes
        // back as an empty list. The size assertion that follows in the tests then ends the test
        // before any layer is indexed.
        if (!viewport() || !evaluated())
            return {};
        // Stored only once the scene is shown and evaluated; after a failure pickAll() has nothing
        // of this scene to match.
        m_rects = rects;
        m_layers = layers;
        return layers;
    }
    // Selects the layers of the rectangles as the layer panel does, through
    // the selection manager: what these tests try is the commands, and
    // picking by clicks is tried by the selection tests.
    void pickAll(const QList<bounds_d>& rects)
    {
        // The rectangles serve as keys and are compared exactly, which works because the tests
        // pass the very values given to sceneOf(). They name a layer by where it was drawn, not by
        // where a command has since put it. A rectangle that matches nothing is passed over
        // silently, so the tests check the size or content of the selection afterwards. Two layers
        // drawn with equal rectangles would both be chosen.
        QList<Node*> chosen;
        for (const bounds_d& r : rects)
            for (int i = 0; i < m_rects.size(); ++i)
                if (m_rects[i].x1 == r.x1 && m_rects[i].y1 == r.y1 && m_rects[i].x2 == r.x2 && m_rects[i].y2 == r.y2)
                    chosen.append(m_layers[i]);
        core::selection()->setSelection(chosen, SelectionReplace);
        settle();
    }

    // Parallel lists: m_layers[i] was drawn from m_rects[i]. They must be replaced together, as
    // pickAll() uses an index found in one to read the other.
    QList<bounds_d> m_rects;
    QList<Layer*> m_layers;
};

TEST_F(ArrangeLayers, TheTenArrangementIdsCarryTheirFixedArguments)
{
    // One expected command: its id, the mode it passes, whether it distributes rather than aligns,
    // and whether it evens out the gaps instead of the centres.
    struct Row
    {
        const char* id;
        int mode;
        bool distribute;
        bool equal;
    };
    // The modes are distinct single bits, and the distribute commands reuse the two centre modes,
    // 4 across and 128 down. The plain and the equal variant of one direction therefore differ
    // only in their "equal" argument.
    const Row rows[] = {
        {"krel.plugin.command.align_layer.left", 1, false, false},
        {"krel.plugin.command.align_layer.h_center", 4, false, false},
        {"krel.plugin.command.align_layer.right", 2, false, false},
        {"krel.plugin.command.align_layer.top", 32, false, false},
        {"krel.plugin.command.align_layer.v_center", 128, false, false},
        {"krel.plugin.command.align_layer.bottom", 64, false, false},
        {"krel.plugin.command.distribute_layer.horizontal", 4, true, false},
        {"krel.plugin.command.distribute_layer.vertical", 128, true, false},
        {"krel.plugin.command.distribute_layer.horizontal_equal", 4, true, true},
        {"krel.plugin.command.distribute_layer.vertical_equal", 128, true, true},
    };
    for (const Row& row : rows) {
        Command* c = command(row.id);
        ASSERT_NE(c, nullptr) << row.id;
        // The class is compared by its meta-object name, so the test needs no declaration of the
        // command classes. The name includes the namespace, and moving a class to another one
        // would fail here.
        EXPECT_STREQ(c->metaObject()->className(),
                     row.distribute ? "krel::standard::DistributeLayerCommand" : "krel::standard::AlignLayerCommand");
        EXPECT_EQ(c->enableMode(), Command::SceneNodeSelection) << row.id;
        const QHash<QString, QVariant> args = c->arguments();
        EXPECT_EQ(args.value(QStringLiteral("mode")).toInt(), row.mode) << row.id;
        // Presence is checked apart from the value: an absent argument also reads as false through
        // toBool(), so the next check alone could not tell an align command from a distribute
        // command with even centres.
        EXPECT_EQ(args.contains(QStringLiteral("equal")), row.distribute) << row.id;
        EXPECT_EQ(args.value(QStringLiteral("equal")).toBool(), row.equal) << row.id;
        EXPECT_FALSE(c->action()->text().isEmpty()) << row.id;
        EXPECT_NE(c->action()->text(), QString::fromLatin1(row.id)) << "a title of its own";
    }
    Command* pivot = command(kPivot);
    ASSERT_NE(pivot, nullptr);
    EXPECT_STREQ(pivot->metaObject()->className(), "krel::standard::CenterLayerPivotCommand");
    EXPECT_EQ(pivot->enableMode(), Command::SceneNodeSelection);
}

TEST_F(ArrangeLayers, AligningTwoLayersLeftMovesOnlyTheRightOneInOneUndoStep)
{
    // The left edges are 50 and 150, so the common left edge is 50. The second layer goes from
    // 150..230 to 50..130 and keeps its y range of 120..160, while the first is already in place.
    const QList<bounds_d> rects {{50, 50, 100, 100}, {150, 120, 230, 160}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 2);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 2);
    const point_d kept = position(layers[0]);
    const int steps = undo()->index();
    // Taken after the selection is made, so that what differs later comes from the command alone.
    const QByteArray before = beforeRecord();

    EXPECT_EQ(run(kLeft), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_DOUBLE_EQ(boundsOf(layers[1]).x1, 50.0);
    EXPECT_DOUBLE_EQ(boundsOf(layers[1]).y1, 120.0) << "left alignment keeps the height";
    EXPECT_EQ(position(layers[0]), kept) << "the left one did not move";
    EXPECT_EQ(undo()->index(), steps + 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Parameter Change"));
    expectRoundTrip(before, record());
}

TEST_F(ArrangeLayers, ASingleLayerAlignsWithTheSceneUnlessItAlreadyReachesPastIt)
{
    const QList<bounds_d> rects {{100, 50, 150, 80}, {-20, 150, 40, 200}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 2);
    // The edges are asked of the viewport instead of being assumed, and are read before anything
    // moves.
    const double sceneLeft = m_viewport->sceneBounds().x1;
    const double sceneTop = m_viewport->sceneBounds().y1;

    pickAll({rects[0]});
    ASSERT_EQ(selected(), QList<Node*>({layers[0]}));
    EXPECT_EQ(run(kLeft), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_DOUBLE_EQ(boundsOf(layers[0]).x1, sceneLeft);
    // The second command starts from the result of the first, which is why the scene is evaluated
    // between the two runs: the top edge has to be measured on the layer where it now stands.
    EXPECT_EQ(run(kTop), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_DOUBLE_EQ(boundsOf(layers[0]).y1, sceneTop);

    // The reference holds the layer itself: past the edge it stays.
    pickAll({rects[1]});
    ASSERT_EQ(selected(), QList<Node*>({layers[1]}));
    const point_d p = position(layers[1]);
    const QByteArray before = beforeRecord();
    // Acted here means that there was a selection to work on, not that something moved. That the
    // layer stayed is shown by its position and by the unchanged record.
    EXPECT_EQ(run(kLeft), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(position(layers[1]), p);
    EXPECT_EQ(record(), before);
}

TEST_F(ArrangeLayers, HorizontalCentreAlignmentPutsEveryCentreOnTheCommonCentre)
{
    const QList<bounds_d> rects {{20, 20, 60, 60}, {100, 80, 220, 120}, {300, 150, 310, 200}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 3);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 3);
    // The common centre is that of the box around the whole selection, 20..310, which is 165. It
    // is not the mean of the centres 40, 160 and 305, which would be about 168.3. The layers
    // therefore shift by 125, 5 and -140.
    const double centre = (20.0 + 310.0) * 0.5;
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kHCenter), Command::Acted);
    ASSERT_TRUE(evaluated());
    for (Layer* layer : layers)
        EXPECT_DOUBLE_EQ(middle(boundsOf(layer)).x, centre) << layer->name().toStdString();
    EXPECT_DOUBLE_EQ(boundsOf(layers[2]).y1, 150.0);
    expectRoundTrip(before, record());
}

TEST_F(ArrangeLayers, NothingSelectedOrALayerThatCannotBePlacedStaysWhereItIs)
{
    const QList<bounds_d> rects {{50, 50, 100, 100}, {150, 120, 230, 160}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 2);
    // The scene does have layers, so the command stops for want of a selection and not for want of
    // content.
    core::selection()->clearSelection();
    settle();
    const int steps = undo()->index();
    EXPECT_EQ(run(kLeft), Command::Stopped);
    EXPECT_EQ(undo()->index(), steps);

    // A layer squashed to nothing has no inverse for the offset: it keeps
    // its position, and no NaN reaches the project.
    pickAll(rects);
    ASSERT_EQ(selected().size(), 2);
    // The scale is set after selecting and evaluated before the position is read, so that p is the
    // position of the already squashed layer and the command measures it in that state.
    layers[1]->setParameterValue(Layer::ScaleParameter, QVariant::fromValue(point_d(0, 0)));
    ASSERT_TRUE(evaluated());
    const point_d p = position(layers[1]);
    EXPECT_EQ(run(kLeft), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_EQ(position(layers[1]), p);
    EXPECT_TRUE(std::isfinite(position(layers[1]).x));
}

TEST_F(ArrangeLayers, TwoLayersAreNotDistributedAndLeaveNoStep)
{
    const QList<bounds_d> rects {{20, 50, 30, 60}, {200, 50, 220, 60}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 2);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 2);
    const int steps = undo()->index();
    // The record is compared as well as the undo index: a layer moved without a step would leave
    // the index as it was. With two layers both are outermost, and there is none between them to
    // place.
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kHorizontalEqual), Command::Stopped);
    EXPECT_EQ(run(kHorizontal), Command::Stopped);
    EXPECT_EQ(undo()->index(), steps);
    EXPECT_EQ(record(), before);
}

TEST_F(ArrangeLayers, EqualGapsSpreadWidthsTenTwentyThirtyOverAHundred)
{
    // The selection spans 20..120, a width of 100, and the layers fill 10 + 20 + 30 = 60 of it.
    // The remaining 40 is shared by two gaps of 20, which gives 20..30, 50..70 and 90..120. Only
    // the middle layer has to move, from 40 to 50.
    const QList<bounds_d> rects {{20, 50, 30, 60}, {40, 100, 60, 110}, {90, 150, 120, 160}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 3);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 3);
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kHorizontalEqual), Command::Acted);
    ASSERT_TRUE(evaluated());
    const bounds_d a = boundsOf(layers[0]);
    const bounds_d b = boundsOf(layers[1]);
    const bounds_d c = boundsOf(layers[2]);
    EXPECT_DOUBLE_EQ(a.x1, 20.0) << "the leftmost keeps its left edge";
    EXPECT_DOUBLE_EQ(b.x1 - a.x2, 20.0);
    EXPECT_DOUBLE_EQ(c.x1 - b.x2, 20.0);
    EXPECT_DOUBLE_EQ(c.x2, 120.0);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Parameter Change"));
    expectRoundTrip(before, record());
}

TEST_F(ArrangeLayers, EqualGapsVerticallyKeepTheTopmostEdge)
{
    // The same sum turned upright: heights of 10, 20 and 30 in a span of 10..110 leave two gaps of
    // 20. The layers end at 10..20, 40..60 and 80..110, so the middle one goes down by 10.
    const QList<bounds_d> rects {{20, 10, 30, 20}, {100, 30, 110, 50}, {200, 80, 210, 110}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 3);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 3);
    EXPECT_EQ(run(kVerticalEqual), Command::Acted);
    ASSERT_TRUE(evaluated());
    const bounds_d a = boundsOf(layers[0]);
    const bounds_d b = boundsOf(layers[1]);
    const bounds_d c = boundsOf(layers[2]);
    EXPECT_DOUBLE_EQ(a.y1, 10.0);
    EXPECT_DOUBLE_EQ(b.y1 - a.y2, 20.0);
    EXPECT_DOUBLE_EQ(c.y1 - b.y2, 20.0);
}

TEST_F(ArrangeLayers, CentreStepsPutTheMiddleCentreHalfway)
{
    // The centres are at 30, 50 and 130. The outer two stay and the step between neighbours
    // becomes (130 - 30) / 2 = 50, which puts the middle centre at 80 and its layer at 70..90.
    const QList<bounds_d> rects {{20, 50, 40, 60}, {40, 100, 60, 110}, {120, 150, 140, 160}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 3);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 3);
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kHorizontal), Command::Acted);
    ASSERT_TRUE(evaluated());
    EXPECT_DOUBLE_EQ(middle(boundsOf(layers[0])).x, 30.0);
    EXPECT_DOUBLE_EQ(middle(boundsOf(layers[1])).x, 80.0);
    EXPECT_DOUBLE_EQ(middle(boundsOf(layers[2])).x, 130.0);
    expectRoundTrip(before, record());
}

TEST_F(ArrangeLayers, ThreeNodesOfOneLayerAreNotDistributedAndWriteNoNaN)
{
    openScene(true, 400, 300);
    Layer* layer = rectLayer({20, 50, 40, 60}, QStringLiteral("Layer"));
    // Three selected nodes share one layer: its own rectangle at 20..40 and two more at 60..70 and
    // 90..100. What counts for distributing is the number of layers, and here that is one.
    QList<Node*> nodes {layer->renderNode(0)};
    for (int i = 0; i < 2; ++i) {
        auto* extra = new StaticVirudiNode(new Graphic(filledRect({60.0 + 30 * i, 50, 70.0 + 30 * i, 60})));
        extra->init();
        m_scene->insertNode(extra);
        // The layer is assigned after the node has been inserted, so both already belong to the
        // same scene.
        extra->setLayer(layer);
        nodes.append(extra);
    }
    ASSERT_NE(viewport(), nullptr);
    ASSERT_TRUE(evaluated());
    core::selection()->setSelection(nodes, SelectionReplace);
    settle();
    // Makes sure that all three nodes reached the viewport's selection; otherwise the commands
    // might stop merely because too little was selected.
    ASSERT_EQ(m_viewport->selectionLayer()->nodes().size(), 3);
    const int steps = undo()->index();
    const QByteArray before = beforeRecord();
    // None of the runs may leave a step, so one index and one record taken before the loop serve
    // for all three.
    for (const QByteArray& id : {kHorizontal, kHorizontalEqual, kVerticalEqual})
        EXPECT_EQ(run(id), Command::Stopped) << id.constData();
    EXPECT_EQ(undo()->index(), steps);
    EXPECT_EQ(record(), before);
    EXPECT_TRUE(std::isfinite(position(layer).x) && std::isfinite(position(layer).y));
}

TEST_F(ArrangeLayers, CentrePivotPutsThePivotAtTheCentreOfTheContent)
{
    // Each layer gets the centre of its own content, (50, 25) and (230, 140), and not the centre
    // of the selection as a whole, which would be (130, 90).
    const QList<bounds_d> rects {{0, 0, 100, 50}, {200, 100, 260, 180}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 2);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 2);
    EXPECT_EQ(run(kPivot), Command::Acted);
    EXPECT_EQ(layers[0]->parameterValue(Layer::AnchorParameter).value<point_d>(), point_d(50, 25));
    EXPECT_EQ(layers[1]->parameterValue(Layer::AnchorParameter).value<point_d>(), point_d(230, 140));
}

TEST_F(ArrangeLayers, CentrePivotIsOneParameterChangeThatUndoesByteForByte)
{
    const QList<bounds_d> rects {{0, 0, 100, 50}, {200, 100, 260, 180}};
    const QList<Layer*> layers = sceneOf(rects);
    ASSERT_EQ(layers.size(), 2);
    pickAll(rects);
    ASSERT_EQ(selected().size(), 2);
    // Two layers change, yet the history may grow by one step only, so that a single undo restores
    // both pivots.
    const int steps = undo()->index();
    const QByteArray before = beforeRecord();
    EXPECT_EQ(run(kPivot), Command::Acted);
    EXPECT_EQ(undo()->index(), steps + 1) << "undo must take back the pivots, not an earlier edit";
    EXPECT_EQ(lastUndoName(), QStringLiteral("Parameter Change"));
    const QByteArray after = record();
    // Without this the round trip would prove nothing: a command that changed nothing would also
    // give equal records.
    EXPECT_NE(after, before);
    expectRoundTrip(before, after);

    // Nothing selected: nothing moves and no step is left.
    core::selection()->clearSelection();
    settle();
    // Read afresh, after the round trip and the cleared selection, so that the last check concerns
    // the second run alone.
    const int now = undo()->index();
    EXPECT_EQ(run(kPivot), Command::Stopped);
    EXPECT_EQ(undo()->index(), now);
}

// A program that opens with a project has a viewport panel nobody has
// clicked yet; the layer commands work on the active viewport, so that
// panel must be the active one from the start, while a panel made beside
// an active viewport leaves it active.
TEST_F(ArrangeLayers, AViewportPanelMadeWhileNoneIsActiveBecomesTheActiveViewport)
{
    const QList<bounds_d> rects {{50, 50, 100, 100}};
    ASSERT_EQ(sceneOf(rects).size(), 1);
    ViewportController* first = m_viewport;
    GuiManager* gui = core().gui();
    // Finds the controller whose widget is the one inside the given panel. A null panel, or one
    // without a controller in the manager's list, gives nullptr.
    auto controllerOf = [gui](Panel* panel) -> ViewportController* {
        for (ViewportController* c : gui->viewports())
            if (panel && c->widget() == panel->panelWidget())
                return c;
        return nullptr;
    };

    // The test owns the panel through the pointer, and the reset() below destroys it before the
    // second half begins, so that it plays no part there.
    std::unique_ptr<Panel> beside(gui->createPanel(QByteArrayLiteral("krel.panel.viewport")));
    ASSERT_NE(controllerOf(beside.get()), nullptr);
    EXPECT_EQ(gui->activeViewport(), first) << "an active viewport stays active";
    beside.reset();
    settle();

    // Stands for the program's start, when no viewport is active yet. The next panel is created in
    // that state.
    gui->setActiveViewport(nullptr);
    std::unique_ptr<Panel> panel(gui->createPanel(QByteArrayLiteral("krel.panel.viewport")));
    ViewportController* made = controllerOf(panel.get());
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(gui->activeViewport(), made) << "no click needed";

    panel.reset();
    settle();
    EXPECT_EQ(gui->activeViewport(), first) << "the window's own viewport takes over again";
    // Having the right active viewport is not enough in itself: a layer command must also work
    // through it, on the scene that was there before.
    pickAll(rects);
    EXPECT_EQ(run(kLeft), Command::Acted);
}

} // namespace arrangement_commands_test
} // namespace krel::test
