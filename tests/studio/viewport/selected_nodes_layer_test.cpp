// How the selection-following layers turn selection changes and cache
// events into their hooks, and how the selection gesture turns a drag into
// a selection operation.

#include "selection_fixture.h"

#include "studio/document/project.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/parameters/event_code.h"
#include "support/log_capture.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

namespace krel {
namespace selected_nodes_layer_test {

using test::SelectionScene;

// Logs every hook, the redraw requests it makes and the selection
// operations, which answer as told.
class OwnEvents : public IEventListener
{
public:
    explicit OwnEvents(QStringList* log) : m_log(log) {}
    void receiveEvent(int code, void*, void*, void*) override
    {
        // Codes other than these three are dropped, so the log holds nothing but hooks, redraws
        // and the two selection events. The events are logged by number, which is what the
        // expected lists spell as "148" and "149".
        if (code == RedrawRequested)
            m_log->append("redraw");
        else if (code == ViewportSelectionChanged || code == ViewportSelectionModified)
            m_log->append(QString::number(code));
    }

private:
    QStringList* m_log;
};

// The layer under test and the recorder in one. It listens to itself, so the events it sends land
// in the same log as its hooks and a test can compare the order of both in a single list.
class HookLayer : public ViewportSelectionLayer
{
public:
    explicit HookLayer(QStringList* log) : ViewportSelectionLayer("krel.test.hooks"), m_log(log), m_own(log)
    {
        addEventListener(&m_own, "self");
    }
    // The layer was given a bare pointer to a member. The member is destroyed before the base
    // class part, so it is unregistered here while both still exist.
    ~HookLayer() override { removeEventListener(&m_own); }

    void selectionWillChange() override { m_log->append("will"); }
    void nodeSelectionAdded(SceneNodeCache* cache, const GraphicMask& mask) override
    {
        m_log->append("added");
        masks.append(mask);
        addedCaches.append(cache);
    }
    void nodeSelectionRemoved(SceneNodeCache* cache) override
    {
        // Records whether the base class still lists the cache while the hook runs. An ordinary
        // deselection logs "removed", a deleted cache "removed(listed)".
        m_log->append(nodes().contains(cache) ? "removed(listed)" : "removed");
    }
    void nodeSelectionModified(SceneNodeCache*, const GraphicMask&) override { m_log->append("modified"); }
    void componentSelectionModified(SceneNodeCache*, const GraphicMask&) override { m_log->append("component"); }
    void nodeModified(SceneNodeCache* cache) override
    {
        // The base runs first, so whatever it sends is logged ahead of "nodeModified".
        ViewportSelectionLayer::nodeModified(cache);
        m_log->append("nodeModified");
    }
    void selectionDidChange() override
    {
        // As in nodeModified, the base goes first, which puts anything it sends before "did".
        ViewportSelectionLayer::selectionDidChange();
        m_log->append("did");
    }
    void nodesModified() override { m_log->append("nodesModified"); }

    bool makeRectSelect(const rect_d& r, const Qt::KeyboardModifiers&, bool tolerant) override
    {
        // The four numbers are the raw members of the rectangle in their stored order, followed by
        // the tolerant flag as 0 or 1.
        m_log->append(QStringLiteral("rect %1 %2 %3 %4 %5").arg(r.x1).arg(r.y1).arg(r.x2).arg(r.y2).arg(tolerant));
        return answer;
    }
    bool makeEllipseSelect(const rect_d& r, const Qt::KeyboardModifiers&, bool) override
    {
        m_log->append(QStringLiteral("ellipse %1 %2 %3 %4").arg(r.x1).arg(r.y1).arg(r.x2).arg(r.y2));
        return answer;
    }
    bool makePolygonSelect(const QPolygonF& p, const Qt::KeyboardModifiers&, bool) override
    {
        m_log->append(QStringLiteral("polygon %1").arg(p.size()));
        return answer;
    }
    bool commitPaintSelect(const Qt::KeyboardModifiers&) override
    {
        m_log->append("commit");
        return answer;
    }

