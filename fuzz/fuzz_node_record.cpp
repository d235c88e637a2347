// Feeds arbitrary bytes to the node record reader, as scratch files, undo
// records and graph bodies hand it records: one record after the other
// until the stream fails. Registered kinds: a plain node and a graph, so
// records nest, and the document kinds whose records make up most of a
// project: layers (with their bolts and scene nodes) and raster scenes;
// and the built-in vector and source nodes whose bodies carry more than
// parameters (held rasters and graphics, old transform records), with a
// kind carrying the noise parameter set, whose old records are converted;
// the raster mask generator, whose body ends in its held raster; and
// instances, whose bodies nest the record of the node they contain; and
// the kinds of the plug-ins built beside the program, loaded as it loads
// them.
// Whatever is read must write and read back, go into a graph,
// be restored and be deleted without trouble.

#include "fuzz/fuzz_application.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/plugin_factory.h"
#include "studio/document/raster_scene.h"
#include "studio/graph/bolt.h"
#include "studio/graph/graph.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/scene_node.h"
#include "studio/nodes/instance_node.h"
#include "studio/nodes/noise_node_features.h"
#include "studio/nodes/raster_mask_generator_node.h"
#include "studio/nodes/set_material_node.h"
#include "studio/nodes/source_nodes.h"
#include "studio/nodes/transform_points_node.h"

#include <QDataStream>
#include <QDir>

#include <cstddef>
#include <cstdint>
#include <memory>

namespace {

// The noise parameters from id 4, as the noise node kinds place them.
class FuzzNoiseNode : public krel::SceneNode
{
public:
    FuzzNoiseNode() : krel::SceneNode("krel.fuzz.noise_node", 0) {}
    void init() override
    {
        krel::SceneNode::init();
        krel::NoiseNodeFeatures::init(4, this);
    }
    void readFromStream(QDataStream& stream, const ReadInfo& info) override
    {
        krel::SceneNode::readFromStream(stream, info);
        krel::NoiseNodeFeatures::readData(4, this, info);
    }
};

void registerKinds(krel::KrelCore& core)
{
    krel::fuzz::registerNodeAndGraph(core);
    auto add = [&core](const QByteArray& id, std::function<krel::Node*()> make) {
        krel::NodeInformation info(std::move(make));
        info.id = id;
        krel::PluginFactory::installed()->registerPluginNode(info);
    };
    add(krel::Layer::TypeName, [] { return krel::Layer::create(); });
    add(krel::RasterScene::TypeName, [] { return new krel::RasterScene(); });
    add("krel.fuzz.scene_node", [] { return new krel::SceneNode("krel.fuzz.scene_node", 0); });
    add("krel.fuzz.bolt", [] { return new krel::Bolt("krel.fuzz.bolt", 0); });
    add("krel.fuzz.noise_node", [] { return new FuzzNoiseNode(); });
    add(krel::StaticRasterNode::IdType, [] { return new krel::StaticRasterNode(); });
    add(krel::StaticVirudiNode::IdType, [] { return new krel::StaticVirudiNode(); });
    add(krel::EmptyRasterNode::IdType, [] { return new krel::EmptyRasterNode(); });
    add(krel::EmptyVirudiNode::IdType, [] { return new krel::EmptyVirudiNode(); });
    add(krel::TransformPointsNode::IdType, [] { return new krel::TransformPointsNode(); });
    add(krel::SetMaterialNode::IdType, [] { return new krel::SetMaterialNode(); });
    add(krel::RasterMaskGeneratorNode::IdType,
        [] { return new krel::RasterMaskGeneratorNode(krel::RasterMaskGeneratorNode::IdType, 0); });
    add(krel::InstanceNode::IdType, [] { return new krel::InstanceNode(); });
#ifdef KREL_FUZZ_EXTENSIONS_DIR
    krel::PluginFactory::installed()->loadPluginsFromFolder(QDir(QStringLiteral(KREL_FUZZ_EXTENSIONS_DIR)));
#endif
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    krel::fuzz::application(registerKinds);
    const QByteArray bytes(reinterpret_cast<const char*>(data), int(size));
    QDataStream in(bytes);
    krel::Graph holder("krel.fuzz.graph", 0);
    while (in.status() == QDataStream::Ok && !in.atEnd()) {
        krel::Node* node = nullptr;
        in >> node;
        if (!node) {
            if (in.status() == QDataStream::Ok)
                __builtin_trap();
            break;
        }
        if (in.status() != QDataStream::Ok)
            __builtin_trap();
        QByteArray again;
        {
            QDataStream out(&again, QIODevice::WriteOnly);
            out << node;
        }
        QDataStream back(again);
        krel::Node* copy = nullptr;
        back >> copy;
        std::unique_ptr<krel::Node> owned(copy);
        if (!copy || back.status() != QDataStream::Ok)
            __builtin_trap();
        holder.insertNode(node);
        node->restore(&holder);
        (void)node->memoryUsage();
    }
    holder.sortForDependencies();
    return 0;
}
