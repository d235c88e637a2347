#include "studio/graph/layer.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/list_numbering.h"
#include "studio/graph/node_private.h"
#include "studio/graph/restored_order.h"

#include "kernel/geometry/packed_writes.h"

#include "studio/core/core.h"
#include "studio/core/logging.h"
#include "studio/core/settings.h"
#include "studio/graph/bolt.h"
#include "studio/graph/graph.h"
#include "studio/graph/scene_channel.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/color_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/option_parameter.h"
#include "studio/parameters/point_d_parameter.h"
#include "studio/parameters/transform_parameter.h"
#include "studio/parameters/value_parameter.h"

#include "kernel/geometry/stream_utils.h"
#include "kernel/geometry/trans_affine.h"

#include <QSet>

#include <algorithm>
#include <cmath>

namespace krel {

const QByteArray Layer::TypeName = QByteArrayLiteral("krel.core.layer");
const QByteArray Layer::ExpandedVariable = QByteArrayLiteral("krel.plugin.layer.expanded");

namespace {

const QByteArray LayerListenerKey = QByteArrayLiteral("Layer");
// The library item kind a layer's library material may name.
const QByteArray MaterialItemType = QByteArrayLiteral("krel.core.library.material");
constexpr int LayerRecordVersion = 4;
constexpr int OwnLayerBits = Node::LayerAttribute | Node::TakesMaterial;

// Reads a counted list of unique ids; a damaged list ends empty.
QVector<QUuid> readIdList(QDataStream& stream)
{
    quint32 count = 0;
    stream >> count;
    QVector<QUuid> ids;
    if (!readCountedEntries<QUuid>(stream, std::int64_t(count), ids))
        ids.clear();
    return ids;
}

QUuid parentIdOf(const Layer* layer)
{
    const Node* p = layer->parent();
    return p ? p->uniqueId() : QUuid();
}

} // namespace

struct Layer::Impl
{
    QList<Bolt*> bolts;
    QList<Node*> nodes;
    QVector<QUuid> storedChildIds;
    QVector<QUuid> storedNodeIds;
    // Written and copied only: the render role comes back from each node's
    // own stored channel bits.
    QVector<QUuid> storedRenderNodeIds;
    Layer* owner = nullptr;
    // Relative to the numbering the scene shares with its root layers
    // (indexFromRoots), or to the numbering of its parent's child list.
    NumberedIndex index{-1};
    bool indexFromRoots = false;
    qint32 pendingIndex = -1;
    QList<SceneNode*> renderNodes;
    QVector<Layer*> children;
    quint64 childOrderStamp = 0;
    // While every child's index is its position, the children keep their
    // indices relative to this numbering: a child put in or taken out
    // renumbers only the shorter side of the list at once, and none when
    // it is at either end (a group emptied from the front, filled from the
    // back). The stretch the numbering notes is renumbered at once, so an
    // index read never writes.
    std::shared_ptr<ListNumbering> childNumbering;
    bool childrenNumbered = true;

