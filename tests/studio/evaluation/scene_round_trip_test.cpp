/*
 * Checks that a layered raster scene and its cache survive being written and read back, once
 * through in-memory streams and once through a saved project file. Both tests build three layers,
 * run controller passes, and keep the painted picture and the written bytes as the reference. The
 * reopened copy must first write the same bytes again; only then is it marked dirty and evaluated
 * afresh, so the byte comparison covers what was read and the last pixel comparison covers new
 * evaluation. Caches are torn down before the scenes they were made for.
 */
#include "layer_scene_fixture.h"
#include "tests/support/graph_pass.h"

#include <gtest/gtest.h>

#include "studio/core/scratch_manager.h"
#include "studio/document/folder_item.h"
#include "studio/document/library.h"
#include "studio/document/project.h"
#include "studio/evaluation/cache_manager.h"
#include "studio/nodes/node_library_item.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <set>

namespace krel {
namespace scene_round_trip_test {

using test::LayerScene;

// Writes through the stream operator for Node*, so the record can be read back with >> into a
// plain Node* whose concrete type is found out afterwards.
QByteArray nodeRecord(Node* node)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << node;
    return bytes;
}

// Writes only what the cache's own writer puts out, so the reader needs a cache already made from
// the matching scene.
QByteArray cacheRecord(NodeCache* cache)
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    cache->writeToStream(out, NodeCache::WriteInfo{});
    return bytes;
}

// Makes a deep copy, so the result stays comparable after the raster is repainted or destroyed.
// The raster must not be null.
QByteArray pixels(const Raster* raster)
{
    return QByteArray(reinterpret_cast<const char*>(raster->pixelData()),
                      int(raster->scanWidth() * raster->height()));
}

void settle(SceneCache* cache)
{
    test::runControllerPass(cache);
}

TEST(SceneRoundTrip, AReopenedRasterSceneCacheResavesIdenticallyAndPaintsTheSamePicture)
{
    LayerScene s(80, 60);
    s.scene.setIsTransparent(false);
    Layer* parent = s.addLayer();
    Layer* child = s.addLayer(parent);
    Layer* other = s.addLayer();
    s.addPaint(parent);
    s.addPaint(child);
    s.addPaint(other);
    parent->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(10, 5)));
    child->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(4, 4)));
    child->setParameterValue(Layer::OpacityParameter, 60.0);
    other->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(30, 30)));
    parent->addBolt(dynamic_cast<Bolt*>(PluginFactory::current()->createNode(test::HookBoltKind, true)));
    s.makeCache();
    s.pass();
    s.pass();
    const QByteArray picture = pixels(s.sceneRaster());
    // Both records are taken after the passes, so the cache record describes a cache that has been
    // evaluated.
    const QByteArray sceneBytes = nodeRecord(&s.scene);
    const QByteArray cacheBytes = cacheRecord(s.cache.get());

    QDataStream in(sceneBytes);
    Node* read = nullptr;
    in >> read;
    // Takes ownership before the cast is checked, so a failed assertion still frees the node.
    std::unique_ptr<Node> owner(read);
    auto* reopened = dynamic_cast<RasterScene*>(read);
    ASSERT_NE(reopened, nullptr);
    // Declared after the scene's owner and therefore destroyed before it, so the cache does not
    // outlive its scene.
    std::unique_ptr<SceneCache> cache(static_cast<SceneCache*>(reopened->createCache(nullptr)));
    QDataStream cacheIn(cacheBytes);
    NodeCache::ReadInfo info;
    info.version = QVersionNumber(1, 2, 25);
    cache->readFromStream(cacheIn, info);
    ASSERT_EQ(cacheIn.status(), QDataStream::Ok);
    // A good status alone would not reveal a reader that stops early; the record must be used up
    // to its last byte.
    EXPECT_TRUE(cacheIn.atEnd());
    ASSERT_EQ(cache->layerCount(), 3);
    // Parent and other are the two roots; child, the third layer, hangs below parent.
    ASSERT_EQ(cache->rootLayers().size(), 2);
    // The reopened layers are new objects, so they are matched to the first scene's layers by
    // unique id.
    auto* readParent = dynamic_cast<Layer*>(reopened->findNodeByUniqueId(parent->uniqueId()));
    LayerCache* parentCache = cache->cacheForLayer(readParent);
    ASSERT_NE(parentCache, nullptr);
    EXPECT_EQ(parentCache->children().size(), 1);
    EXPECT_EQ(parentCache->bolts().size(), 1);
    EXPECT_EQ(parentCache->localTransform(), s.layerCache(parent)->localTransform());
    // Read back, both records write the bytes they were read from.
    EXPECT_TRUE(nodeRecord(reopened) == sceneBytes);
    EXPECT_TRUE(cacheRecord(cache.get()) == cacheBytes);
    // No pass has been run on this cache yet, so this compares the picture as restored from the
    // record.
    const auto* restored = static_cast<const Raster*>(cache->data(1, 0));
    ASSERT_NE(restored, nullptr);
    EXPECT_EQ(pixels(restored), picture);

    // Evaluated anew, the reopened scene paints the same picture.
    cache->markAllDirty(0x182);
    // Without the dirty mark above, the comparison below could succeed on the restored raster
    // alone.
    settle(cache.get());
    settle(cache.get());
    EXPECT_EQ(pixels(static_cast<const Raster*>(cache->data(1, 0))), picture);
    cache->destroy();
}

