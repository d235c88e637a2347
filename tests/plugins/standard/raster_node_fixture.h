#pragma once
// The standard plug-in's library-item, file, pattern and sample nodes in the
// running application: the kinds registered as the plug-in registers them,
// the image reader module loaded as the program loads it, and scenes whose
// layers render the nodes, evaluated by the application's cache controller.

#include "plugins/standard/nodes/raster_from_file_node.h"
#include "plugins/standard/nodes/raster_library_item_node.h"
#include "plugins/standard/nodes/raster_to_pattern_node.h"
#include "plugins/standard/nodes/sample_pixel.h"
#include "plugins/standard/nodes/virudi_library_item_node.h"
#include "studio/command_manager/program_scene_support.h"
#include "studio/widgets/widget_fixture.h"
#include "support/event_loop.h"

#include "studio/commands/command_container.h"
#include "studio/parameter_views/file_parameter_view.h"
#include "studio/commands/command_manager.h"
#include "studio/document/library.h"
#include "studio/document/raster_scene.h"
#include "studio/evaluation/cache_controller.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/layer.h"
#include "studio/graph/port.h"
#include "studio/nodes/source_nodes.h"
#include "studio/plugins/plugin_factory.h"

#include "kernel/raster/raster.h"
#include "studio/core/core.h"

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <cstring>
#include <memory>

namespace krel::test {
using namespace krel::standard;

inline QVector<NodeInformation> standardRasterKinds()
{
    return {VirudiLibraryItemNode::info(), RasterFromFileNode::info(), RasterLibraryItemNode::info(),
            SamplePixel::info(), RasterToPatternNode::info()};
}

// A raster of the given size whose pixel (x, y) holds the bytes B = x,
// G = y, R = seed, A = 255 - x - y.
inline Raster* numberedRaster(unsigned w, unsigned h, int seed = 7)
{
    auto* raster = new Raster(w, h, RGBA8, Color());
    for (unsigned y = 0; y < h; ++y)
        for (unsigned x = 0; x < w; ++x) {
            unsigned char* p = raster->pixelData() + std::size_t(y) * raster->scanWidth() + std::size_t(x) * 4;
            p[0] = uchar(x);
            p[1] = uchar(y);
            p[2] = uchar(seed);
            p[3] = uchar(255 - x - y);
        }
    return raster;
}

// The same pixels as a straight-alpha image, for writing files.
inline QImage numberedImage(int w, int h, int seed = 7)
{
    QImage image(w, h, QImage::Format_ARGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgba(seed, y, x, 255 - x - y));
    return image;
}

// Pixel bytes row by row, without row padding.
inline QByteArray pixelBytes(const Raster* raster)
{
    QByteArray bytes;
    if (!raster || !raster->pixelData())
        return bytes;
    for (unsigned y = 0; y < raster->height(); ++y)
        bytes.append(reinterpret_cast<const char*>(raster->pixelData()) + std::size_t(y) * raster->scanWidth(),
                     int(raster->width() * raster->pitch()));
    return bytes;
}

// One pixel a frame, two frames: opaque red, then opaque blue. Qt writes no
// GIF, so the bytes are spelled out (LZW codes: clear, index, end).
inline QByteArray twoFrameGif()
{
    const unsigned char bytes[] = {
        'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0x80, 0, 0,
        0xFF, 0x00, 0x00, 0x00, 0x00, 0xFF,
        0x21, 0xFF, 0x0B, 'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0', 0x03, 0x01, 0x00, 0x00, 0x00,
        0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x44, 0x01, 0x00,
        0x21, 0xF9, 0x04, 0x00, 0x0A, 0x00, 0x00, 0x00,
        0x2C, 0, 0, 0, 0, 1, 0, 1, 0, 0x00, 0x02, 0x02, 0x4C, 0x01, 0x00,
        0x3B};
    return QByteArray(reinterpret_cast<const char*>(bytes), int(sizeof(bytes)));
}

class StandardNodeTest : public WidgetTest
{
protected:
    void SetUp() override
    {
        WidgetTest::SetUp();
        // Again for every test: registering an id again replaces the entry,
        // and other areas' tests register kinds of their own.
        for (const NodeInformation& info : standardRasterKinds())
            PluginFactory::installed()->registerPluginNode(info);
        ASSERT_EQ(PluginFactory::current(), PluginFactory::installed());
        ASSERT_TRUE(m_files.isValid());
    }

    void TearDown() override
    {
        FileParameterView::setPickSessionStarter({});
        settle();
        WidgetTest::TearDown();
    }

    // The image reader module, copied into an extensions folder of its own
    // and loaded through the registry once per process.
    static bool loadImageReader()
    {
#ifdef KREL_IMAGE_READER_PLUGIN_DIR
        static const bool loaded = [] {
            static QTemporaryDir extensions;
            const QString folder = extensions.path() + QStringLiteral("/libkrel-image-reader");
            QDir().mkpath(folder);
            const QDir built(QStringLiteral(KREL_IMAGE_READER_PLUGIN_DIR));
            for (const QString& name : built.entryList(QDir::Files))
                QFile::copy(built.filePath(name), folder + QLatin1Char('/') + name);
            PluginFactory::installed()->loadPluginsFromFolder(QDir(extensions.path()));
            return PluginFactory::installed()->rasterInputExtensions().contains(QStringLiteral("png"));
        }();
        return loaded;
#else
        return false;
#endif
    }

    QString filePath(const QString& name) const { return m_files.filePath(name); }

    Scene* openRasterScene()
    {
        m_scene = openSceneItem([] { return static_cast<Scene*>(new RasterScene()); }, 40, 30);
        return m_scene;
    }

    // A node of the kind, made and set up as the registry makes it, in the
    // open scene and rendered by a layer of its own.
    template <class Kind>
    Kind* addRendered(Kind* node)
    {
        node->init();
        m_scene->insertNode(node);
        Layer* layer = m_scene->createLayer(nullptr);
        node->setLayer(layer);
        layer->setRenderNode(node, 0);
        m_scene->sortForDependencies();
        return node;
    }

    // A held raster (owned by its node) connected to the input of `node`.
    StaticRasterNode* feed(Node* node, Raster* raster)
    {
        auto* source = new StaticRasterNode(raster);
        source->init();
        m_scene->insertNode(source);
        m_scene->connectPorts(source->defaultOutputPort(), node->dataPort(0));
        m_scene->sortForDependencies();
        return source;
    }

    // Waits until the application evaluated the node's cache.
    NodeCache* evaluated(Node* node)
    {
        NodeCache* found = nullptr;
        const bool done = spinUntil([&] {
            settle();
            found = cacheOf(node);
            return found && !found->isDirty() && core::controller() && !core::controller()->isEvaluating();
        });
        return done ? found : nullptr;
    }

    const Raster* rasterOutput(Node* node, unsigned int port)
    {
        NodeCache* cache = evaluated(node);
        return cache ? static_cast<const Raster*>(cache->data(port, 0)) : nullptr;
    }

    Scene* m_scene = nullptr;
    QTemporaryDir m_files;
};

} // namespace krel::test
