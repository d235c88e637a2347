/*
 * Nodes that bring a raster or a vector graphic into the graph. Two of them hold content that is
 * set or read from a stream; the other two produce a blank raster, optionally filled with a
 * colour, and an empty graphic. Held content sits behind a mutex as a shared pointer to const:
 * setters swap the pointer and mark the node dirty, while a running pass keeps the object it
 * fetched. What a pass needs from the node or its scene, such as name, id or offset, is copied by
 * prepareEvaluation and read back during evaluation.
 */
#include "studio/nodes/source_nodes.h"

#include "studio/core/core.h"
#include "studio/document/scene.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/port.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/integer_parameter.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

namespace krel {

namespace {

// A function-local static is created on first use, so the callback can be installed at any point
// of start-up. It stays empty until installViewportBounds is called.
EmptyRasterNode::ViewportBounds& viewportBoundsSlot()
{
    static EmptyRasterNode::ViewportBounds bounds;
    return bounds;
}

struct PreparedSceneOffset : PreparedState
{
    // Stays zero for a node that belongs to no scene.
    point_d offset {0.0, 0.0};
};

struct PreparedNodeName : PreparedState
{
    QUuid id;
    std::string name;
};

} // namespace

const QByteArray StaticRasterNode::IdType = QByteArrayLiteral("krel.core.node.static_raster");
const QByteArray StaticVirudiNode::IdType = QByteArrayLiteral("krel.core.node.static_virudi");
const QByteArray EmptyRasterNode::IdType = QByteArrayLiteral("krel.core.node.empty_raster_node");
const QByteArray EmptyVirudiNode::IdType = QByteArrayLiteral("krel.core.node.empty_graphic");

// ---- StaticRasterNode ----

StaticRasterNode::StaticRasterNode() : StaticRasterNode(nullptr) {}

// Takes ownership of the raster. Null is allowed and becomes an empty raster, so the held pointer
// is never null once construction is done.
StaticRasterNode::StaticRasterNode(Raster* raster) : SceneNode(IdType, RasterInput)
{
    setRaster(raster);
}

StaticRasterNode::~StaticRasterNode() = default;

void StaticRasterNode::init()
{
    SceneNode::init();
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
}

void StaticRasterNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    // The output reads the held pixels where they are: nothing downstream
    // writes its input in place, and the held raster is never changed,
    // only replaced, so a copy per pass would buy nothing.
    cache->setData(OutputPort, Raster::sharingPixelsOf(raster()), true, 0);
}

void StaticRasterNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    Node::readFromStream(stream, info);
    // Reading goes into a fresh raster, so a broken stream leaves the held one untouched.
    // QDataStream keeps its first error, so the check also catches a failure in the base's part.
    auto* read = new Raster();
    stream >> *read;
    if (stream.status() != QDataStream::Ok) {
        delete read;
        return;
    }
    setRaster(read);
}

void StaticRasterNode::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    // The base's data comes first and the raster second; readFromStream depends on this order.
    Node::writeToStream(stream, info);
    stream << *raster();
}

void StaticRasterNode::setRaster(Raster* raster)
{
    std::shared_ptr<const Raster> held(raster ? raster : new Raster());
    {
        // The lock covers only the swap. Calling markDirty under it would deadlock if anything
        // that reacts to the change called raster(), because std::mutex cannot be locked twice by
        // one thread.
        std::lock_guard<std::mutex> lock(m_mutex);
        m_raster = std::move(held);
    }
    // New content is a change like any other: the caches evaluate again
    // and so does everything downstream.
    markDirty();
}

std::shared_ptr<const Raster> StaticRasterNode::raster() const
{
    // Returns a copy of the pointer made under the lock. The caller's raster stays alive even if
    // setRaster replaces it a moment later.
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_raster;
}

// ---- StaticVirudiNode ----

StaticVirudiNode::StaticVirudiNode() : StaticVirudiNode(nullptr) {}

