#pragma once
// A source node that outputs a pixel mask it holds, taken from the scene's
// pixel selection. "Reselect" stores the scene's current pixel selection in
// the node's own coordinates; "Restore Selection" puts the held mask back
// as the scene's pixel selection, following the layer wherever it moved.
//
// Threading: the buttons, reading and writing run on the GUI thread; the
// evaluation runs on a worker and lends the held raster to the cache. A
// raster that Reselect replaces is kept until the node's next evaluation
// has finished, since the cache (and whatever draws from it) may still
// read it until then.

#include "studio/nodes/scene_node.h"

#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace krel {

class NodeCache;
class Raster;
class Scene;

class RasterMaskGeneratorNode : public SceneNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { OutputPort = 0, ReselectParameter = 2, RestoreSelectionParameter = 3 };

    // The scene cache of the active viewport and the scene it shows; false
    // when no viewport is active. The GUI installs it; without it the
    // buttons only store their value.
    using ActiveViewport = std::function<bool(NodeCache** sceneCache, Scene** rootScene)>;
    static void installActiveViewport(ActiveViewport viewport);

    // Adds the raster bit to the given attributes; holds no raster.
    RasterMaskGeneratorNode(const QByteArray& type, int attributes);
    // Holds `raster` and owns it.
    explicit RasterMaskGeneratorNode(Raster* raster);
    ~RasterMaskGeneratorNode() override;

    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // The ordinary body, then the held raster's record (an empty raster's
    // when none is held).
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void writeToStream(QDataStream& stream, const WriteInfo& info) override;
    // Holds state that changes without an event: never kept.
    bool recordFacts(RecordFacts& facts) const override;

    // Takes ownership; null holds nothing.
    void setRaster(Raster* raster);
    // The held raster; null when none.
    const Raster* raster() const;

private:
    mutable std::mutex m_mutex;
    std::shared_ptr<Raster> m_raster;
    std::shared_ptr<Raster> m_empty;
    // Rasters replaced while a cache may still borrow them.
    mutable std::vector<std::shared_ptr<Raster>> m_retired;
    mutable std::size_t m_retiredBeforeLastPass = 0;
};

} // namespace krel