    // Returned by each of the four selection operations. Setting it to false lets a test see how
    // the gesture passes on an operation that selected nothing.
    bool answer = true;
    QList<GraphicMask> masks;
    // Filled in step with masks: the same index in both lists belongs to the same
    // nodeSelectionAdded call.
    QList<SceneNodeCache*> addedCaches;

private:
    QStringList* m_log;
    OwnEvents m_own;
};

class SelectedNodes : public ::testing::Test
{
protected:
    // Makes two vector layers and a raster, none of them overlapping. Passing false leaves the
    // viewport without the scene, for the test of a missing scene cache. The log is emptied last,
    // so that tests don't see what adding the hook layer caused.
    void build(bool showScene = true)
    {
        first = t.vectorLayer(test::rectGraphic(10, 10, 40, 40));
        second = t.vectorLayer(test::rectGraphic(100, 10, 40, 40));
        raster = t.rasterLayer(Color(1, 0, 0, 0, 1), point_d(200, 10), 20, 20);
        t.show(showScene);
        hooks = new HookLayer(&log);
        t.c->addLayer(hooks, ViewportController::AboveCategory);
        log.clear();
    }

    // Outlives the scene: the hooks log into it until the controller goes.
    QStringList log;
    SelectionScene t;
    Layer* first = nullptr;
    Layer* second = nullptr;
    Layer* raster = nullptr;
    // Handed to the controller in build() and not deleted by the fixture.
    HookLayer* hooks = nullptr;
};

TEST_F(SelectedNodes, ASelectionChangeRunsTheHooksInTheirFixedOrder)
{
    build();
    // Selecting the first node beforehand gives the next change one node to remove and one to add,
    // so both hooks have to run.
    t.selection.setSelection(t.render(first), SelectionReplace);
    log.clear();
    t.selection.setSelection(t.render(second), SelectionReplace);
    // "removed" without "(listed)" shows that the cache has already left nodes() when its hook
    // runs. Removals come before additions, the batch hook follows them, and the redraw is
    // requested only after "did".
    const QStringList expected = {"will", "removed", "added", "nodesModified", "148", "did", "redraw"};
    EXPECT_EQ(log, expected);
    EXPECT_EQ(hooks->nodes(), QList<SceneNodeCache*>({t.cacheOf(t.render(second))}));

    // A node staying selected is announced as modified.
    log.clear();
    t.selection.setSelection(t.render(first), SelectionAdd);
    EXPECT_TRUE(log.contains("modified"));
}

TEST_F(SelectedNodes, DeselectingAnUntrackedNodeCallsOnlyTheWillAndDidPair)
{
    build();
    SelectionManager::SelectionData data;
    // Neither node was taken up by the layer: the second was never selected and the other is the
    // scene itself. The signal is emitted by hand because the manager's own selection does not
    // change here. Neither "nodesModified" nor "redraw" is expected, since no tracked node was
    // touched.
    data.removed = {t.render(second), &t.s.scene};
    emit t.selection.nodeSelectionChanged(data);
    EXPECT_EQ(log, QStringList({"will", "148", "did"}));
}

TEST_F(SelectedNodes, WithoutAProjectTheInitialSelectionIsLeftAlone)
{
    build();
    t.selection.setSelection(t.render(first), SelectionReplace);
    // Taking the scene away empties the layer's list, while the manager still has the first node
    // selected. Since no project is current, putting the scene back does not read that selection
    // again. ASceneSwitchRebuildsTheListFromTheCurrentSelection covers the case with a project.
    t.c->setCache(nullptr, GraphAddress());
    log.clear();
    t.c->setCache(t.s.cache.get(), GraphAddress());
    EXPECT_FALSE(log.contains("will"));
    EXPECT_TRUE(hooks->nodes().isEmpty());
}

TEST_F(SelectedNodes, WithoutASceneCacheItLogsAndRedrawsTheWholeLayer)
{
    build(false);
    test::LogCapture capture;
    t.selection.setSelection(t.render(first), SelectionReplace);
    EXPECT_TRUE(capture.containsPart("No cache"));
    // The change stops after "will": without a cache there is no node to add, and neither the
    // selection event nor "did" follows.
    EXPECT_EQ(log, QStringList({"will", "redraw"}));
    EXPECT_TRUE(hooks->nodes().isEmpty());
}

TEST_F(SelectedNodes, RasterLayersInPointModeAndEveryNodeInLayerModeComeWithEmptyMasks)
{
    build();
    // The points stay stored with the node when the selection is cleared. Selecting the node again
    // below brings them back as a filled mask, which is what sets it apart from the raster.
    t.selectComponents(first, PointComponent, {0, 1});
    t.selection.clearSelection();
    hooks->masks.clear();
    hooks->addedCaches.clear();
    t.selection.setSelection(QList<Node*>{t.render(first), t.render(raster)}, SelectionReplace);
    ASSERT_EQ(hooks->masks.size(), 2);
    const int vector = hooks->addedCaches.indexOf(t.cacheOf(t.render(first)));
    // indexOf gives -1 for a cache that was not announced, which must not be used as an index
    // below.
    ASSERT_GE(vector, 0);
    EXPECT_TRUE(hooks->masks.at(vector).hasSelection());
    // The order of the two additions is left open. With two entries, 1 - vector is the other one:
    // if the vector layer came at 1, the raster is at 0.
    EXPECT_FALSE(hooks->masks.at(1 - vector).hasSelection());

    t.selection.clearSelection();
    // The mode is changed while nothing is selected, so the masks collected below come from the
    // new selection alone. The vector layer still has its stored points, yet its mask must now be
    // empty too.
    t.selection.setSelectionMode(LayerComponent);
    hooks->masks.clear();
    t.selection.setSelection(QList<Node*>{t.render(first), t.render(raster)}, SelectionReplace);
    ASSERT_EQ(hooks->masks.size(), 2);
    EXPECT_FALSE(hooks->masks.at(0).hasSelection());
    EXPECT_FALSE(hooks->masks.at(1).hasSelection());
}

TEST_F(SelectedNodes, ADeletedCacheIsAnnouncedWhileStillListed)
{
    build();
    t.selection.setSelection(t.render(first), SelectionReplace);
    SceneNodeCache* cache = t.cacheOf(t.render(first));
    log.clear();
    // Only the event is sent. The cache object itself stays alive, so the pointer remains valid
    // for the checks.
    cache->dispatchEvent(CacheDeleted, nullptr, nullptr);
    // Here the hook runs before the cache leaves the list, unlike in an ordinary deselection, and
    // the redraw comes before the selection event instead of after "did".
    EXPECT_EQ(log, QStringList({"will", "removed(listed)", "redraw", "148", "did"}));
    EXPECT_TRUE(hooks->nodes().isEmpty());
}

TEST_F(SelectedNodes, ANodeSelectedBeforeTheSceneMadeItsCacheIsTakenUpWhenTheCacheComes)
{
    build();
    // Layers made while the scene evaluates get their caches when the pass
    // ends; one of them is selected before that, as the draw tool does
    // with the layer it makes.
    t.s.cache->setIsEvaluating(true);
    Layer* late = t.vectorLayer(test::rectGraphic(300, 10, 40, 40));
    Layer* other = t.vectorLayer(test::rectGraphic(400, 10, 40, 40));
    // Makes sure the test really starts without a cache. If the layer already had one, the
    // selection below would be an ordinary addition.
    ASSERT_EQ(t.cacheOf(late), nullptr);
    log.clear();
    t.selection.setSelection(late, SelectionReplace);
    EXPECT_TRUE(hooks->nodes().isEmpty());
    EXPECT_FALSE(log.contains("added"));

    log.clear();
    // Ending the evaluation creates the missing caches, and with them the pending selection is
    // taken up without any further call to the manager.
    t.s.cache->setIsEvaluating(false);
    SceneNodeCache* cache = t.cacheOf(late);
    ASSERT_NE(cache, nullptr);
    ASSERT_NE(t.cacheOf(other), nullptr);
    EXPECT_EQ(hooks->nodes(), QList<SceneNodeCache*>({cache})) << "the unselected layer is left alone";
    const int from = log.indexOf("will");
    ASSERT_GE(from, 0);
    // Ending the pass may log other entries around the change, so only the six from "will" on are
    // compared. They are the same as for an ordinary selection without a removal. The count below
    // rules out a second addition elsewhere in the log.
    EXPECT_EQ(log.mid(from, 6), QStringList({"will", "added", "nodesModified", "148", "did", "redraw"}));
    EXPECT_EQ(log.count("added"), 1);
    // The selection layer follows it too: presses see the layer as selected.
    EXPECT_EQ(t.layer->selectedLayerCaches(), QList<LayerCache*>({t.layerCache(late)}));

    // Deselecting it runs the removal as for any tracked node.
    log.clear();
    t.selection.clearSelection();
    EXPECT_TRUE(log.contains("removed"));
    EXPECT_TRUE(hooks->nodes().isEmpty());
}

TEST_F(SelectedNodes, CleanCachesRedrawAlwaysModifiedOnesOnlyWhenAsked)
{
    build();
    t.selection.setSelection(t.render(first), SelectionReplace);
    SceneNodeCache* cache = t.cacheOf(t.render(first));
    // With the flag off, the clean event must still end in a redraw, while code 99 runs the same
    // hooks and stops short of it. Turning the flag on adds the redraw for that code too.
    hooks->setRedrawAfterSelection(false);
    log.clear();
    cache->dispatchEvent(CacheClean, nullptr, nullptr);
    EXPECT_EQ(log, QStringList({"149", "nodeModified", "nodesModified", "redraw"}));
    log.clear();
    cache->dispatchEvent(99, nullptr, nullptr);
    EXPECT_EQ(log, QStringList({"149", "nodeModified", "nodesModified"}));
    hooks->setRedrawAfterSelection(true);
    log.clear();
    cache->dispatchEvent(99, nullptr, nullptr);
    EXPECT_TRUE(log.contains("redraw"));
}

// A pass that cleans many selected caches tells each one, and ends the
// batch once, when the scene itself is clean: rebuilding after each node
// costs the square of their count when thousands are selected. The bounds
// the selection layer keeps still follow what the pass made.
TEST_F(SelectedNodes, APassCleaningSelectedCachesEndsWithOneNodesModified)
{
    build();
    t.selection.setSelection(QList<Node*>{t.render(first), t.render(second)}, SelectionReplace);
    // The selected rectangles reach from x 10 to 140 and down to y 50 at this point. The new
    // graphic for the second node spans 100 to 240 and 10 to 100, so the right and bottom edges
    // must move while the left one, which comes from the first node, stays.
    const bounds_d before = t.layer->selectionLayerBounds();
    t.render(second)->graphic = test::rectGraphic(100, 10, 140, 90);
    SceneNodeCache* a = t.cacheOf(t.render(first));
    SceneNodeCache* b = t.cacheOf(t.render(second));
    log.clear();
    // The scene is made dirty along with the two nodes, so that it becomes clean again in the same
    // pass and can end the batch.
    for (NodeCache* cache : {static_cast<NodeCache*>(t.s.cache.get()), static_cast<NodeCache*>(a),
                             static_cast<NodeCache*>(b)})
        cache->forceDirty(NodeCache::DirtyEvaluate);
    t.s.pass();
    EXPECT_EQ(log.count("nodeModified"), 2);
    ASSERT_EQ(log.count("nodesModified"), 1) << log.join(' ').toStdString();
    // The batch hook has to come after the last node's own hook, and a redraw after the batch
    // hook, or the layer would be drawn from a half updated state.
    EXPECT_LT(log.lastIndexOf("nodeModified"), log.indexOf("nodesModified"));
    EXPECT_GT(log.lastIndexOf("redraw"), log.indexOf("nodesModified"));
    const bounds_d after = t.layer->selectionLayerBounds();
    EXPECT_DOUBLE_EQ(after.x1, before.x1);
    EXPECT_GE(after.x2, 240.0);
    EXPECT_GE(after.y2, 100.0);
    // Runs anything that was queued for later. A batch already ended by the scene must not be
    // ended a second time from here.
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("nodesModified"), 1) << "nothing is left for the event loop";