    ~Impl() { dropNumbering(); }
    void dropNumbering()
    {
        if (childNumbering)
            childNumbering->setRenumber(nullptr);
    }
    ListNumbering& numbering()
    {
        if (!childNumbering)
            renewNumbering();
        return *childNumbering;
    }
    // A numbering no child counts from yet.
    void renewNumbering()
    {
        dropNumbering();
        childNumbering = std::make_shared<ListNumbering>();
        childNumbering->setRenumber([this](int from, int to) {
            for (int k = from; k < to && k < children.size(); ++k)
                children.at(k)->m_d->index.write(k);
        });
    }
    // Every child takes its position as index, counted from a new numbering.
    void numberChildren()
    {
        // Children that counted from the list's last numbering move to the
        // new one; one counting from elsewhere (the scene's roots, another
        // list) stays there, and one met twice has two positions: either
        // leaves the list unnumbered.
        const std::shared_ptr<ListNumbering> last = childNumbering;
        renewNumbering();
        bool numbered = true;
        for (int k = 0; k < children.size(); ++k) {
            Layer* child = children.at(k);
            const ListNumbering* base = child->m_d->index.base();
            if (base && base != last.get()) {
                numbered = false;
            } else {
                child->m_d->index.setBase(childNumbering);
                child->m_d->indexFromRoots = false;
            }
            child->m_d->index.write(k);
        }
        childrenNumbered = numbered;
    }
    // The child's position, read from its index while the list is numbered;
    // a child whose index was written elsewhere is searched for.
    int positionOf(const Layer* child) const
    {
        return numberedPosition(children, child, childrenNumbered, child->m_d->index.stored());
    }
    bool transformPorts = false;
    bool snapEnabled = true;
    bool snapBlocked = false;
};

Layer::Layer(const QByteArray& type, int attributes)
    : SceneNode(type, attributes | OwnLayerBits), m_d(new Impl)
{
    m_d->owner = this;
    m_d->index.setMember(this);
    setVariable(ExpandedVariable, false);
    setVersion(LayerRecordVersion);
}

Layer::~Layer()
{
    for (SceneNode* n : qAsConst(m_d->renderNodes))
        n->removeEventListener(this);
    m_d->renderNodes.clear();
    // Members must not keep a link to a layer deleted without destroy().
    const QList<Node*> members = m_d->nodes;
    for (Node* node : members)
        node->setLayer(nullptr);
    const QList<Bolt*> bolts = m_d->bolts;
    m_d->bolts.clear();
    for (Bolt* bolt : bolts) {
        bolt->removeEventListener(this);
        delete bolt;
    }
}

Layer* Layer::create()
{
    return new Layer(TypeName, LayerAttribute | ReducedQuality);
}

// ---- Parameters ----

void Layer::init()
{
    SceneNode::init();
    const Material material = core::settings() ? core::settings()->material() : Material();
    addParameter(new LibraryItemParameter(LibraryMaterialParameter, {MaterialItemType}, GraphAddress(), 0x102));
    addParameter(new MaterialParameter(MaterialParameterId, material, 0x102));
    const LayerTransform none {0, 0, 0, 0, 0, 0, 0};
    addParameter(new TransformParameter(FillTransformParameter, none, 0x82));
    addParameter(new TransformParameter(StrokeTransformParameter, none, 0x82));
    addParameter(new PointDParameter(PositionParameter, point_d(0, 0), 0x1000006));
    addParameter(new DoubleParameter(ZDepthParameter, 0.0, 0x20, 1, DataDecimal));
    addParameter(new PointDParameter(AnchorParameter, point_d(0, 0), 0x1000006));
    addParameter(new DoubleParameter(RotationParameter, 0.0, 0x1000006, 1, DataDecimal));
    addParameter(new OptionParameter(RenderOrderParameter,
                                     {QStringLiteral("Above Children"), QStringLiteral("Below Children")}, 1, 0x102,
                                     1, DataOption));
    auto* scale = new PointDParameter(ScaleParameter, point_d(100, 100), 0x1000006);
    scale->setMinimum(-10000);
    scale->setMaximum(10000);
    scale->setCanLinkValues(true);
    scale->setIsValuesLinked(true);
    addParameter(scale);
    addParameter(new TransformParameter(GlobalTransformParameter, LayerTransform(), 0x82));
    addParameter(new TransformParameter(LocalTransformParameter, LayerTransform(), 0x82));
    addExposedParameter(new GraphAddressParameter(ParentParameter, address(), {TypeName}, address(), 0x40));
    addParameter(DoubleParameter::createBounded(OpacityParameter, 100.0, 0.0, 100.0, 0x102));
    addParameter(new BoolParameter(ScaleStrokesParameter, true, 0x102, 1, DataBool));
    addParameter(new OptionParameter(VisibilityParameter,
                                     {QStringLiteral("Parent"), QStringLiteral("Never"), QStringLiteral("Always")},
                                     Parent, 0x112, 1, DataOption));
    addParameter(new BoolParameter(LockedParameter, false, 6, 1, DataBool));
    addParameter(new BoolParameter(ExportParameter, true, 2, 1, DataBool));
    addParameter(new BoolParameter(UseCustomGammaParameter, false, 0x40102, 1, DataBool));
    addParameter(new ColorParameter(ColorParameterId, Color(0, 1, 1, 0, 1.0), 0x82));
    addParameter(DoubleParameter::createBounded(GammaParameter, 1.3, 0.25, 10.0, 0x102));
    addParameter(new OptionParameter(BlendingModeParameter,
                                     translateStringList("krel.core.layer.blending_mode.modes"), 0, 0x102, 1,
                                     DataOption));
    addParameter(new OptionParameter(FilterModeParameter, translateStringList("krel.core.layer.filter_mode.modes"),
                                     0, 0x102, 1, DataOption));
}

QVariant Layer::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // A constraint may rename, disable or hide the parameters it drives.
    for (Bolt* bolt : qAsConst(m_d->bolts)) {
        bool handled = false;
        const QVariant answer = bolt->layerParameterData(id, role, &handled);
        if (handled)
            return answer;
    }
    switch (role) {
    case Parameter::NameRole:
        switch (id) {
        case LibraryMaterialParameter: return QStringLiteral("Library Material");
        case MaterialParameterId: return QStringLiteral("Material");
        case FillTransformParameter: return QStringLiteral("Fill Transform");
        case StrokeTransformParameter: return QStringLiteral("Stroke Transform");
        case PositionParameter: return translate(3);
        case ZDepthParameter: return translateString("krel.core.layer.z_depth");
        case AnchorParameter: return translate(6);
        case RotationParameter: return translate(5);
        case RenderOrderParameter: return QStringLiteral("Render Order");
        case ScaleParameter: return translate(4);
        case GlobalTransformParameter: return translateString("krel.core.layer.global");
        case LocalTransformParameter: return translateString("krel.core.layer.local");
        case ParentParameter: return translate(15);
        case OpacityParameter: return translate(7);
        case ScaleStrokesParameter: return QStringLiteral("Scale Strokes");
        case VisibilityParameter: return translate(13);
        case LockedParameter: return translate(11);
        case ExportParameter: return translateString("krel.core.layer.export");
        case UseCustomGammaParameter: return translateString("krel.core.layer.use_custom_gamma");
        case ColorParameterId: return QStringLiteral("Color");
        case GammaParameter: return translateString("krel.core.layer.gamma");
        case BlendingModeParameter: return translateString("krel.core.layer.blending_mode");
        case FilterModeParameter: return translateString("krel.core.layer.filter_mode");
        default: break;
        }
        break;
    case Parameter::UnitMaskRole:
        if (id == PositionParameter || id == AnchorParameter)
            return 255;
        if (id == ScaleParameter || id == OpacityParameter)
            return 3072;
        if (id == RotationParameter)
            return 768;
        break;
    case Parameter::ViewFlagsRole:
        if (id == MaterialParameterId)
            return 1;
        break;
    case Parameter::ReadOnlyRole:
        if (id == SelfParameter)
            return true;
        break;
    case Parameter::DisplayScaleRole:
        if (id == ScaleParameter)
            return 1.0;
        break;
    default: break;
    }
    return SceneNode::parameterData(id, role);
}