StaticVirudiNode::StaticVirudiNode(Graphic* graphic) : GraphicGeneratorNode(IdType, 0)
{
    setGraphic(graphic);
}

StaticVirudiNode::~StaticVirudiNode() = default;

void StaticVirudiNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    Node::readFromStream(stream, info);
    auto* read = new Graphic();
    stream >> *read;
    if (stream.status() != QDataStream::Ok) {
        delete read;
        return;
    }
    // The id read from the stream does not survive: setGraphic overwrites it with this node's own
    // id.
    setGraphic(read);
}

void StaticVirudiNode::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    Node::writeToStream(stream, info);
    stream << *graphic();
}

void StaticVirudiNode::restore(Graph* graph)
{
    GraphicGeneratorNode::restore(graph);
    const std::shared_ptr<const Graphic> held = graphic();
    // The node's id can differ from the one stamped on the graphic once the base has restored it.
    // The held graphic is const and may be in use by a pass, so a copy is stamped and swapped in.
    // When the ids agree, nothing is replaced.
    if (held && held->id.uuid != uniqueId())
        setGraphic(new Graphic(*held));
}

// Each call makes a new graphic, so evaluateGraphic can write id and name into it without touching
// the held one.
Graphic* StaticVirudiNode::createGraphic(NodeCache* cache) const
{
    Q_UNUSED(cache)
    return new Graphic(*graphic());
}

void StaticVirudiNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!graphic)
        return;
    // The identity and name as copied when the pass was prepared.
    if (const auto state = preparedState<PreparedNodeName>(cache, this)) {
        graphic->id = GraphicId(state->id);
        graphic->name = state->name;
    }
}

namespace {

// The output carries the node's name, so a rename must evaluate it again.
class StaticVirudiCache : public PreparedNodeCache
{
public:
    using PreparedNodeCache::PreparedNodeCache;
    void receiveEvent(int code, void* sender, void* a, void* b) override
    {
        PreparedNodeCache::receiveEvent(code, sender, a, b);
        // The sender is compared because an event about another object's name must not cause a new
        // evaluation here.
        if (code == NameChanged && sender == node())
            markDirty(DirtyEvaluate);
    }
};

} // namespace

NodeCache* StaticVirudiNode::createCache(NodeCache* parent)
{
    return new StaticVirudiCache(this, parent);
}

// Copies id and name together, so that evaluateGraphic does not have to read them from the node
// while it may be renamed.
std::shared_ptr<const PreparedState> StaticVirudiNode::prepareEvaluation(NodeCache* cache) const
{
    Q_UNUSED(cache)
    auto state = std::make_shared<PreparedNodeName>();
    state->id = uniqueId();
    state->name = name().toUtf8().toStdString();
    return state;
}

void StaticVirudiNode::setGraphic(Graphic* graphic)
{
    std::shared_ptr<Graphic> held(graphic ? graphic : new Graphic());
    // The id has to be written before the swap, since the graphic is reachable only as const
    // afterwards.
    held->id = GraphicId(uniqueId());
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_graphic = std::move(held);
    }
    markDirty();
}

std::shared_ptr<const Graphic> StaticVirudiNode::graphic() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_graphic;
}

// ---- EmptyRasterNode ----

void EmptyRasterNode::installViewportBounds(ViewportBounds bounds)
{
    // Replaces an earlier callback. Installing an empty one makes the match-viewport button leave
    // the size alone.
    viewportBoundsSlot() = std::move(bounds);
}

EmptyRasterNode::EmptyRasterNode() : SceneNode(IdType, RasterInput) {}

bool EmptyRasterNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == MatchViewportParameter) {
        // Without an active viewport the size stays as it is.
        bounds_d bounds;
        const ViewportBounds& viewport = viewportBoundsSlot();
        // The callback must exist, report success and give valid bounds before the size changes.
        // Bounds from 20 to 820 and from 10 to 610 set 800 by 600. The nested calls use other ids,
        // so they do not enter this branch again, and the button's own value still goes to the
        // base below.
        if (viewport && viewport(&bounds) && bounds.isValid()) {
            setParameterValue(WidthParameter, QVariant(bounds.x2 - bounds.x1));
            setParameterValue(HeightParameter, QVariant(bounds.y2 - bounds.y1));
        }
    }
    return SceneNode::setParameterValue(id, value);
}

