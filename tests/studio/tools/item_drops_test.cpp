// Library items and files dragged onto the viewport of an open project, as
// the drag events of a person's drag deliver them: nodes go in on entering
// and follow the pointer, leaving takes back only that insertion, a
// material is assigned to the layer under the drop in one undo step, and
// dropped files are imported into the library and placed in the scene.

#include "tool_test_support.h"

#include "tests/studio/undo/node_records_support.h"

#include "studio/document/library_item.h"
#include "studio/document/raster_scene.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/layer_cache.h"
#include "studio/evaluation/scene_cache.h"
#include "studio/plugins/io_plugin.h"

#include "kernel/graphic/graphic_builder.h"
#include "kernel/paint/material.h"
#include "studio/commands/undo_manager.h"

#include <QDragEnterEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QUrl>

namespace krel::test {
namespace item_drops_test {

// Sends hand-made Qt drag events to a real canvas and reads the result from the scene, the library
// and the undo index. The fixture opens a project with a scene whose base layer fills it, adds two
// node items and a material to the library, and shows the canvas on that scene. Each test packs
// items or file URLs into mime data, calls enter() first, and then move(), drop() or leave(). The
// undo index is the shared measure: one more means one recorded step, and the same value means
// nothing was recorded or the step was taken back.
const QByteArray DropPaintKind = QByteArrayLiteral("krel.test.drops.paint");

// A vector scene node that draws a rectangle at the origin on output 1.
class RectNode : public SceneNode
{
public:
    explicit RectNode(double w = 40, double h = 30) : SceneNode(DropPaintKind, 0), width(w), height(h)
    {
        init();
        addDataPort(new Port(nullptr, DataGraphic, 1, QStringLiteral("Out"), OutputDirection));
    }
    void evaluate(NodeCache* cache, const EvaluationContext&) const override
    {
        auto* g = new Graphic();
        GraphicBuilder b(g);
        b.drawRect(0, 0, width, height, 1, 0.0);
        b.endGraphic();
        cache->setData(1, g, true, 0);
    }
    double width;
    double height;
};

// Reads "*.droptest" files as a node item holding a rectangle node.
class DropTestReader : public LibraryIOPlugin
{
public:
    DropTestReader()
        : LibraryIOPlugin("krel.test.drops.reader", {QStringLiteral("droptest")}, Input | LibraryFeature)
    {
    }
    IOResult loadItemFromFile(QFile* file, LibraryItem** item) const override
    {
        if (!file->open(QIODevice::ReadOnly))
            return IOResult(false, QStringLiteral("unreadable"));
        *item = new NodeLibraryItem(new RectNode, NodeLibraryItem::TypeId, QFileInfo(*file).baseName());
        return IOResult(true, QString());
    }
};

// SetUp() calls this for every test, but the plugin factory is shared by the whole process, so the
// flag lets the registration happen once. The reader is a static local because the factory keeps
// using the pointer after this function has returned.
void registerDropKinds()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    NodeInformation info([] { return new RectNode; });
    info.id = DropPaintKind;
    info.title = QStringLiteral("Rect");
    PluginFactory::current()->registerPluginNode(info);
    // The registry does not own what it is given.
    static DropTestReader reader;
    PluginFactory::current()->registerPluginIO(&reader);
}

// Builds the smallest project that can take a drop. The raw pointers are shortcuts into the
// project's objects; the canvas is the one object the fixture owns itself.
class ItemDrops : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        registerValueTypes();
        registerDropKinds();
        project = new Project(false);
        core().openProject(project);
        scene = new RasterScene();
        scene->initGraph(400, 300, RGBA8);
        scene->setName(QStringLiteral("Scene"));
        base = scene->createLayer(nullptr);
        base->setName(QStringLiteral("Base"));
        // As large as the scene, so that a point inside the scene finds the base layer under it.
        auto* paint = new RectNode(400, 300);
        // The node joins the scene, then the layer, and only then becomes what the layer renders,
        // through its output 1.
        scene->insertNode(paint);
        base->addNode(paint);
        base->setRenderNode(paint, 1);
        // edit() opens the scene for editing. The cache the core returns afterwards is expected to
        // be a SceneCache, which is asserted before the canvas is given it.
        library()->addItem(new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString()), nullptr)->edit();
        itemA = library()->addItem(new NodeLibraryItem(new RectNode, NodeLibraryItem::TypeId, QStringLiteral("A")),
                                   nullptr);
        itemB = library()->addItem(new NodeLibraryItem(new RectNode, NodeLibraryItem::TypeId, QStringLiteral("B")),
                                   nullptr);
        Material red;
        material = library()->addItem(new MaterialItem(red, QStringLiteral("Red")), nullptr);
        project->setModifiedSinceSave(false);

        canvas = std::make_unique<viewport::ViewportCanvas>();
        canvas->resize(400, 300);
        canvas->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(canvas.get()));
        ASSERT_NE(sceneCache(), nullptr);
        canvas->showScene(sceneCache(), GraphAddress());
    }
    // The canvas goes first and pending events are settled before the base class tears down, so no
    // view is left while the rest is taken apart.
    void TearDown() override
    {
        canvas.reset();
        settle();
        WidgetTest::TearDown();
    }

    Library* library() const { return project->library(); }
    // Null when the core's current cache is of another kind.
    SceneCache* sceneCache() { return dynamic_cast<SceneCache*>(core().cache()); }
    UndoManager* undo() { return UndoManager::current(); }

    // The events keep only a pointer to the mime data, so a test has to hold the returned object
    // until its last drag event has been sent.
    static std::unique_ptr<QMimeData> payload(const QList<LibraryItem*>& items)
    {
        auto mime = std::make_unique<QMimeData>();
        mime->setData(QString::fromLatin1(LibraryItem::LibraryItemMime), Library::writeItemPayload(items));
        return mime;
    }
    // Widget pixels to scene coordinates, through the inverse of the view transform the canvas is
    // using at that moment.
    point_d toScene(const QPoint& p) const
    {
        return canvas->controller()->transform().inverted().map(point_d(p.x(), p.y()));
    }
    // The event is marked ignored before it is sent, so a true result means that a handler
    // accepted it. Qt passes later move, drop and leave events to the widget that accepted the
    // enter event, which is why the tests assert this call before going on.
    bool enter(QMimeData* mime, const QPoint& p)
    {
        QDragEnterEvent e(p, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(canvas.get(), &e);
        return e.isAccepted();
    }
    bool move(QMimeData* mime, const QPoint& p)
    {
        QDragMoveEvent e(p, Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(canvas.get(), &e);
        return e.isAccepted();
    }
    bool drop(QMimeData* mime, const QPoint& p)
    {
        QDropEvent e(QPointF(p), Qt::CopyAction, mime, Qt::LeftButton, Qt::NoModifier);
        e.ignore();
        QApplication::sendEvent(canvas.get(), &e);
        return e.isAccepted();
    }
    void leave()
    {
        QDragLeaveEvent e;
        QApplication::sendEvent(canvas.get(), &e);
    }
    // The root layers other than the base, in scene order.
    QVector<Layer*> added() const
    {
        QVector<Layer*> layers = scene->rootLayers();
        layers.removeAll(base);
        return layers;
    }

    Project* project = nullptr;
    RasterScene* scene = nullptr;
    Layer* base = nullptr;
    LibraryItem* itemA = nullptr;
    LibraryItem* itemB = nullptr;
    LibraryItem* material = nullptr;
    std::unique_ptr<viewport::ViewportCanvas> canvas;
};

// Comparing the whole record, and not just the number of layers, also catches a leftover in any
// other recorded part of the scene.
TEST_F(ItemDrops, TwoItemsDraggedInAndOutLeaveTheSceneAsItWas)
{
    const QByteArray before = normalisedRecord(scene);
    const int index = undo()->index();
    auto mime = payload({itemA, itemB});

    ASSERT_TRUE(enter(mime.get(), QPoint(100, 80)));
    ASSERT_EQ(added().size(), 2) << "each scene node comes in its own layer";
    EXPECT_EQ(undo()->index(), index + 1) << "one step for the insertion";
    ASSERT_TRUE(move(mime.get(), QPoint(150, 120)));
    EXPECT_EQ(undo()->index(), index + 1) << "following the pointer records nothing";
    for (Layer* layer : added())
        EXPECT_EQ(layer->position(), toScene(QPoint(150, 120))) << "the new layers follow the pointer";

    leave();
    EXPECT_TRUE(added().isEmpty());
    EXPECT_EQ(undo()->index(), index);
    EXPECT_EQ(normalisedRecord(scene), before);
}

TEST_F(ItemDrops, LeavingTakesBackOnlyItsOwnInsertion)
{
    auto mime = payload({itemA});
    ASSERT_TRUE(enter(mime.get(), QPoint(100, 80)));
    ASSERT_EQ(added().size(), 1);
    Layer* inserted = added().first();
    // Read after the insertion, so this index already counts it. The opacity change makes it index
    // + 1, and leaving must keep it there.
    const int index = undo()->index();

    // Another step lands on top while the drag is over the view.
    undo()->startParameterCapture(base);
    base->setParameterValue(Layer::OpacityParameter, 0.5);
    undo()->endCapture();
    ASSERT_EQ(undo()->index(), index + 1);

    leave();
    EXPECT_EQ(undo()->index(), index + 1) << "the other step is never undone";
    EXPECT_EQ(added(), QVector<Layer*>{inserted}) << "the insertion stays, no longer on top";
    EXPECT_DOUBLE_EQ(base->parameterValue(Layer::OpacityParameter).toDouble(), 0.5);
}

// Entering with a material changes nothing; the assignment comes with the drop. The layer stores
// the library item's address, so the test compares addresses, and a single undo has to bring back
// the earlier value.
TEST_F(ItemDrops, ADroppedMaterialGoesToTheLayerUnderThePointerInOneStep)
{
    const QPoint at(60, 50);
    // The layer under a point is only found once the scene has been evaluated, which happens while
    // events are processed. This waits up to 20 seconds for it; dropping earlier could find no
    // layer.
    QTRY_VERIFY_WITH_TIMEOUT(sceneCache()->topLayerAtPoint(toScene(at), 0, 0) != nullptr, 20000);
    const QVariant old = base->parameterValue(Layer::LibraryMaterialParameter);
    const int index = undo()->index();
    auto mime = payload({material});

    ASSERT_TRUE(enter(mime.get(), at));
    EXPECT_TRUE(added().isEmpty()) << "a material inserts nothing";
    EXPECT_EQ(undo()->index(), index);
    ASSERT_TRUE(drop(mime.get(), at));
    EXPECT_EQ(base->parameterValue(Layer::LibraryMaterialParameter).value<GraphAddress>(), material->address());
    ASSERT_EQ(undo()->index(), index + 1) << "one capture";
    undo()->undo();
    EXPECT_EQ(base->parameterValue(Layer::LibraryMaterialParameter), old);
}

// Two URLs are dropped, and the second names a file that is never created and has no reader here.
// The library must grow by exactly one item and the scene by exactly one layer.
TEST_F(ItemDrops, DroppedFilesAreImportedAndPlaced)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("shape.droptest"));
    {
        // The block closes the file, so its content is written out before the drop opens it again.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("shape");
    }
    const int items = library()->size();
    QMimeData mime;
    mime.setUrls({QUrl::fromLocalFile(path), QUrl::fromLocalFile(dir.filePath(QStringLiteral("notes.txt")))});

    ASSERT_TRUE(enter(&mime, QPoint(30, 30)));
    EXPECT_TRUE(move(&mime, QPoint(40, 30)));
    ASSERT_TRUE(drop(&mime, QPoint(40, 30)));
    EXPECT_EQ(library()->size(), items + 1) << "only the file a reader knows is imported";
    LibraryItem* imported = library()->findItemByName(QStringLiteral("shape"));
    ASSERT_NE(imported, nullptr);
    ASSERT_EQ(added().size(), 1) << "and its node is placed in the scene";
}

} // namespace item_drops_test
} // namespace krel::test