bool Layer::setParameterValue(const unsigned int& id, const QVariant& value)
{
    for (Bolt* bolt : qAsConst(m_d->bolts))
        if (bolt->setLayerParameterValue(id, value))
            return true;
    if (id == MaterialParameterId || id == FillTransformParameter || id == StrokeTransformParameter) {
        Material material = value.canConvert<Material>() ? value.value<Material>() : Material();
        dispatchEvent(LayerMaterialChanged, &material, nullptr);
        return SceneNode::setParameterValue(id, value);
    }
    if (id == LibraryMaterialParameter) {
        const bool changed = SceneNode::setParameterValue(id, value);
        // The material parameter is shown only while no library material
        // resolves.
        updateLayout();
        return changed;
    }
    return SceneNode::setParameterValue(id, value);
}

// ---- Life cycle ----

void Layer::destroy()
{
    SceneNode::destroy();
    // setLayer(nullptr) takes the node out of the list, so walk a copy.
    const QList<Node*> members = m_d->nodes;
    for (Node* node : members)
        node->setLayer(nullptr);
    for (SceneNode* n : qAsConst(m_d->renderNodes))
        n->removeEventListener(this);
    m_d->renderNodes.clear();
}

// ---- The tree ----

int Layer::index() const { return m_d->index.read(); }
void Layer::setIndex(int index)
{
    // A listed child written another index changes its parent's list, which
    // no longer has its positions as indices until it is renumbered. A root
    // layer, which the scene renumbers, is in no parent's list.
    if (m_d->indexFromRoots) {
        m_d->index.write(index);
        return;
    }
    if (Layer* parent = parentLayer()) {
        const int now = m_d->index.stored();
        if (now != index && parent->childAtIndex(now) == this) {
            ++parent->m_d->childOrderStamp;
            parent->m_d->childrenNumbered = false;
        }
    }
    m_d->index.write(index);
}

quint64 Layer::childOrderStamp() const { return m_d->childOrderStamp; }
void Layer::setIndexBase(std::shared_ptr<const ListNumbering> base)
{
    // A listed child taken off its list's numbering no longer moves with it.
    if (Layer* parent = parentLayer())
        if (base.get() != parent->m_d->childNumbering.get() && parent->childAtIndex(m_d->index.stored()) == this)
            parent->m_d->childrenNumbered = false;
    m_d->index.setBase(std::move(base));
    m_d->indexFromRoots = m_d->index.base() != nullptr;
}
bool Layer::hasIndexBase(const ListNumbering* base) const { return base && m_d->index.base() == base; }
int Layer::pendingIndex() const { return m_d->pendingIndex; }
void Layer::setPendingIndex(int index) { m_d->pendingIndex = index; }
int Layer::childCount() const { return m_d->children.size(); }

Layer* Layer::childAtIndex(int i) const
{
    return i >= 0 && i < m_d->children.size() ? m_d->children.at(i) : nullptr;
}

QVector<Layer*> Layer::children() const { return m_d->children; }

Layer* Layer::parentLayer() const
{
    return dynamic_cast<Layer*>(parent());
}

// A root layer's neighbours are in the scene's root list, which the graph
// answers for; a graph that is no scene has none.
Layer* Layer::nextSibling() const
{
    const int at = index();
    Layer* up = parentLayer();
    if (!up) {
        const Graph* owner = graph();
        return owner ? owner->sceneRootLayerAt(at + 1) : nullptr;
    }
    if (at + 1 >= up->childCount() || at < -1)
        return nullptr;
    return up->childAtIndex(at + 1);
}

Layer* Layer::previousSibling() const
{
    const int at = index();
    Layer* up = parentLayer();
    if (!up) {
        const Graph* owner = graph();
        return owner ? owner->sceneRootLayerAt(at - 1) : nullptr;
    }
    if (at <= 0 || up->childCount() < at)
        return nullptr;
    return up->childAtIndex(at - 1);
}

unsigned int Layer::defaultChannel() const
{
    const Graph* owner = graph();
    return owner ? owner->sceneDefaultChannel() : SceneChannel::BaseChannel;
}

bool Layer::hasParentLayer(Layer* layer) const
{
    if (!layer)
        return false;
    // A damaged tree may hold a loop. The walk keeps one layer it passed
    // and moves it up to where the walk stands after twice as many steps
    // each time: coming back to it, the walk has gone round the loop once
    // and met every layer it can meet, without a table of them all.
    const Layer* kept = nullptr;
    int stepsSinceKept = 0;
    int steps = 1;
    for (Layer* p = parentLayer(); p && p != kept; p = p->parentLayer()) {
        if (p == layer)
            return true;
        if (++stepsSinceKept == steps) {
            kept = p;
            stepsSinceKept = 0;
            steps *= 2;
        }
    }
    return false;
}

