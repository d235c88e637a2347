// Raster and graphic files imported from the library panel become library
// items a user can use: a raster item holding the picture read, a node item
// holding the scene read, which renders as a raster at its own size.

#include "library_panel_fixture.h"

#include "studio/nodes/graphic_scene.h"
#include "studio/nodes/node_library_item.h"

#include "kernel/raster/raster.h"

namespace krel::test {
using namespace krel::standard;
namespace library_file_import_test {

// Reads "*.rastest" files as an 8 x 6 red picture.
class RasterTestReader : public RasterIOPlugin
{
public:
    RasterTestReader() : RasterIOPlugin("krel.test.raster.reader", {QStringLiteral("rastest")}, Input | RasterFeature)
    {
    }
    IOResult loadRasterFromFile(QFile* file, Raster** raster) const override
    {
        if (!file->open(QIODevice::ReadOnly))
            return IOResult(false, QStringLiteral("unreadable"));
        *raster = new Raster(8, 6, RGBA8, Color(1, 0, 0, 0, 1.0, Color::RGB));
        return IOResult(true, QString());
    }
};

// Reads "*.gratest" files as an empty 30 x 20 vector scene.
class GraphicTestReader : public GraphicIOPlugin
{
public:
    GraphicTestReader()
        : GraphicIOPlugin("krel.test.graphic.reader", {QStringLiteral("gratest")}, Input | GraphicFeature)
    {
    }
    IOResult loadGraphicFromFile(QFile* file, GraphicScene** scene) const override
    {
        if (!file->open(QIODevice::ReadOnly))
            return IOResult(false, QStringLiteral("unreadable"));
        auto* made = new GraphicScene();
        made->initGraph(30, 20, RGBA8);
        *scene = made;
        return IOResult(true, QString());
    }
};

class LibraryFileImport : public LibraryPanelTest
{
protected:
    void SetUp() override
    {
        LibraryPanelTest::SetUp();
        static bool done = false;
        if (done)
            return;
        done = true;
        // The registry does not own what it is given.
        static RasterTestReader rasters;
        static GraphicTestReader graphics;
        PluginFactory::current()->registerPluginIO(&rasters);
        PluginFactory::current()->registerPluginIO(&graphics);
    }
};

TEST_F(LibraryFileImport, RasterAndGraphicFilesBecomeItemsAndTheSceneRendersAtItsSize)
{
    openProject();
    FolderItem* target = folder(QStringLiteral("Imports"));
    ASSERT_NE(showPanel(), nullptr);
    clickRow(target);
    const QString picture = file(QStringLiteral("picture.rastest"));
    const QString drawing = file(QStringLiteral("drawing.gratest"));
    FileDialogAnswer chosen;
    chosen.arm({picture, drawing});
    EXPECT_EQ(run(ImportAsset::IdType), Command::Acted);
    ASSERT_TRUE(chosen.seen);

    auto* rasterItem = dynamic_cast<InternalRasterItem*>(child(target, QStringLiteral("picture.rastest")));
    ASSERT_NE(rasterItem, nullptr) << names(target).join(QLatin1Char(',')).toStdString();
    ASSERT_NE(rasterItem->raster(), nullptr);
    EXPECT_EQ(rasterItem->raster()->width(), 8u);
    EXPECT_EQ(rasterItem->raster()->height(), 6u);

    auto* sceneItem = dynamic_cast<NodeLibraryItem*>(child(target, QStringLiteral("drawing.gratest")));
    ASSERT_NE(sceneItem, nullptr) << names(target).join(QLatin1Char(',')).toStdString();
    EXPECT_NE(dynamic_cast<GraphicScene*>(sceneItem->node()), nullptr);

    // The node item renders at the scene's size; a raster item gives
    // nothing.
    QSize rendered;
    bool called = false;
    LibraryItem::itemToRaster(sceneItem, [&](Raster* raster) {
        called = true;
        if (raster)
            rendered = QSize(int(raster->width()), int(raster->height()));
    });
    ASSERT_TRUE(spinUntil([&] { return called; })) << "the scene was rendered";
    EXPECT_EQ(rendered, QSize(30, 20));
    bool rasterCalled = false;
    LibraryItem::itemToRaster(rasterItem, [&](Raster*) { rasterCalled = true; });
    settle();
    EXPECT_FALSE(rasterCalled);
}

TEST_F(LibraryFileImport, AddNodePutsTheNodeInARootItemNamedAfterIt)
{
    openProject();
    auto* scene = new GraphicScene();
    scene->initGraph(10, 10, RGBA8);
    scene->setName(QStringLiteral("Kept"));
    LibraryItem* item = library()->addNode(scene, nullptr);
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->parent(), root());
    EXPECT_EQ(item->name(), QStringLiteral("Kept"));
    EXPECT_EQ(static_cast<NodeLibraryItem*>(item)->node(), scene);
    EXPECT_EQ(library()->addNode(nullptr, nullptr), nullptr);
}

} // namespace library_file_import_test
} // namespace krel::test
