// The layer panel's model in the running program: its columns and values,
// its notifications while the scene changes under it (checked by Qt's model
// tester), drops of layers, library items, images and damaged payloads,
// and the preview refresh that waits for the scene cache to rest.

#include "layer_panel_fixture.h"
#include "studio/core/core.h"

#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/commands/graph_utils.h"
#include "studio/graph/node_drag.h"
#include "studio/parameters/event_code.h"
#include "support/event_loop.h"

#include <QDataStream>
#include <QElapsedTimer>
#include <QMimeData>
#include <QPainter>
#include <QSignalSpy>

#include <cstdlib>
#include <functional>

namespace krel::test {
using namespace krel::standard;
namespace layer_model_test {

// Adds the drag payload and the two ways of delivering it. layerDrag builds a payload from layers;
// drop hands it straight to the model with a chosen row, while dropAt sends it through the
// viewport, so that the view works out row and parent from the position. Both delivery helpers
// take ownership of the payload, so a payload can be used once.
class LayerModelTest : public LayerPanelTest
{
protected:
    QMimeData* layerDrag(const QList<Layer*>& layers)
    {
        // The result is a heap object with no owner; passing it to drop or dropAt ends its life.
        QModelIndexList indexes;
        for (Layer* l : layers) {
            // Every column of a row counts once.
            indexes << model()->indexForLayer(l) << model()->indexForLayer(l).siblingAtColumn(lockColumn());
        }
        return model()->mimeData(indexes);
    }
    // A null onto becomes the invalid index, which stands for the root level. Row −1 means no
    // particular place between rows: onto the given row, or into empty space when there is no
    // parent.
    bool drop(QMimeData* data, int row, Layer* onto)
    {
        // dropMimeData leaves the payload with its caller, so it is released here, including for
        // payloads the model refuses.
        std::unique_ptr<QMimeData> owned(data);
        const bool done = model()->dropMimeData(data, Qt::MoveAction, row, 0,
                                                onto ? model()->indexForLayer(onto) : QModelIndex());
        // Work the drop has queued runs before the caller looks at names, rows or records.
        settle();
        return done;
    }
    QList<Layer*> fiveRoots()
    {
        QList<Layer*> made;
        for (const char* name : {"A", "B", "C", "D", "E"})
            made << layer(QString::fromLatin1(name));
        return made;
    }
    // The drop event a person's release over the viewport gives.
    void dropAt(QMimeData* data, const QPoint& at)
    {
        // The three events hold the bare pointer, so the payload has to outlive the last of them.
        std::unique_ptr<QMimeData> owned(data);
        QWidget* vp = tree()->viewport();
        // Enter and move come before the drop, as in a real drag, so that the view has seen the
        // payload and the position by the time of the release.
        QDragEnterEvent enter(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &enter);
        QDragMoveEvent move(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &move);
        QDropEvent dropEvent(at, Qt::MoveAction | Qt::CopyAction, data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(vp, &dropEvent);
        settle();
    }
};

TEST_F(LayerModelTest, ColumnsFollowTheChannelsWithTheirValuesAndTips)
{
    Scene* scene = openScene();
    scene->addChannel(SceneChannel(QStringLiteral("Two"), RGBA8, 2));
    scene->addChannel(SceneChannel(QStringLiteral("Three"), RGBA8, 4));
    Layer* drawn = drawnLayer(QStringLiteral("Drawn"));
    Layer* empty = layer(QStringLiteral("Empty"));
    showPanel();
    LayerModel* m = model();
    // A new scene brings one channel of its own, so the two added here make three.
    ASSERT_EQ(scene->channelCount(), 3);
    // One name column, one preview column per channel, then lock, visibility and bolts: 1 + 3 + 3
    // = 7. That puts the previews at 1 to 3, the lock at 4, the visibility at 5 and the bolts at
    // 6.
    EXPECT_EQ(m->columnCount(), 7);
    EXPECT_EQ(m->rowCount(), 2);

    const QModelIndex d = m->indexForLayer(drawn);
    const QModelIndex e = m->indexForLayer(empty);
    EXPECT_EQ(d.data(Qt::DisplayRole).toString(), QStringLiteral("Drawn"));
    EXPECT_EQ(d.data(Qt::ToolTipRole).toString(), QStringLiteral("Drawn"));
    EXPECT_EQ(d.siblingAtColumn(2).data(Qt::ToolTipRole).toString(), QStringLiteral("Preview"));
    EXPECT_EQ(d.siblingAtColumn(4).data(Qt::ToolTipRole).toString(), QStringLiteral("Locked"));
    EXPECT_EQ(d.siblingAtColumn(5).data(Qt::ToolTipRole).toString(), QStringLiteral("Hidden"));
    EXPECT_EQ(d.siblingAtColumn(6).data(Qt::ToolTipRole).toString(), QStringLiteral("Bolts"));
    EXPECT_EQ(d.siblingAtColumn(4).data().toBool(), false);
    // The visibility cell carries the enum as an integer: 0 for a new layer, and the 2 written
    // further down arrives as Layer::Always.
    EXPECT_EQ(d.siblingAtColumn(5).data().toInt(), 0);
    EXPECT_EQ(d.siblingAtColumn(6).data().toBool(), true);
    // The preview column gives no display value; its picture comes from the delegate's paint.
    EXPECT_FALSE(d.siblingAtColumn(2).data().isValid());
    EXPECT_EQ(d.data(Qt::SizeHintRole).toSize(), QSize(32, 32));
    // The name's colour tells layers with content from empty ones: white for the drawn layer, grey
    // for the one without a render node.
    EXPECT_EQ(d.data(Qt::ForegroundRole).value<QColor>(), QColor(Qt::white));
    EXPECT_EQ(e.data(Qt::ForegroundRole).value<QColor>(), QColor(170, 170, 170));

    EXPECT_EQ(m->headerData(2, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Channel 2 Preview"));
    // Asked with the vertical orientation, section 0 still answers with the name column's tip.
    EXPECT_EQ(m->headerData(0, Qt::Vertical, Qt::ToolTipRole).toString(), QStringLiteral("Layer Name"));
    EXPECT_EQ(m->headerData(4, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Locked"));
    EXPECT_EQ(m->headerData(5, Qt::Horizontal, Qt::ToolTipRole).toString(), QStringLiteral("Visibility"));
    EXPECT_EQ(m->headerData(6, Qt::Horizontal, Qt::DisplayRole).toString(), QStringLiteral("Bolts"));
    EXPECT_EQ(m->headerData(3, Qt::Horizontal, Qt::DisplayRole).toString(), QString());
    EXPECT_FALSE(m->headerData(3, Qt::Horizontal, Qt::FontRole).isValid());

    // The invalid index must accept drops, or layers could not be released at the root level or
    // below the last row.
    EXPECT_EQ(m->flags(QModelIndex()), Qt::ItemIsDropEnabled);
    EXPECT_TRUE(m->flags(d) & Qt::ItemIsEditable);
    // The flag keeps the view from opening a text editor on the lock cell. It does not bar
    // setData, which accepts a lock value below.
    EXPECT_FALSE(m->flags(d.siblingAtColumn(4)) & Qt::ItemIsEditable);
    EXPECT_TRUE(m->flags(d.siblingAtColumn(4)) & Qt::ItemIsDragEnabled);
    EXPECT_EQ(m->mimeTypes(), QStringList({QStringLiteral("application/x-krelnode"),
                                           QStringLiteral("application/x-krellibraryitem")}));

    // Edits through the Edit role reach the layer; other roles and columns
    // are refused.
    EXPECT_TRUE(m->setData(d, QStringLiteral("Renamed"), Qt::EditRole));
    EXPECT_EQ(drawn->name(), QStringLiteral("Renamed"));
    EXPECT_FALSE(m->setData(d, QStringLiteral("X"), Qt::DisplayRole));
    EXPECT_FALSE(m->setData(d.siblingAtColumn(2), 1, Qt::EditRole));
    EXPECT_TRUE(m->setData(d.siblingAtColumn(4), true, Qt::EditRole));
    EXPECT_TRUE(drawn->isLocked());
    EXPECT_TRUE(m->setData(d.siblingAtColumn(5), 2, Qt::EditRole));
    EXPECT_EQ(drawn->visibilty(), Layer::Always);
}

TEST_F(LayerModelTest, NotificationsStayBalancedThroughEveryChangeOfTheTree)
{
    // The tree starts with five root layers and one child, so that the changes below cover
    // inserts, moves among the roots, moves between parents and a removal.
    Scene* scene = openScene();
    QList<Layer*> roots = fiveRoots();
    Layer* child = layer(QStringLiteral("Child"), roots[0]);
    showPanel();
    // Attached once the panel shows the scene, the tester follows each signal from here on. In
    // Fatal mode a begin without its end, or a row count that disagrees with the signals, aborts
    // the run at the change that caused it.
    QAbstractItemModelTester tester(model(), QAbstractItemModelTester::FailureReportingMode::Fatal);

    Layer* added = layer(QStringLiteral("Added"), roots[1]);
    EXPECT_EQ(model()->rowCount(model()->indexForLayer(roots[1])), 1);
    Layer* front = scene->createLayer(nullptr);
    // Five roots and the new one; Child and Added lie under other layers and are not counted at
    // the root.
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(model()->indexForLayer(front).row(), 0);

    // With the new layer F in front, the roots go from F A B C D E to F B C D A E, and the next
    // move gives F E B C D A.
    scene->moveLayerToIndex(roots[0], 4);
    scene->moveLayerToIndex(roots[4], 1);
    // Index 99 lies far past the six roots. The layer must remain a root and the model must still
    // agree with the scene about its row.
    scene->moveLayerToIndex(roots[2], 99);
    child->setParentLayer(roots[3], 0);
    // Added leaves B before B is deleted, so it survives: seven roots now, six after the deletion.
    added->setParentLayer(nullptr, 2);
    EXPECT_EQ(model()->rowCount(), 7);
    GraphUtils::deleteNodes({roots[1]});
    settle();
    EXPECT_EQ(model()->rowCount(), 6);
    // The model's rows name the scene's layers in order.
    for (int r = 0; r < model()->rowCount(); ++r)
        EXPECT_EQ(model()->layerForIndex(model()->index(r, 0)), scene->rootLayerAtIndex(r));
    EXPECT_EQ(model()->layerForIndex(model()->index(0, 0, model()->indexForLayer(roots[3]))), child);

    scene->addChannel(SceneChannel(QStringLiteral("Two"), RGBA8, 2));
    // The new channel adds one preview column: 1 + 2 + 3 = 6. Taking it away leads back to 5.
    EXPECT_EQ(model()->columnCount(), 6);
    scene->removeChannel(1);
    EXPECT_EQ(model()->columnCount(), 5);
}

TEST_F(LayerModelTest, RowsKeepTheirExpansionAcrossAReset)
{
    Scene* scene = openScene();
    Layer* open = layer(QStringLiteral("Open"));
    layer(QStringLiteral("Inside"), open);
    Layer* shut = layer(QStringLiteral("Shut"));
    layer(QStringLiteral("Inside too"), shut);
    showPanel();
    // Expanding and collapsing in the view writes the state to the layer itself, which the checks
    // below read back without the view.
    tree()->expand(model()->indexForLayer(open));
    tree()->collapse(model()->indexForLayer(shut));
    EXPECT_TRUE(LayerModel::layerIsExpanded(open));
    EXPECT_FALSE(LayerModel::layerIsExpanded(shut));
    EXPECT_FALSE(open->variable(Layer::ExpandedVariable).isNull());

    // A new channel changes the number of columns, which the model announces as a single reset.
    // QTreeView forgets its expanded rows on a reset, so the state has to come back from the
    // layers.
    QSignalSpy resets(model(), &QAbstractItemModel::modelReset);
    scene->addChannel(SceneChannel(QStringLiteral("Two"), RGBA8, 2));
    settle();
    EXPECT_EQ(resets.count(), 1);
    EXPECT_TRUE(tree()->isExpanded(model()->indexForLayer(open)));
    EXPECT_FALSE(tree()->isExpanded(model()->indexForLayer(shut)));
}

TEST_F(LayerModelTest, DroppedRootLayersMoveInTheirOrderAsOneUndoStep)
{
    openScene();
    QList<Layer*> roots = fiveRoots();
    showPanel();
    // Taken before the drop, this record is what undo has to restore byte for byte.
    const QByteArray before = record();
    const int steps = undo()->index();
    QSignalSpy dropped(model(), &LayerModel::layersDropped);

    // Listed in reverse: the drop sorts them by their place.
    EXPECT_TRUE(drop(layerDrag({roots[1], roots[0]}), 3, nullptr));
    // Row 3 is counted before anything moves, so it means in front of D. Taking A and B out leaves
    // C D E and shifts that place to 1: A lands at 1 and B at 2.
    EXPECT_EQ(rootNames(), QStringList({"C", "A", "B", "D", "E"}));
    EXPECT_EQ(roots[0]->index(), 1);
    EXPECT_EQ(roots[1]->index(), 2);
    EXPECT_EQ(dropped.count(), 1);
    // Two layers moved, yet one undo step covers both.
    EXPECT_EQ(undo()->index(), steps + 1);
    EXPECT_EQ(lastUndoName(), QStringLiteral("Layer Order Change"));

    const QByteArray after = record();
    const QByteArray afterText = structureOf(m_scene);
    undo()->undo();
    settle();
    EXPECT_EQ(rootNames(), QStringList({"A", "B", "C", "D", "E"}));
    EXPECT_EQ(record(), before);
    undo()->redo();
    settle();
    // Compared as strings ahead of the byte records, so that a failure prints something readable.
    EXPECT_EQ(structureOf(m_scene).toStdString(), afterText.toStdString());
    EXPECT_EQ(record(), after);
}

TEST_F(LayerModelTest, ADropOntoARowMakesFirstChildrenAndOntoEmptySpaceAppends)
{
    openScene();
    QList<Layer*> roots = fiveRoots();
    layer(QStringLiteral("Old child"), roots[3]);
    showPanel();
    // The row is closed first, so that finding it open afterwards shows that the drop opened it.
    tree()->collapse(model()->indexForLayer(roots[3]));
    ASSERT_FALSE(tree()->isExpanded(model()->indexForLayer(roots[3])));

    // A release on D's row: row −1 under D.
    dropAt(layerDrag({roots[0], roots[1]}), cell(roots[3], 0).center());
    // The dropped layers go in front of the child that was there, in their own order.
    EXPECT_EQ(childNames(roots[3]), QStringList({"A", "B", "Old child"}));
    EXPECT_EQ(rootNames(), QStringList({"C", "D", "E"}));
    EXPECT_TRUE(tree()->isExpanded(model()->indexForLayer(roots[3])));
    EXPECT_EQ(lastUndoName(), QStringLiteral("Layer Order Change"));

    // A release below the last row: after the last root layer.
    const QRect last = tree()->visualRect(model()->index(model()->rowCount() - 1, 0));
    // E is the last root and has no children, so its row is the lowest one, and a point 60 pixels
    // below it lies on no row.
    dropAt(layerDrag({roots[2]}), QPoint(last.center().x(), last.bottom() + 60));
    EXPECT_EQ(rootNames(), QStringList({"D", "E", "C"}));

    // The same through the model: row −1 without a parent.
    EXPECT_TRUE(drop(layerDrag({roots[0]}), -1, nullptr));
    // A was a child of D until now; a drop without a parent makes it a root again, behind the
    // others.
    EXPECT_EQ(rootNames(), QStringList({"D", "E", "C", "A"}));
}

TEST_F(LayerModelTest, ALayerDroppedIntoItsOwnFamilyKeepsItsPlaceWhileTheOthersMove)
{
    openScene();
    Layer* group = layer(QStringLiteral("Group"));
    // Inner is a child of Group, so dropping Group onto Inner would make Group its own descendant.
    Layer* inner = layer(QStringLiteral("Inner"), group);
    Layer* other = layer(QStringLiteral("Other"));
    showPanel();
    // The drop expands the new parent's row; that view state is kept on the
    // layer outside the undo step.
    LayerModel::setLayerIsExpanded(inner, true);
    // Taken after the expansion state is set, since the record would otherwise differ by that
    // state once the drop is undone.
    const QByteArray before = record();
    const QByteArray beforeText = structureOf(m_scene);
    const int steps = undo()->index();

    // The drop counts as done although one of its two layers cannot move: Other goes under Inner
    // and Group stays a root.
    EXPECT_TRUE(drop(layerDrag({group, other}), -1, inner));
    EXPECT_EQ(rootNames(), QStringList({"Group"}));
    EXPECT_EQ(childNames(inner), QStringList({"Other"}));
    EXPECT_EQ(group->parentLayer(), nullptr);
    EXPECT_EQ(undo()->index(), steps + 1);
    undo()->undo();
    settle();
    EXPECT_EQ(structureOf(m_scene).toStdString(), beforeText.toStdString());
    {
        const QByteArray now = record();
        int at = 0;
        // Finds the first differing byte for the failure message alone; the comparison below
        // decides the test.
        while (at < now.size() && at < before.size() && now[at] == before[at])
            ++at;
        // The message shows 64 bytes from 24 before the difference: a difference at 100 prints
        // from 76, one at 10 from 0, since the start is held at zero or above.
        EXPECT_EQ(now, before) << "first difference at " << at << " of " << now.size() << ": "
                               << now.mid(std::max(0, at - 24), 64).toHex().toStdString() << " vs "
                               << before.mid(std::max(0, at - 24), 64).toHex().toStdString();
    }

    // Onto itself: nothing moves.
    EXPECT_TRUE(drop(layerDrag({group}), -1, group));
    // The undo above has already brought Other back to the root level.
    EXPECT_EQ(rootNames(), QStringList({"Group", "Other"}));
    EXPECT_EQ(childNames(group), QStringList({"Inner"}));
}

TEST_F(LayerModelTest, ForeignOrDamagedPayloadsAreRefusedAndChangeNothing)
{
    openScene();
    QList<Layer*> roots = fiveRoots();
    showPanel();
    const QByteArray before = record();
    const int steps = undo()->index();
    // A genuine payload, needed for the truncated case: cutting three bytes off its end leaves its
    // last field incomplete.
    const QByteArray good = NodeDrag::encode({roots[0]});

    // Writes process id, count and ids in that order. The count is given apart from the ids, so a
    // payload can claim more or fewer than it holds.
    auto payload = [](qint64 pid, qint32 count, const QList<QUuid>& ids) {
        QByteArray bytes;
        QDataStream out(&bytes, QIODevice::WriteOnly);
        out << pid << count;
        for (const QUuid& id : ids)
            out << id;
        return bytes;
    };
    // Payloads name layers by id and belong to one process. The first case below differs from a
    // good payload in this number alone.
    const qint64 pid = QCoreApplication::applicationPid();
    const QUuid address = roots[0]->uniqueId();
    struct Case
    {
        const char* what;
        QByteArray bytes;
    };
    // Each case breaks one thing. For instance, the second claims three ids but holds one, and the
    // third claims 2147483647, the largest value a qint32 holds.
    const QList<Case> refused {
        {"another process", payload(pid + 1, 1, {address})},
        {"count beyond the data", payload(pid, 3, {address})},
        {"huge count", payload(pid, 0x7fffffff, {address})},
        {"negative count", payload(pid, -1, {})},
        {"truncated", good.left(good.size() - 3)},
        {"empty", QByteArray()},
    };
    for (const Case& c : refused) {
        // The model takes both formats, so the same bytes must be refused under either name.
        for (const char* format : {"application/x-krelnode", "application/x-krellibraryitem"}) {
            auto* data = new QMimeData();
            data->setData(QString::fromLatin1(format), c.bytes);
            EXPECT_FALSE(drop(data, 3, nullptr)) << c.what << " " << format;
        }
    }
    // A whole payload naming nothing that lives here moves nothing.
    auto* unknown = new QMimeData();
    // Process id, count and length all agree here, so the payload is accepted, unlike those above;
    // the random id simply finds no layer.
    unknown->setData(QStringLiteral("application/x-krelnode"), payload(pid, 1, {QUuid::createUuid()}));
    EXPECT_TRUE(drop(unknown, 3, nullptr));
    EXPECT_EQ(record(), before);
    EXPECT_EQ(rootNames(), QStringList({"A", "B", "C", "D", "E"}));
    // An undo step that changes nothing would show here, although the record would not reveal it.
    EXPECT_EQ(undo()->index(), steps);

    // An image alone is taken and changes nothing.
    auto* image = new QMimeData();
    image->setImageData(QImage(4, 4, QImage::Format_ARGB32));
    // mimeTypes lists no image format, and Qt's default check accepts listed formats alone, so
    // this answer has to come from the model's own check.
    EXPECT_TRUE(model()->canDropMimeData(image, Qt::CopyAction, -1, -1, QModelIndex()));
    EXPECT_TRUE(drop(image, 0, roots[1]));
    EXPECT_EQ(record(), before);
}

TEST_F(LayerModelTest, LibraryItemsDroppedOnAnyRowBecomeNewLayers)
{
    Scene* scene = openScene();
    QList<Layer*> roots = fiveRoots();
    showPanel();
    Graphic g;
    GraphicBuilder builder(&g);
    builder.drawRect(0, 0, 20, 20, 1, 0.0);
    // The graphic has to be finished before the library item gets its copy.
    builder.endGraphic();
    Library* library = Project::current()->library();
    auto* item = new InternalGraphicItem(new Graphic(g), QStringLiteral("Square"));
    library->addItem(item, library->rootFolder());
    // Counted after the item joins the library, so that any growth comes from the drop.
    const int nodes = scene->nodes().size();

    auto* data = new QMimeData();
    data->setData(QStringLiteral("application/x-krellibraryitem"), Library::writeItemPayload({item}));
    // The target is row 2 under E, but a library item ignores that parent: the new layer becomes a
    // root, making six, and E still has no children.
    EXPECT_TRUE(drop(data, 2, roots[4]));
    EXPECT_EQ(scene->rootLayerCount(), 6);
    EXPECT_GT(scene->nodes().size(), nodes);
    EXPECT_EQ(model()->rowCount(), 6);
    EXPECT_EQ(childNames(roots[4]), QStringList());
}

TEST_F(LayerModelTest, ThumbnailsRefreshOnceTwoSecondsAfterTheCacheLastTurnedClean)
{
    Scene* scene = openScene();
    Layer* drawn = drawnLayer(QStringLiteral("Drawn"));
    showPanel();
    NodeCache* cache = core::cacheManager()->cacheForNode(scene, false, false);
    ASSERT_NE(cache, nullptr);
    // Waits until no evaluation is running and the cache has come to rest; a late clean event from
    // the scene itself would restart the timer and upset the measurements below.
    ASSERT_TRUE(spinUntil([&] {
        CacheController* controller = core::controller();
        return controller && !controller->isEvaluating() && !cache->isDirty() && !cache->isWashing();
    }));
    settle();
    // Let any refresh the evaluation started run out first.
    const QTimer* timer = model()->thumbnailTimer();
    ASSERT_TRUE(spinUntil([timer] { return !timer->isActive(); }, 5000));
    settle();

    QSignalSpy changes(model(), &QAbstractItemModel::dataChanged);
    // Counts the notifications that begin at column 1, the first channel's preview, in this
    // layer's row. Changes that begin at another column or row are left out.
    auto previewChanges = [&] {
        int count = 0;
        for (const QList<QVariant>& args : qAsConst(changes)) {
            const QModelIndex from = args.at(0).toModelIndex();
            if (from.column() == 1 && model()->layerForIndex(from) == drawn)
                ++count;
        }
        return count;
    };
    // Mark the layer as evaluated after the last refresh.
    model()->thumbnailTimeout();
    // The direct call makes this moment the last refresh; the notifications it sent must not be
    // counted as the timer's.
    changes.clear();
    LayerCache* layerCache = static_cast<SceneCache*>(cache)->cacheForLayer(drawn);
    ASSERT_NE(layerCache, nullptr);
    // One second ahead puts the evaluation clearly after the refresh just made. It is less than
    // the two seconds of waiting, so the next refresh falls after it, which the last part of the
    // test relies on.
    layerCache->setLastEvaluationTime(QDateTime::currentDateTime().addSecs(1));

    QElapsedTimer clock;
    clock.start();
    qint64 lastClean = 0;
    // Five cleans about 300 ms apart, the last near 1200 ms. A timer that kept its first deadline
    // would fire at 2000 ms; one that starts again fires near 3200 ms.
    for (int i = 0; i < 5; ++i) {
        if (i > 0) {
            // Part of the wait runs out before the next clean.
            ASSERT_TRUE(spinUntil([timer] { return timer->remainingTime() <= 1700; }, 5000));
        }
        unsigned int bits = 1;
        // The event is handed to the model directly, so the test sets the time of each clean
        // without running an evaluation.
        model()->receiveEvent(CacheClean, static_cast<AbstractParameterModel*>(cache), &bits, nullptr);
        lastClean = clock.elapsed();
        ASSERT_TRUE(timer->isActive());
        EXPECT_EQ(timer->interval(), 2000);
        EXPECT_GT(timer->remainingTime(), 1700) << "each clean starts the wait again";
        EXPECT_EQ(previewChanges(), 0);
    }
    // The result is not looked at: if the wait runs out, the count below is 0 and fails there.
    spinUntil([&] { return previewChanges() > 0; }, 5000);
    const qint64 refreshed = clock.elapsed();
    EXPECT_EQ(previewChanges(), 1);
    // The 100 ms below the full wait allow for Qt's coarse timers, which may fire up to 5 percent
    // early.
    EXPECT_GE(refreshed - lastClean, 1900);

    // The preview is painted scaled into the cell's inner rectangle with
    // its centre on the inner rectangle's centre.
    const QImage thumbnail = layerCache->dataCacheThumbnail(1);
    ASSERT_FALSE(thumbnail.isNull());
    const QRect cellRect(0, 0, 60, 32);
    auto paintCell = [&](const std::function<void(QPainter*)>& draw) {
        QImage image(cellRect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        draw(&painter);
        return image;
    };
    const QImage painted = paintCell([&](QPainter* painter) {
        QStyleOptionViewItem option;
        option.rect = cellRect;
        tree()->layerDelegate()->paint(painter, option, model()->indexForLayer(drawn).siblingAtColumn(1));
    });
    // The 60 by 32 cell less two pixels on each side leaves 56 by 28. With the ratio kept, at
    // least one side of the picture fills its limit.
    const QImage scaled = thumbnail.scaled(QSize(56, 28), Qt::KeepAspectRatio, Qt::SmoothTransformation);
    EXPECT_TRUE(scaled.width() == 56 || scaled.height() == 28);
    const QRect inner = cellRect.adjusted(2, 2, -2, -2);
    // QRect's right and bottom are the last pixels inside, here 57 and 29, so the centre is (29,
    // 15). A picture 42 wide starts at 29 − 20 = 9 and leaves 7 pixels on both sides; one 41 wide
    // also starts at 9 and leaves 7 and 8.
    const QPoint at((inner.left() + inner.right()) / 2 - (scaled.width() - 1) / 2,
                    (inner.top() + inner.bottom()) / 2 - (scaled.height() - 1) / 2);
    const QImage expected = paintCell([&](QPainter* painter) { painter->drawImage(at, scaled); });
    // An exact match of all pixels: the delegate has to scale the same way and paint nothing else
    // into the cell.
    EXPECT_EQ(painted, expected);
    // Centred: equal margins on both sides, give or take the odd pixel.
    EXPECT_LE(std::abs((at.x() - inner.left()) - (inner.right() - (at.x() + scaled.width() - 1))), 1);
    EXPECT_LE(std::abs((at.y() - inner.top()) - (inner.bottom() - (at.y() + scaled.height() - 1))), 1);
    EXPECT_FALSE(timer->isActive()) << "no second refresh is pending";
    settle();
    EXPECT_EQ(previewChanges(), 1);

    // Nothing evaluated since: the next rest refreshes no preview.
    changes.clear();
    unsigned int bits = 1;
    model()->receiveEvent(CacheClean, static_cast<AbstractParameterModel*>(cache), &bits, nullptr);
    // The timer starts whether or not anything is stale. What was evaluated is compared when it
    // fires, and the layer's evaluation time is now older than its last refresh.
    ASSERT_TRUE(timer->isActive());
    ASSERT_TRUE(spinUntil([timer] { return !timer->isActive(); }, 5000)) << "the refresh ran";
    settle();
    EXPECT_EQ(previewChanges(), 0);
}

// A layer whose content becomes empty (a text deleted, a shape drawn
// nowhere) shows an empty preview once its row is refreshed, not the
// preview of what it drew before.
TEST_F(LayerModelTest, AnEmptiedLayerShowsAnEmptyPreview)
{
    Scene* scene = openScene();
    Layer* drawn = drawnLayer(QStringLiteral("Drawn"));
    showPanel();
    NodeCache* cache = core::cacheManager()->cacheForNode(scene, false, false);
    ASSERT_NE(cache, nullptr);
    // An evaluation that is scheduled but not begun counts as unfinished too; otherwise the wait
    // could end right after the content changes, before anything was evaluated.
    auto evaluated = [&] {
        CacheController* controller = core::controller();
        return controller && !controller->isEvaluating() && !controller->evaluationTimer()->isActive()
               && !cache->isDirty() && !cache->isWashing();
    };
    ASSERT_TRUE(spinUntil(evaluated));
    settle();

    const QRect cellRect(0, 0, 60, 32);
    // Paints through the delegate into a picture of its own, so the row's selection and the view's
    // state do not enter the comparison.
    auto paintedCell = [&] {
        QImage image(cellRect.size(), QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        QStyleOptionViewItem option;
        option.rect = cellRect;
        tree()->layerDelegate()->paint(&painter, option, model()->indexForLayer(drawn).siblingAtColumn(1));
        return image;
    };
    // Same size and format as the painted cell, so that the two pictures can differ in their
    // pixels alone.
    QImage nothing(cellRect.size(), QImage::Format_ARGB32_Premultiplied);
    nothing.fill(Qt::transparent);
    // Without this check, a delegate that never painted a preview would pass the final comparison.
    ASSERT_NE(paintedCell(), nothing) << "the drawn layer shows its preview";

    // The spy must exist before the content changes, or it could miss the notification.
    QSignalSpy changes(model(), &QAbstractItemModel::dataChanged);
    auto previewRefreshed = [&] {
        for (const QList<QVariant>& args : qAsConst(changes)) {
            const QModelIndex from = args.at(0).toModelIndex();
            if (from.column() == 1 && model()->layerForIndex(from) == drawn)
                return true;
        }
        return false;
    };
    auto* content = dynamic_cast<StaticVirudiNode*>(drawn->renderNode());
    ASSERT_NE(content, nullptr);
    // The layer keeps its render node and the node gets a graphic with nothing in it, so the layer
    // is empty although its content node is still there.
    content->setGraphic(new Graphic());
    ASSERT_TRUE(spinUntil(evaluated));
    // The evaluation comes to rest first; the row's notification follows once the model's preview
    // timer has run out, so it needs a wait of its own.
    ASSERT_TRUE(spinUntil(previewRefreshed)) << "the row's preview is refreshed at rest";
    EXPECT_EQ(paintedCell(), nothing) << "the emptied layer shows no preview";
}

} // namespace layer_model_test
} // namespace krel::test