void Layer::addChildLayer(Layer* child, int i)
{
    const int at = std::max(0, std::min(i, int(m_d->children.size())));
    if (at < m_d->children.size())
        ++m_d->childOrderStamp;
    if (m_d->children.isEmpty())
        m_d->numberChildren();
    // A layer listed already would stand twice, its index fitting one place
    // (a numbered list holds each child where its index says); one still
    // counting from elsewhere stays there.
    if (m_d->childrenNumbered
             && (childAtIndex(child->m_d->index.stored()) == child || child->m_d->index.base()))
        m_d->childrenNumbered = false;
    m_d->children.insert(at, child);
    // The stamp moved above if any child behind shifted.
    if (m_d->childrenNumbered) {
        ListNumbering& numbering = m_d->numbering();
        numbering.shift(at, 1, m_d->children.size());
        numbering.settle();
        child->m_d->index.setBase(m_d->childNumbering);
        child->m_d->indexFromRoots = false;
        child->m_d->index.write(at);
    } else {
        for (int k = at; k < m_d->children.size(); ++k)
            m_d->children.at(k)->m_d->index.write(k);
    }
    dispatchEvent(ChildLayerAdded, child, nullptr);
}

void Layer::removeChildLayer(Layer* child)
{
    const int at = child ? m_d->positionOf(child) : -1;
    if (at < 0)
        return;
    m_d->children.remove(at);
    ++m_d->childOrderStamp;
    // The child keeps its index, out of the list's numbering.
    if (child->m_d->index.base() == m_d->childNumbering.get())
        child->m_d->index.setBase(nullptr);
    if (m_d->childrenNumbered) {
        ListNumbering& numbering = m_d->numbering();
        numbering.shift(at, -1, m_d->children.size());
        numbering.settle();
    } else {
        for (int k = at; k < m_d->children.size(); ++k)
            m_d->children.at(k)->m_d->index.write(k);
        if (m_d->children.isEmpty())
            m_d->numberChildren();
    }
    dispatchEvent(ChildLayerRemoved, child, nullptr);
}

void Layer::reindexLayers()
{
    ++m_d->childOrderStamp;
    m_d->numberChildren();
    dispatchEvent(ChildLayersReindexed, nullptr, nullptr);
}

void Layer::moveChildLayer(int from, int to)
{
    const int count = m_d->children.size();
    if (from < 0 || from >= count || to < 0 || to >= count)
        return;
    m_d->children.move(from, to);
    ++m_d->childOrderStamp;
    // The moved children keep their indices until the list is renumbered.
    if (from != to)
        m_d->childrenNumbered = false;
}

void Layer::setParentLayer(Layer* newParent, int i)
{
    if (newParent == parentLayer())
        return;
    // A layer no other names as its parent has none under it: moving it
    // anywhere else closes no loop, however deep the new parent stands.
    if (newParent == this || (newParent && d->layersNamingThis > 0 && newParent->hasParentLayer(this))) {
        qCWarning(lcGraph) << "A layer cannot move under itself or one of its children";
        return;
    }
    NodeCache* cache = services().cacheForNode ? services().cacheForNode(this) : nullptr;
    // Without a cache the layer has no placement to keep: the identity.
    const trans_affine before = cacheSceneTransform(cache);
    m_d->pendingIndex = i;
    Graph* own = graph();
    if (newParent) {
        if (own)
            own->connectParameters(newParent, newParent->parameter(SelfParameter), this,
                                   parameter(ParentParameter));
    } else if (Port* port = parameterPort(ParentParameter, InputDirection)) {
        if (port->isConnected() && own)
            own->disconnectPorts(port->firstConnection(), port);
    }
    if (!cache)
        return;
    trans_affine local = before;
    NodeCache* parentCache = newParent && services().cacheForNode ? services().cacheForNode(newParent) : nullptr;
    if (parentCache)
        local = before * cacheSceneTransform(parentCache).inverted();
    const double scaleX = std::sqrt(local.sx * local.sx + local.shx * local.shx);
    const double scaleY = std::sqrt(local.shy * local.shy + local.sy * local.sy);
    const double rotation = local.agg::trans_affine::rotation();
    setParameterValue(ScaleParameter, QVariant::fromValue(point_d(100 * scaleX, 100 * scaleY)));
    setParameterValue(PositionParameter, QVariant::fromValue(point_d(local.tx, local.ty)));
    setParameterValue(RotationParameter, rotation * 180.0 / kPi);
    setParameterValue(AnchorParameter, QVariant::fromValue(point_d(0, 0)));
}

// ---- Nodes ----

void Layer::addNode(Node* node)
{
    if (!node || (node->attributes() & LayerAttribute))
        return;
    // When the node is elsewhere, setLayer leaves the old layer and comes
    // back here; that inner call finds the layer set and lists the node.
    node->setLayer(this);
    node->setParent(this);
    if (m_d->nodes.contains(node))
        return;
    m_d->nodes.append(node);
    dispatchEvent(LayerNodeAdded, node, nullptr);
}

bool Layer::removeNode(Node* node)
{
    if (!node || !m_d->nodes.removeOne(node))
        return false;
    node->setParent(nullptr);
    node->setLayer(nullptr);
    dispatchEvent(LayerNodeRemoved, node, nullptr);
    return true;
}

QList<Node*> Layer::nodes() const { return m_d->nodes; }

void Layer::restoreNodeOrder(const QList<Node*>& order)
{
    m_d->nodes = restoredOrder(m_d->nodes, order);
}

// ---- Render nodes ----

SceneNode* Layer::renderNode(unsigned int channels) const
{
    if (channels == 0)
        channels = defaultChannel();
    for (SceneNode* n : qAsConst(m_d->renderNodes))
        if (n->isRenderNode(channels))
            return n;
    return nullptr;
}