// Gives an empty array when the file cannot be opened, the same result as for an empty file.
QByteArray fileBytes(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The scene of a project item: nested layers with render nodes and a bolt.
// Everything that shapes the picture is in the layers' parameters, which
// the project keeps (the test paint node's colour is not stored).
RasterScene* buildScene()
{
    test::ensureValueTypes();
    test::registerLayerCacheKinds();
    auto* scene = new RasterScene();
    scene->initGraph(80, 60, RGBA8);
    scene->setIsTransparent(false);
    auto paint = [scene](Layer* layer) {
        auto* node = new test::PaintNode();
        scene->insertNode(node);
        layer->addNode(node);
        layer->setRenderNode(node, 1);
    };
    Layer* parent = scene->createLayer(nullptr);
    Layer* child = scene->createLayer(nullptr);
    child->setParentLayer(parent, 0);
    Layer* other = scene->createLayer(nullptr);
    paint(parent);
    paint(child);
    paint(other);
    parent->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(10, 5)));
    child->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(15, 15)));
    child->setParameterValue(Layer::OpacityParameter, 60.0);
    other->setParameterValue(Layer::PositionParameter, QVariant::fromValue(point_d(30, 25)));
    other->setParameterValue(Layer::OpacityParameter, 30.0);
    parent->addBolt(dynamic_cast<Bolt*>(PluginFactory::current()->createNode(test::HookBoltKind, true)));
    return scene;
}

// Looks only at the direct children of the root folder and returns the first raster scene found,
// or null; scenes in subfolders are not searched.
RasterScene* projectScene(Project* project)
{
    for (LibraryItem* item : project->library()->rootFolder()->children())
        if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item))
            if (auto* scene = dynamic_cast<RasterScene*>(nodeItem->node()))
                return scene;
    return nullptr;
}

// Saved, reopened and saved again, a project holding a raster scene and its
// cache writes the very bytes it was read from, and the reopened scene,
// evaluated anew, paints the picture the first one painted.
TEST(SceneRoundTrip, AProjectWithARasterSceneResavesByteIdenticallyAndPaintsTheSamePicture)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QDir().mkpath(ScratchManager::scratchPath());
    const QString path = dir.filePath(QStringLiteral("scene.brv"));
    // Shared by both projects, so it must be emptied before each of them goes.
    CacheManager caches;
    QByteArray picture;
    QByteArray saved;
    {
        auto project = std::make_unique<Project>();
        Project::setCurrent(project.get());
        RasterScene* scene = buildScene();
        // Placed in the root folder because projectScene() searches only there after reopening.
        project->library()->addItem(new NodeLibraryItem(scene, NodeLibraryItem::TypeId, QString()),
                                    project->library()->rootFolder());
        auto* cache = dynamic_cast<SceneCache*>(caches.createCache(scene));
        ASSERT_NE(cache, nullptr);
        settle(cache);
        settle(cache);
        ASSERT_NE(cache->data(1, 0), nullptr);
        picture = pixels(static_cast<const Raster*>(cache->data(1, 0)));
        // The picture holds the background, the opaque parent and the two
        // translucent layers, one over the other.
        std::set<quint32> colours;
        for (int i = 0; i + 4 <= picture.size(); i += 4)
            colours.insert(*reinterpret_cast<const quint32*>(picture.constData() + i));
        // Background, parent, child and other make at least four colours, and overlaps can add
        // more. This keeps a blank picture from passing as a match for another blank one.
        EXPECT_GE(colours.size(), 4u);
        ASSERT_TRUE(project->saveProjectAs(path));
        // Read now, because saving the reopened project later writes to the same path.
        saved = fileBytes(path);
        caches.clearAll();
        Project::setCurrent(nullptr);
    }
    // Objects handed to deleteLater() wait for an event loop, which the test does not run, so
    // their deletion is forced before the file is loaded.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

    std::unique_ptr<Project> back(Project::loadProject(path));
    ASSERT_TRUE(back);
    Project::setCurrent(back.get());
    RasterScene* reopened = projectScene(back.get());
    ASSERT_NE(reopened, nullptr);
    auto* cache = dynamic_cast<SceneCache*>(caches.createCache(reopened));
    ASSERT_NE(cache, nullptr);
    EXPECT_EQ(cache->layerCount(), 3);
    // Saved before the cache is marked dirty, so the bytes reflect what was loaded and not a new
    // evaluation.
    ASSERT_TRUE(back->saveProject());
    const QByteArray again = fileBytes(path);
    // The sizes are compared separately because a failure then prints both numbers, while the byte
    // comparison reports only that the contents differ.
    EXPECT_EQ(again.size(), saved.size());
    EXPECT_TRUE(again == saved) << "the reopened project saved different bytes";

    cache->markAllDirty(0x182);
    settle(cache);
    settle(cache);
    ASSERT_NE(cache->data(1, 0), nullptr);
    EXPECT_EQ(pixels(static_cast<const Raster*>(cache->data(1, 0))), picture);
    caches.clearAll();
    Project::setCurrent(nullptr);
    back.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace scene_round_trip_test
} // namespace krel