QVariant EmptyRasterNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::NameRole) {
        switch (id) {
        case WidthParameter: return translate(20);
        case HeightParameter: return translate(21);
        case ColorParameter: return translate(22);
        case TransparentParameter: return translateString("krel.core.node.empty_raster_node.transparent");
        case MatchViewportParameter: return translateString("krel.core.node.empty_raster_node.match_viewport");
        default: break;
        }
    }
    return SceneNode::parameterData(id, role);
}

void EmptyRasterNode::init()
{
    SceneNode::init();
    auto* width = new IntegerParameter(WidthParameter, QVariant(100), 0x82, 1, DataInteger);
    // The minimum of 1 guards values set through the parameter; evaluate clamps again for values
    // that arrive another way.
    width->setMinimum(1);
    addParameter(width);
    auto* height = new IntegerParameter(HeightParameter, QVariant(100), 0x82, 1, DataInteger);
    height->setMinimum(1);
    addParameter(height);
    addParameter(new ButtonParameter(MatchViewportParameter, 0x82));
    addParameter(new krel::ColorParameter(ColorParameter, Color(1, 0, 0, 0, 1.0, Color::RGB), 0x82));
    addParameter(new BoolParameter(TransparentParameter, false, 0x82, 1, DataBool));
    addDataPort(portWithEmptyData(DataRaster, OutputPort, QStringLiteral("Output"), OutputDirection));
}

NodeCache* EmptyRasterNode::createCache(NodeCache* parent)
{
    // This cache type carries the state from prepareEvaluation, from which evaluate takes the
    // scene offset.
    return new PreparedNodeCache(this, parent);
}

std::shared_ptr<const PreparedState> EmptyRasterNode::prepareEvaluation(NodeCache* cache) const
{
    Q_UNUSED(cache)
    auto state = std::make_shared<PreparedSceneOffset>();
    if (Scene* own = scene())
        state->offset = own->offset();
    return state;
}

void EmptyRasterNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    if (!cache)
        return;
    // Values driven through ports bypass the parameter's minimum.
    const unsigned int width = unsigned(std::max(1, cache->integerValue(WidthParameter)));
    // The clamp has to come before the cast to unsigned: -5 becomes 1, whereas casting first would
    // turn it into a size of over four billion.
    const unsigned int height = unsigned(std::max(1, cache->integerValue(HeightParameter)));
    auto* raster = new Raster(width, height, RGBA8, Color(0, 0, 0, 0, 0.0, Color::RGB));
    raster->setIsPremultiplied(true);
    const auto state = preparedState<PreparedSceneOffset>(cache, this);
    const point_d offset = state ? state->offset : point_d(0.0, 0.0);
    // The scene offset is taken back out of the position: an offset of (30, -20) places the raster
    // at (-30, 20).
    raster->position = point_d(-offset.x, -offset.y);
    // The raster was created with a transparent colour, so the transparent case needs no further
    // step.
    if (!cache->boolValue(TransparentParameter))
        raster->fill(cache->colorValue(ColorParameter));
    // The cache is handed the new raster, so it is not deleted here.
    cache->setData(OutputPort, raster, true, 0);
}

// ---- EmptyVirudiNode ----

EmptyVirudiNode::EmptyVirudiNode() : GraphicGeneratorNode(IdType, 0) {}

// Writes nothing, so the output stays the graphic that the generator base passed in.
void EmptyVirudiNode::evaluateGraphic(Graphic* graphic, NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(graphic)
    Q_UNUSED(cache)
    Q_UNUSED(context)
}

} // namespace krel