Node* Layer::getRenderNode(Node* node, unsigned int channels)
{
    if (!node || !(node->attributes() & SceneNodeAttribute))
        return nullptr;
    if (!(node->attributes() & LayerAttribute))
        return node;
    auto* layer = dynamic_cast<Layer*>(node);
    return layer ? layer->renderNode(channels) : nullptr;
}

void Layer::setRenderNode(SceneNode* node, unsigned int channels)
{
    if (channels == 0)
        channels = defaultChannel();
    for (int i = 0; i < m_d->renderNodes.size();) {
        SceneNode* m = m_d->renderNodes.at(i);
        if (!m->isRenderNode(channels)) {
            ++i;
            continue;
        }
        if (m == node)
            return;
        // Only the bits m holds: toggling others would give it new ones.
        m->renderImpl()->setIsRenderNode(false, m->renderChannels() & channels);
        if (m->renderChannels() == 0) {
            m->removeEventListener(this);
            dispatchEvent(RenderNodeRemoved, m, &channels);
            m_d->renderNodes.removeAt(i);
            continue;
        }
        dispatchEvent(RenderNodeRemoved, m, &channels);
        ++i;
    }
    if (!node)
        return;
    node->renderImpl()->setIsRenderNode(true, channels);
    if (!m_d->renderNodes.contains(node)) {
        m_d->renderNodes.append(node);
        node->addEventListener(this, LayerListenerKey);
    }
    dispatchEvent(RenderNodeAdded, node, &channels);
}

QList<SceneNode*> Layer::renderNodes() const { return m_d->renderNodes; }

void Layer::restoreRenderNodes(const QList<SceneNode*>& nodes, const QVector<unsigned int>& channels)
{
    QList<SceneNode*> wanted;
    QVector<unsigned int> bits;
    for (int i = 0; i < nodes.size() && i < channels.size(); ++i)
        if (nodes.at(i) && nodes.at(i)->layer() == this && channels.at(i) != 0 && !wanted.contains(nodes.at(i))) {
            wanted.append(nodes.at(i));
            bits.append(channels.at(i));
        }
    bool same = wanted == m_d->renderNodes;
    for (int i = 0; same && i < wanted.size(); ++i)
        same = wanted.at(i)->renderChannels() == bits.at(i);
    if (same)
        return;
    const QList<SceneNode*> before = m_d->renderNodes;
    for (SceneNode* m : before) {
        unsigned int held = m->renderChannels();
        m->renderImpl()->setIsRenderNode(false, 7);
        m->removeEventListener(this);
        dispatchEvent(RenderNodeRemoved, m, &held);
    }
    m_d->renderNodes.clear();
    for (int i = 0; i < wanted.size(); ++i) {
        SceneNode* m = wanted.at(i);
        unsigned int held = bits.at(i);
        m->renderImpl()->setIsRenderNode(false, 7);
        m->renderImpl()->setIsRenderNode(true, held);
        m_d->renderNodes.append(m);
        m->addEventListener(this, LayerListenerKey);
        dispatchEvent(RenderNodeAdded, m, &held);
    }
}

// ---- Bolts ----

void Layer::addBolt(Bolt* bolt)
{
    if (!bolt)
        return;
    bolt->setLayer(this);
    if (m_d->bolts.contains(bolt))
        return;
    bolt->setIndex(m_d->bolts.size());
    m_d->bolts.append(bolt);
    noteGraphMembersChanged();
    bolt->addEventListener(this, LayerListenerKey);
    Graph* own = graph();
    bolt->setGraph(own);
    bolt->addedToGraph(own);
    bolt->addedToLayer(this);
    markDirty();
    dispatchEvent(BoltAdded, bolt, nullptr);
}

void Layer::insertBolt(Bolt* bolt, int i)
{
    if (!bolt)
        return;
    addBolt(bolt);
    const int from = m_d->bolts.indexOf(bolt);
    const int to = qBound(0, i, m_d->bolts.size() - 1);
    if (from < 0 || from == to)
        return;
    m_d->bolts.move(from, to);
    for (int k = 0; k < m_d->bolts.size(); ++k)
        m_d->bolts.at(k)->setIndex(k);
}

void Layer::removeBolt(Bolt* bolt)
{
    if (!bolt)
        return;
    bolt->removeEventListener(this);
    if (m_d->bolts.removeOne(bolt)) {
        noteGraphMembersChanged();
        dispatchEvent(BoltRemoved, bolt, nullptr);
    }
    for (int k = 0; k < m_d->bolts.size(); ++k)
        m_d->bolts.at(k)->setIndex(k);
    bolt->removedFromLayer(this);
    // The bolt may outlive this layer (a record keeps it): it keeps only
    // the layer's id, which a record written from it carries.
    // Letting go of the layer clears the parent id a bolt writes, so the
    // layer's id is stored after it.
    if (bolt->layer() == this) {
        bolt->setLayer(nullptr);
        bolt->setStoredParentId(uniqueId());
    }
    markDirty();
}

Bolt* Layer::boltById(const QUuid& id) const
{
    for (Bolt* b : qAsConst(m_d->bolts))
        if (b->uniqueId() == id)
            return b;
    return nullptr;
}

Bolt* Layer::boltAtIndex(int i) const
{
    return i >= 0 && i < m_d->bolts.size() ? m_d->bolts.at(i) : nullptr;
}

QList<Bolt*> Layer::bolts() const { return m_d->bolts; }