    // A pass that ends otherwise, with the scene still unclean, ends the
    // batch once control is back in the event loop.
    log.clear();
    // With the scene left dirty, the two clean events below cannot be closed by it. Both nodes are
    // told at once, but "nodesModified" waits for processEvents.
    t.s.cache->forceDirty(NodeCache::DirtyEvaluate);
    a->dispatchEvent(CacheClean, nullptr, nullptr);
    b->dispatchEvent(CacheClean, nullptr, nullptr);
    EXPECT_EQ(log.count("nodeModified"), 2);
    EXPECT_EQ(log.count("nodesModified"), 0);
    QCoreApplication::processEvents();
    EXPECT_EQ(log.count("nodesModified"), 1);
    // The batch is already over, so the scene becoming clean afterwards adds nothing.
    t.s.cache->markClean();
    EXPECT_EQ(log.count("nodesModified"), 1);
}

TEST_F(SelectedNodes, ASceneSwitchRebuildsTheListFromTheCurrentSelection)
{
    build();
    Project project;
    Project::setCurrent(&project);
    t.selectComponents(first, PointComponent, {1});
    t.selection.setSelection(t.render(raster), SelectionAdd);
    // The mode changes while both nodes are selected, so the rebuild has to work with a mode other
    // than the one the point was chosen in.
    t.selection.setSelectionMode(LayerComponent);
    t.c->setCache(nullptr, GraphAddress());
    EXPECT_TRUE(hooks->nodes().isEmpty());
    hooks->masks.clear();
    hooks->addedCaches.clear();
    log.clear();
    t.c->setCache(t.s.cache.get(), GraphAddress());
    // Both nodes are listed again although only one of them is announced below, so a layer that
    // needs every node has to read nodes() and not count on nodeSelectionAdded alone.
    EXPECT_EQ(hooks->nodes().size(), 2);
    // Only the vector node is announced, with its stored mask of the
    // current mode even in layer mode.
    ASSERT_EQ(hooks->addedCaches.size(), 1);
    EXPECT_EQ(hooks->addedCaches.at(0), t.cacheOf(t.render(first)));
    EXPECT_EQ(hooks->masks.at(0).component, LayerComponent);
    // The rest of the log is compared to its end. Unlike in an ordinary change, "nodesModified"
    // comes after "did", and no redraw follows.
    EXPECT_EQ(log.mid(log.indexOf("will")),
              QStringList({"will", "added", "148", "did", "nodesModified"}));
    // The project lives on this function's stack, so it must stop being the current one before the
    // function returns.
    Project::setCurrent(nullptr);
}

// ---- The gesture ----

class Gesture : public SelectedNodes
{
protected:
    void SetUp() override { build(); }
    // Presses at the first point, moves through the others and releases at the last one, so the
    // list needs at least one point. The release event is handed back through out for the checks
    // on its type and result.
    void drag(std::initializer_list<point_i> points, Qt::KeyboardModifiers mods, ViewportMouseEvent* out)
    {
        const point_i first = *points.begin();
        ViewportMouseEvent press = t.event(QEvent::MouseButtonPress, first.x, first.y, Qt::LeftButton,
                                           Qt::LeftButton, mods);
        hooks->mousePressEvent(&press);
        point_i last = first;
        for (auto it = points.begin() + 1; it != points.end(); ++it) {
            ViewportMouseEvent move = t.event(QEvent::MouseMove, it->x, it->y, Qt::NoButton, Qt::LeftButton, mods);
            hooks->mouseMoveEvent(&move);
            last = *it;
        }
        *out = t.event(QEvent::MouseButtonRelease, last.x, last.y, Qt::LeftButton, Qt::NoButton, mods);
        // Set in advance, so that finding it false after the release proves that the layer cleared
        // it. A result that is still true may simply have been left alone.
        out->setMadeSelection(true);
        hooks->mouseReleaseEvent(out);
    }
    // The selection operations alone, in order. Hooks and redraws that a drag also logs are left
    // out.
    QStringList operations() const
    {
        QStringList out;
        for (const QString& line : log)
            if (line.startsWith("rect") || line.startsWith("ellipse") || line.startsWith("polygon")
                || line == "commit")
                out.append(line);
        return out;
    }
};

TEST_F(Gesture, ARectangleDragHandsOverTheNormalisedRectangle)
{
    ViewportMouseEvent e = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    t.c->setIsTolerent(true);
    drag({{50, 60}, {30, 30}, {20, 40}}, Qt::NoModifier, &e);
    // The press at (50, 60) and the end at (20, 40) give the top left corner (20, 40), then the
    // width 50 - 20 = 30 and the height 60 - 40 = 20. The point (30, 30) passed on the way leaves
    // no trace, and the last 1 is the tolerant setting.
    EXPECT_EQ(operations(), QStringList({"rect 20 40 30 20 1"}));
    EXPECT_EQ(e.selectionType(), int(ViewportMouseEvent::MarqueeSelection));
    EXPECT_TRUE(e.madeSelection());
    EXPECT_FALSE(hooks->isDragging());

    log.clear();
    hooks->answer = false;
    drag({{50, 60}, {20, 40}}, Qt::NoModifier, &e);
    EXPECT_FALSE(e.madeSelection());
}

TEST_F(Gesture, ARectangleEndingOnThePressRowSelectsNothing)
{
    ViewportMouseEvent e = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The drag is 40 by 20 pixels in between, but it ends on the row of the press and so has no
    // height. Only the end point counts.
    drag({{10, 10}, {50, 30}, {50, 10}}, Qt::NoModifier, &e);
    EXPECT_TRUE(operations().isEmpty());
    EXPECT_FALSE(e.madeSelection());
    EXPECT_EQ(e.selectionType(), 0);
}

TEST_F(Gesture, AnEllipseIsCentredOnThePress)
{
    t.c->setMarqueeMode(EllipseMarquee);
    ViewportMouseEvent e = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    drag({{100, 100}, {130, 120}}, Qt::NoModifier, &e);
    // The end lies 30 right of the press and 20 below it. These are the half axes, so the box
    // starts at (100 - 30, 100 - 20) and measures 60 by 40.
    EXPECT_EQ(operations(), QStringList({"ellipse 70 80 60 40"}));
    EXPECT_EQ(e.selectionType(), int(ViewportMouseEvent::EllipseSelection));
}

TEST_F(Gesture, ALassoNeedsThreePoints)
{
    t.c->setMarqueeMode(LassoMarquee);
    ViewportMouseEvent e = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The press and one move make two points. The release adds none, as the count of 3 for the
    // longer drag below confirms.
    drag({{10, 10}, {60, 10}}, Qt::NoModifier, &e);
    EXPECT_TRUE(operations().isEmpty());
    EXPECT_FALSE(e.madeSelection());
    drag({{10, 10}, {60, 10}, {60, 60}}, Qt::NoModifier, &e);
    EXPECT_EQ(operations(), QStringList({"polygon 3"}));
    EXPECT_EQ(e.selectionType(), int(ViewportMouseEvent::PolygonSelection));
}

TEST_F(Gesture, HoldingBResizesTheBrushAndCommitsNothing)
{
    t.c->setMarqueeMode(PaintMarquee);
    ASSERT_EQ(t.c->paintSelectionRadius(), 20);
    ViewportMouseEvent press = t.event(QEvent::MouseButtonPress, 300, 100, Qt::LeftButton, Qt::LeftButton,
                                       Qt::NoModifier);
    hooks->mousePressEvent(&press);
    QKeyEvent b(QEvent::KeyPress, Qt::Key_B, Qt::NoModifier);
    EXPECT_TRUE(hooks->keyPressEvent(&b));
    struct Step
    {
        int x;
        int radius;
    };
    // The radius is the starting 20 plus the distance moved right of the press at x 300, kept
    // between 1 and 500. So 330 gives 50, 0 would give -280 and stops at 1, and 900 would give 620
    // and stops at 500. The last step, 310, gives 30 because it is measured from the press again,
    // not from the step before.
    for (const Step& step : {Step{330, 50}, Step{0, 1}, Step{900, 500}, Step{310, 30}}) {
        ViewportMouseEvent move = t.event(QEvent::MouseMove, step.x, 100, Qt::NoButton, Qt::LeftButton,
                                          Qt::NoModifier);
        hooks->mouseMoveEvent(&move);
        EXPECT_EQ(t.c->paintSelectionRadius(), step.radius) << step.x;
        EXPECT_EQ(hooks->paintRadius(), step.radius) << step.x;
    }
    ViewportMouseEvent release = t.event(QEvent::MouseButtonRelease, 310, 100, Qt::LeftButton, Qt::NoButton,
                                         Qt::NoModifier);
    hooks->mouseReleaseEvent(&release);
    // The release ends a resize, not a stroke, so it must neither commit nor give the event a
    // selection type.
    EXPECT_TRUE(operations().isEmpty());
    EXPECT_EQ(release.selectionType(), 0);
    QKeyEvent up(QEvent::KeyRelease, Qt::Key_B, Qt::NoModifier);
    EXPECT_TRUE(hooks->keyReleaseEvent(&up));
    EXPECT_FALSE(hooks->isAdjustingRadius());
}

TEST_F(Gesture, APaintDragEndingFourPixelsFromItsStartCommitsNothing)
{
    t.c->setMarqueeMode(PaintMarquee);
    ViewportMouseEvent e = t.event(QEvent::MouseMove, 0, 0, Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    // The stroke travels far but ends 4 pixels beside the press, and only that last distance
    // decides. madeSelection is still true below because the release leaves the value set by
    // drag() alone.
    drag({{100, 100}, {200, 200}, {300, 100}, {104, 100}}, Qt::NoModifier, &e);
    EXPECT_TRUE(operations().isEmpty());
    EXPECT_TRUE(e.madeSelection());
    // Three pixels further down, the end is 5 pixels from the press in a straight line, which is
    // enough to commit.
    drag({{100, 100}, {200, 200}, {104, 103}}, Qt::NoModifier, &e);
    EXPECT_EQ(operations(), QStringList({"commit"}));
    EXPECT_EQ(e.selectionType(), int(ViewportMouseEvent::PaintSelection));
}

TEST_F(Gesture, TheBoundsFollowTheShapeBeingDrawn)
{
    ViewportMouseEvent press = t.event(QEvent::MouseButtonPress, 50, 60, Qt::LeftButton, Qt::LeftButton,
                                       Qt::NoModifier);
    hooks->mousePressEvent(&press);
    ViewportMouseEvent move = t.event(QEvent::MouseMove, 20, 40, Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    hooks->mouseMoveEvent(&move);
    // The box runs from the end (20, 40) to the press (50, 60), with 2 pixels added at the left
    // and top only.
    EXPECT_EQ(hooks->bounds(), bounds_i(18, 38, 50, 60));
    // The mode is switched in the middle of the drag, so the same move event now describes a
    // brush. Its bounds are centred on the pointer and reach the radius of 20 plus 2 pixels to
    // each side.
    t.c->setMarqueeMode(PaintMarquee);
    hooks->mouseMoveEvent(&move);
    EXPECT_EQ(hooks->bounds(), bounds_i(20 - 22, 40 - 22, 20 + 22, 40 + 22));
    ViewportMouseEvent release = t.event(QEvent::MouseButtonRelease, 20, 40, Qt::LeftButton, Qt::NoButton,
                                         Qt::NoModifier);
    hooks->mouseReleaseEvent(&release);
    // Once the drag is over there is no shape left to cover.
    EXPECT_FALSE(hooks->bounds().isValid());
}

} // namespace selected_nodes_layer_test
} // namespace krel
