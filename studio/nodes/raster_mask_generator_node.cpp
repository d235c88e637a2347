/*
 * Holds one raster and lends it to the cache as the node's output. The GUI side replaces the
 * raster under a mutex, while an evaluation takes its own shared pointer under the same mutex and
 * works without the lock. Because the cache gets a bare pointer, a replaced raster moves to a
 * retired list, which later evaluations empty. The two buttons act inside the parameter setter and
 * find the scene through an installed function.
 */
#include "studio/nodes/raster_mask_generator_node.h"

#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/evaluation/scene_node_cache.h"
#include "studio/graph/port.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/button_parameter.h"
#include "studio/core/installed_hook.h"

#include "kernel/raster/raster.h"

namespace krel {

const QByteArray RasterMaskGeneratorNode::IdType = QByteArrayLiteral("krel.core.node.mask_generator");

void RasterMaskGeneratorNode::installActiveViewport(ActiveViewport viewport)
{
    installedHook<RasterMaskGeneratorNode, RasterMaskGeneratorNode::ActiveViewport>() = std::move(viewport);
}

RasterMaskGeneratorNode::RasterMaskGeneratorNode(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | RasterInput), m_empty(std::make_shared<Raster>())
{
}

RasterMaskGeneratorNode::RasterMaskGeneratorNode(Raster* raster)
    : SceneNode(IdType, RasterInput), m_empty(std::make_shared<Raster>())
{
    setRaster(raster);
}

RasterMaskGeneratorNode::~RasterMaskGeneratorNode() = default;

void RasterMaskGeneratorNode::setRaster(Raster* raster)
{
    // The raster must not already have an owner, since this shared pointer will delete it.
    std::shared_ptr<Raster> held(raster);
    std::lock_guard<std::mutex> lock(m_mutex);
    // The old raster is parked instead of freed, because the cache may still hold its bare
    // pointer.
    if (m_raster)
        m_retired.push_back(std::move(m_raster));
    m_raster = std::move(held);
}

const Raster* RasterMaskGeneratorNode::raster() const
{
    // The lock covers reading the pointer only; the caller gets no share in the raster's lifetime.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raster.get();
}

bool RasterMaskGeneratorNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == ReselectParameter || id == RestoreSelectionParameter) {
        NodeCache* sceneCache = nullptr;
        Scene* root = nullptr;
        const ActiveViewport& viewport = installedHook<RasterMaskGeneratorNode, RasterMaskGeneratorNode::ActiveViewport>();
        // The installed function must succeed and fill in both pointers; otherwise the press does
        // nothing beyond storing its value below.
        if (viewport && viewport(&sceneCache, &root) && sceneCache && root) {
            auto* own = dynamic_cast<SceneNodeCache*>(sceneCache->cacheForNode(this, true));
            if (own) {
                // Maps the node's coordinates to the scene's, so Reselect uses the inverse and
                // Restore Selection the transform itself. A node moved by (30, 0) stores a
                // selection at x 50 as x 20 and restores it at 50.
                const trans_affine global = own->globalTransform();
                if (id == ReselectParameter) {
                    // Nothing selected: the held mask stays.
                    if (Raster* selection = root->hasPixelSelection() ? root->pixelSelection() : nullptr)
                        setRaster(selection->transformed(global.inverted(), Raster::SmoothTransform));
                } else {
                    std::shared_ptr<Raster> held;
                    {
                        // Sharing the raster keeps it alive through the transform without holding
                        // up an evaluation that waits for the lock.
                        std::lock_guard<std::mutex> lock(m_mutex);
                        held = m_raster;
                    }
                    if (held)
                        root->setPixelSelection(held->transformed(global, Raster::SmoothTransform));
                }
            }
        }
    }
    // The base stores the value for the buttons too, whether or not the press had an effect.
    return SceneNode::setParameterValue(id, value);
}

QVariant RasterMaskGeneratorNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        if (id == ReselectParameter)
            return QStringLiteral("Reselect");
        if (id == RestoreSelectionParameter)
            return QStringLiteral("Restore Selection");
    }
    return SceneNode::parameterData(id, role);
}

void RasterMaskGeneratorNode::init()
{
    SceneNode::init();
    addParameter(new ButtonParameter(ReselectParameter, 0x82));
    addParameter(new ButtonParameter(RestoreSelectionParameter, 0x82));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void RasterMaskGeneratorNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    std::shared_ptr<Raster> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_raster;
        // Rasters replaced before the previous pass began: that pass set
        // its own raster in the cache and has been committed since, so
        // nothing refers to them any more.
        const std::size_t done = std::min(m_retiredBeforeLastPass, m_retired.size());
        // Two rasters replaced before pass 1 are only counted there, as the stored count is still
        // 0. If a third is replaced before pass 2, that pass drops the first two and leaves the
        // third for pass 3.
        m_retired.erase(m_retired.begin(), m_retired.begin() + std::ptrdiff_t(done));
        m_retiredBeforeLastPass = m_retired.size();
    }
    // The cache borrows the held raster, or an empty one of the node's.
    cache->setData(OutputPort, held ? held.get() : m_empty.get(), false, 0);
}

void RasterMaskGeneratorNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    Node::readFromStream(stream, info);
    // Reading into a fresh raster means a broken stream leaves the held one in place.
    auto* read = new Raster();
    stream >> *read;
    if (stream.status() != QDataStream::Ok) {
        delete read;
        return;
    }
    setRaster(read);
}

bool RasterMaskGeneratorNode::recordFacts(RecordFacts& facts) const
{
    Q_UNUSED(facts)
    return false;
}

void RasterMaskGeneratorNode::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    Node::writeToStream(stream, info);
    // The shared copy lets the slow stream output run outside the lock.
    std::shared_ptr<Raster> held;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        held = m_raster;
    }
    // A record is written even when nothing is held, because reading expects one after the node's
    // body.
    if (held)
        stream << *held;
    else
        stream << Raster();
}

} // namespace krel