// ---- Visibility, lock, snapping, placement ----

void Layer::setVisibility(LayerVisibility visibility)
{
    setParameterValue(VisibilityParameter, int(visibility));
    dispatchEvent(VisibilityChanged, nullptr, nullptr);
}

Layer::LayerVisibility Layer::visibilty() const
{
    return LayerVisibility(parameterValue(VisibilityParameter).toInt());
}

bool Layer::isVisible() const
{
    // A damaged tree may hold a loop: follow the parents only as far as
    // there are distinct ones.
    QSet<const Layer*> seen;
    for (const Layer* l = this; l && !seen.contains(l); l = l->parentLayer()) {
        seen.insert(l);
        const int v = l->parameterValue(VisibilityParameter).toInt();
        if (v == Always)
            return true;
        if (v != Parent)
            return false;
    }
    return true;
}

void Layer::setIsLocked(bool locked)
{
    setParameterValue(LockedParameter, locked);
    dispatchEvent(LockChanged, nullptr, nullptr);
}

bool Layer::isLocked() const { return parameterValue(LockedParameter).toBool(); }
bool Layer::isSnapEnabled() const { return m_d->snapEnabled; }
void Layer::setIsSnapEnabled(bool enabled) { m_d->snapEnabled = enabled; }
void Layer::setTempBlockSnap(bool blocked) { m_d->snapBlocked = blocked; }
bool Layer::canSnap() const { return isVisible() && m_d->snapEnabled && !m_d->snapBlocked; }

void Layer::setPosition(const point_d& position)
{
    setParameterValue(PositionParameter, QVariant::fromValue(position));
}

point_d Layer::position() const
{
    const QVariant v = parameterValue(PositionParameter);
    return v.canConvert<point_d>() ? v.value<point_d>() : point_d(0, 0);
}

LayerTransform Layer::transform() const { return LayerTransform(); }
bool Layer::hasTransformPorts() const { return m_d->transformPorts; }

// ---- Events and ports ----

void Layer::receiveEvent(int code, void* sender, void* a, void* b)
{
    if (code == ModelDeleted) {
        // A render node or bolt deleted without leaving the layer: its
        // derived parts are gone, so only the pointer may be dropped.
        for (int i = 0; i < m_d->renderNodes.size(); ++i)
            if (static_cast<AbstractParameterModel*>(m_d->renderNodes.at(i)) == sender)
                m_d->renderNodes.removeAt(i--);
        for (int i = 0; i < m_d->bolts.size(); ++i)
            if (static_cast<AbstractParameterModel*>(m_d->bolts.at(i)) == sender)
                m_d->bolts.removeAt(i--);
        return;
    }
    SceneNode::receiveEvent(code, sender, a, b);
    switch (code) {
    case ModelWillBeDestroyed:
    case LayerChanged: {
        for (SceneNode* n : qAsConst(m_d->renderNodes)) {
            if (static_cast<AbstractParameterModel*>(n) != sender)
                continue;
            if (n->layer() != this)
                setRenderNode(nullptr, n->renderChannels());
            break;
        }
        break;
    }
    case NodeSelected: dispatchEvent(LayerNodeSelected, sender, nullptr); break;
    case NodeDeselected: dispatchEvent(LayerNodeDeselected, sender, nullptr); break;
    default: break;
    }
}

void Layer::portsConnected(Port* own, Port* other)
{
    SceneNode::portsConnected(own, other);
    if (own && own->isInput() && own->isParameter() && own->dataType() == DataGraphAddress
        && own->id() == ParentParameter) {
        Layer* old = parentLayer();
        dispatchEvent(ParentLayerWillChange, old, nullptr);
        Node* newParent = other ? other->node() : nullptr;
        setParent(newParent);
        dispatchEvent(ParentLayerChanged, dynamic_cast<Layer*>(newParent), nullptr);
    }
    recomputeTransformPorts();
}

void Layer::portsDisconnected(Port* own, Port* other)
{
    SceneNode::portsDisconnected(own, other);
    if (own && own->isInput() && own->isParameter() && own->dataType() == DataGraphAddress
        && own->id() == ParentParameter && parent()) {
        dispatchEvent(ParentLayerWillChange, parentLayer(), nullptr);
        setParent(nullptr);
        dispatchEvent(ParentLayerChanged, nullptr, nullptr);
    }
    recomputeTransformPorts();
}

void Layer::recomputeTransformPorts()
{
    m_d->transformPorts = false;
    for (unsigned int id : {unsigned(PositionParameter), unsigned(AnchorParameter), unsigned(ScaleParameter),
                            unsigned(RotationParameter)})
        if (parameterPort(id, InputDirection))
            m_d->transformPorts = true;
}

// ---- Records ----

bool Layer::recordFacts(RecordFacts& facts) const
{
    if (!SceneNode::recordFacts(facts))
        return false;
    // The place and the id lists the record holds; none of them is the
    // layer's own state.
    facts.add(quint64(quint32(index())));
    facts.add(quint64(m_d->children.size()));
    for (Layer* child : qAsConst(m_d->children))
        facts.add(child->uniqueId());
    facts.add(quint64(m_d->nodes.size()));
    for (Node* n : qAsConst(m_d->nodes))
        facts.add(n->uniqueId());
    facts.add(quint64(m_d->renderNodes.size()));
    for (SceneNode* n : qAsConst(m_d->renderNodes))
        facts.add(n->uniqueId());
    facts.add((quint64(m_d->snapEnabled) << 1) | quint64(m_d->transformPorts));
    return true;
}

void Layer::nestedRecords(QVector<Node*>& nested) const
{
    for (Bolt* bolt : qAsConst(m_d->bolts))
        nested.append(bolt);
}

void Layer::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    SceneNode::writeToStream(stream, info);
    {
        // Each id list is its count, then the ids.
        PackedWrites out(stream);
        out << qint32(index());
        out << qint32(m_d->children.size());
        for (Layer* child : qAsConst(m_d->children))
            out << child->uniqueId();
        out << qint32(m_d->nodes.size());
        for (Node* n : qAsConst(m_d->nodes))
            out << n->uniqueId();
        out << qint32(m_d->renderNodes.size());
        for (SceneNode* n : qAsConst(m_d->renderNodes))
            out << n->uniqueId();
        out << m_d->snapEnabled;
        out << qint32(m_d->bolts.size());
    }
    for (Bolt* bolt : qAsConst(m_d->bolts))
        stream << static_cast<Node*>(bolt);
    stream << m_d->transformPorts;
}

void Layer::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    SceneNode::readFromStream(stream, info);
    qint32 index = -1;
    stream >> index;
    setIndex(index);
    m_d->storedChildIds = readIdList(stream);
    m_d->storedNodeIds = readIdList(stream);
    m_d->storedRenderNodeIds = readIdList(stream);
    stream >> m_d->snapEnabled;
    m_d->pendingIndex = this->index();

    quint32 count = 0;
    stream >> count;
    std::vector<Node*> read;
    const bool whole = readCountedEntries<Node*>(stream, std::int64_t(count), read,
                                                 [](QDataStream& in, Node*& n) { in >> n; });
    if (!whole) {
        qDeleteAll(read);
        read.clear();
    }
    for (Node* n : read) {
        auto* bolt = dynamic_cast<Bolt*>(n);
        if (!bolt) {
            // A record of another kind in the bolt list is no constraint.
            delete n;
            continue;
        }
        bolt->setLayer(this);
        bolt->setIndex(m_d->bolts.size());
        m_d->bolts.append(bolt);
    }
    if (info.nodeVersion > 1)
        stream >> m_d->transformPorts;
    if (info.nodeVersion <= 2 && !parameter(ColorParameterId))
        addParameter(new ColorParameter(ColorParameterId, Color(0, 1, 1, 0, 1.0), 0x82));
    if (info.nodeVersion <= 3)
        setParameterValue(FilterModeParameter, 0);
}

void Layer::restore(Graph* graph)
{
    SceneNode::restore(graph);
    // A layer of thousands of children or nodes is read back without a
    // look down its list for each of them.
    QSet<Layer*> listedChildren(m_d->children.begin(), m_d->children.end());
    for (const QUuid& id : qAsConst(m_d->storedChildIds)) {
        auto* child = dynamic_cast<Layer*>(graph ? graph->findNodeByUniqueId(id) : nullptr);
        if (child && child != this && !listedChildren.contains(child)) {
            m_d->children.append(child);
            listedChildren.insert(child);
            ++m_d->childOrderStamp;
        }
    }
    // Restored children keep the indices they were stored with: when those
    // are their positions, the list counts from a numbering again.
    if (!m_d->storedChildIds.isEmpty()) {
        bool inPlace = true;
        for (int k = 0; inPlace && k < m_d->children.size(); ++k)
            inPlace = m_d->children.at(k)->m_d->index.stored() == k;
        if (inPlace)
            m_d->numberChildren();
        else
            m_d->childrenNumbered = false;
    }
    QList<Node*> found;
    QSet<Node*> listed;
    listed.reserve(m_d->storedNodeIds.size());
    for (const QUuid& id : qAsConst(m_d->storedNodeIds)) {
        Node* n = graph ? graph->findNodeByUniqueId(id) : nullptr;
        if (!n || (n->attributes() & LayerAttribute) || listed.contains(n))
            continue;
        n->setLayer(this);
        found.append(n);
        listed.insert(n);
    }
    // Keep the stored order; members added otherwise stay behind it.
    QList<Node*> ordered = found;
    for (Node* n : qAsConst(m_d->nodes))
        if (!listed.contains(n)) {
            ordered.append(n);
            listed.insert(n);
        }
    m_d->nodes = ordered;
    for (Node* n : qAsConst(m_d->nodes)) {
        auto* sceneNode = (n->attributes() & SceneNodeAttribute) ? dynamic_cast<SceneNode*>(n) : nullptr;
        if (!sceneNode)
            continue;
        unsigned int channels = sceneNode->storedRenderChannels();
        // A copy carries its channels live rather than stored; listing it
        // keeps the layer's render nodes and the nodes' bits in step.
        if (channels == 0 && !m_d->renderNodes.contains(sceneNode))
            channels = sceneNode->renderChannels();
        if (channels != 0)
            setRenderNode(sceneNode, channels);
    }
    for (Bolt* bolt : qAsConst(m_d->bolts)) {
        bolt->addEventListener(this, LayerListenerKey);
        bolt->setGraph(graph);
    }
}

void Layer::copyFrom(const Node& other)
{
    SceneNode::copyFrom(other);
    const auto* source = dynamic_cast<const Layer*>(&other);
    if (!source)
        return;
    m_d->storedChildIds.clear();
    for (Layer* child : qAsConst(source->m_d->children))
        m_d->storedChildIds.append(child->uniqueId());
    m_d->storedNodeIds.clear();
    for (Node* n : qAsConst(source->m_d->nodes))
        m_d->storedNodeIds.append(n->uniqueId());
    m_d->storedRenderNodeIds.clear();
    for (SceneNode* n : qAsConst(source->m_d->renderNodes))
        m_d->storedRenderNodeIds.append(n->uniqueId());
    setIndex(source->index());
    m_d->pendingIndex = source->index();
    m_d->snapEnabled = source->m_d->snapEnabled;
    m_d->transformPorts = source->m_d->transformPorts;
    for (Bolt* bolt : qAsConst(source->m_d->bolts)) {
        auto* copy = dynamic_cast<Bolt*>(bolt->clone());
        if (!copy)
            continue;
        copy->setLayer(this);
        copy->setIndex(m_d->bolts.size());
        m_d->bolts.append(copy);
    }
}

unsigned int Layer::memoryUsage() const
{
    unsigned int bytes = SceneNode::memoryUsage() + 80;
    for (const Bolt* bolt : qAsConst(m_d->bolts))
        bytes += bolt->memoryUsage();
    bytes += 8 * unsigned(m_d->bolts.size() + m_d->nodes.size() + m_d->renderNodes.size() + m_d->children.size());
    bytes += 16
           * unsigned(m_d->storedChildIds.size() + m_d->storedNodeIds.size() + m_d->storedRenderNodeIds.size());
    return bytes;
}

QVector<QUuid> Layer::storedChildIds() const { return m_d->storedChildIds; }
QVector<QUuid> Layer::storedNodeIds() const { return m_d->storedNodeIds; }
QVector<QUuid> Layer::storedRenderNodeIds() const { return m_d->storedRenderNodeIds; }

void Layer::setStoredIds(const QVector<QUuid>& children, const QVector<QUuid>& nodes,
                         const QVector<QUuid>& renderNodes)
{
    m_d->storedChildIds = children;
    m_d->storedNodeIds = nodes;
    m_d->storedRenderNodeIds = renderNodes;
}

// ---- Lists of layers ----

QList<Layer*> Layer::layersUsedInList(const QList<Node*>& nodes)
{
    // A set of what is listed: a selection of every layer would otherwise
    // search the list once per node.
    QList<Layer*> out;
    QSet<Layer*> listed;
    for (Node* n : nodes) {
        Layer* l = n ? n->layer() : nullptr;
        if (l && !listed.contains(l)) {
            listed.insert(l);
            out.append(l);
        }
    }
    return out;
}

QList<Layer*> Layer::layersInList(const QList<Node*>& nodes)
{
    QList<Layer*> out;
    for (Node* n : nodes) {
        auto* l = (n && (n->attributes() & LayerAttribute)) ? dynamic_cast<Layer*>(n) : nullptr;
        if (l && !out.contains(l))
            out.append(l);
    }
    return out;
}

QList<Layer*> Layer::rootLayersUsedInList(const QList<Layer*>& layers)
{
    QList<Layer*> out;
    QSet<Layer*> listed;
    for (Layer* l : layers) {
        if (!l)
            continue;
        QSet<Layer*> seen;
        Layer* top = l;
        while (top->parentLayer() && !seen.contains(top)) {
            seen.insert(top);
            top = top->parentLayer();
        }
        if (!listed.contains(top)) {
            listed.insert(top);
            out.append(top);
        }
    }
    return out;
}

QList<Layer*> Layer::layersWithoutNested(const QList<Layer*>& layers)
{
    QList<Layer*> out;
    for (Layer* l : layers) {
        if (!l)
            continue;
        bool nested = false;
        for (Layer* other : layers)
            if (other && other != l && l->hasParentLayer(other))
                nested = true;
        if (!nested)
            out.append(l);
    }
    return out;
}

QList<Node*> Layer::layersToNodes(const QList<Layer*>& layers)
{
    QList<Node*> out;
    out.reserve(layers.size());
    for (Layer* l : layers)
        out.append(l);
    return out;
}

void Layer::layerFamilyWithNodes(Layer* layer, QList<Node*>& out)
{
    if (!layer || out.contains(layer))
        return;
    for (Node* n : qAsConst(layer->m_d->nodes))
        if (!out.contains(n))
            out.append(n);
    out.append(layer);
    for (Layer* child : qAsConst(layer->m_d->children))
        layerFamilyWithNodes(child, out);
}

void Layer::sortLayersInList(const QList<Node*>& in, QList<Node*>& out)
{
    for (Node* n : in) {
        auto* l = (n && (n->attributes() & LayerAttribute)) ? dynamic_cast<Layer*>(n) : nullptr;
        if (!l) {
            out.append(n);
            continue;
        }
        const QUuid parentId = parentIdOf(l);
        int at = -1;
        for (int k = 0; k < out.size(); ++k) {
            auto* e = (out.at(k) && (out.at(k)->attributes() & LayerAttribute)) ? dynamic_cast<Layer*>(out.at(k))
                                                                               : nullptr;
            if (e && parentIdOf(e) == parentId && e->index() > l->index()) {
                at = k;
                break;
            }
        }
        if (at < 0) {
            out.append(l);
            continue;
        }
        qCDebug(lcGraph) << "Sorting layer" << l->name() << l->index() << "before" << out.at(at)->name()
                         << static_cast<Layer*>(out.at(at))->index();
        out.insert(at, l);
    }
}

} // namespace krel
