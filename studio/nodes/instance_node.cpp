/*
 * Keeps a scene node in step with a node that lives elsewhere and feeds that node's cache during
 * evaluation. On the GUI thread setNode, activate and readFromStream set one shared pointer,
 * d->mirrored, and d->contained tells whether that node must be deleted here. Data ports are
 * copied under their own ids and parameters under their id plus 5, so the evaluation hooks
 * translate between the two caches by id alone. In a pass, evaluateBeforeChildren pushes inputs
 * and values into the source cache, the source's own steps run, and evaluateAfterChildren fetches
 * the outputs. With a raster or graphic item there is no source cache, and the outputs come from a
 * copy that prepareForEvaluation must have made beforehand.
 */
#include "studio/nodes/instance_node.h"

#include "studio/core/core.h"
#include "studio/document/value_items.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/node_cache.h"
#include "studio/graph/graph.h"
#include "studio/graph/port.h"
#include "studio/nodes/node_library_item.h"
#include "studio/nodes/instance_cache.h"
#include "studio/parameters/button_parameter.h"
#include "studio/parameters/double_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/library_item_parameter.h"
#include "studio/parameters/variant_value.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"

#include <QSet>

#include <algorithm>
#include <memory>
#include <mutex>

namespace krel {

const QByteArray InstanceNode::IdType = QByteArrayLiteral("krel.core.node.instance");

namespace {

const QByteArray kLinkText = QByteArrayLiteral("krel.core.node.instance.link");
const QByteArray kTimeOffsetText = QByteArrayLiteral("krel.core.node.instance.time_offset");

QVector<Port*> portsByAscendingId(const Node* node)
{
    QVector<Port*> ports = node->dataPorts();
    std::stable_sort(ports.begin(), ports.end(), [](const Port* a, const Port* b) { return a->id() < b->id(); });
    return ports;
}

// Ports and parameters removed from a node are no longer the node's: the
// remover frees them.
void removeDataPortsHighestFirst(Node* node)
{
    // The loop walks a sorted copy of the port list, so removing a port from the node cannot
    // disturb the iteration.
    const QVector<Port*> ports = portsByAscendingId(node);
    for (int i = ports.size() - 1; i >= 0; --i) {
        node->removeDataPort(ports[i]);
        delete ports[i];
    }
}

// Removes the parameters with an id of `first` or more. They are collected before any is removed,
// because removal changes the list being read. With `first` at 5 and ids 2, 3, 4, 5, 8, parameter
// 8 goes, then 5, and 2 to 4 stay.
void removeParametersFrom(Node* node, unsigned int first)
{
    QList<Parameter*> doomed;
    for (Parameter* p : node->parameters())
        if (p->id() >= first)
            doomed.append(p);
    std::sort(doomed.begin(), doomed.end(), [](const Parameter* a, const Parameter* b) { return a->id() < b->id(); });
    for (int i = doomed.size() - 1; i >= 0; --i) {
        node->removeParameter(doomed[i]);
        delete doomed[i];
    }
}

// Without the lookup's log line for a missing id.
Parameter* ownParameter(const Node* node, unsigned int id)
{
    for (Parameter* p : node->parameters())
        if (p->id() == id)
            return p;
    return nullptr;
}

// Parameter 2 of the mirrored node becomes parameter 7 here. If the shifted id is already taken,
// the existing parameter wins and the new clone is deleted, so a repeated add does no harm. A null
// parameter, or one that cannot be cloned, is skipped.
void addShiftedClone(Node* node, const Parameter* parameter)
{
    if (!parameter)
        return;
    Parameter* copy = parameter->clone();
    if (!copy)
        return;
    copy->setId(parameter->id() + InstanceNode::MirroredParameterShift);
    if (ownParameter(node, copy->id())) {
        delete copy;
        return;
    }
    node->addParameter(copy);
}

// Whether `target` is inside `root`: through graph members and the nodes
// instances mirror. Each node is visited once, so cycles among other
// instances end the walk.
bool holds(Node* root, const Node* target, QSet<const Node*>& seen)
{
    if (!root || seen.contains(root))
        return false;
    seen.insert(root);
    if (root == target)
        return true;
    if (auto* graph = dynamic_cast<Graph*>(root))
        for (Node* member : graph->nodes())
            if (holds(member, target, seen))
                return true;
    // containedNode() returns the mirrored node whether it is owned or merely linked, so the walk
    // follows both kinds of instance.
    if (auto* instance = dynamic_cast<InstanceNode*>(root))
        if (holds(instance->containedNode(), target, seen))
            return true;
    return false;
}

// Gives null for an invalid or null value and for an empty address, so callers can cast the result
// without checking the link first.
LibraryItem* linkItem(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return nullptr;
    const GraphAddress address = variantAs(value, GraphAddress());
    if (address.size() == 0)
        return nullptr;
    return address.toLibraryItem();
}

} // namespace

// ---- Private record ----

void InstanceNode::Impl::replacePorts(DataType type)
{
    // Only the count and the type are compared. Going from one raster item to another therefore
    // keeps the same port object instead of deleting and recreating it.
    const QVector<Port*> ports = owner->dataPorts();
    if (ports.size() == 1 && ports.first()->dataType() == type)
        return;
    const QVector<Port*> inputs = owner->dataInputPorts();
    for (int i = inputs.size() - 1; i >= 0; --i) {
        owner->removeDataPort(inputs[i]);
        delete inputs[i];
    }
    const QVector<Port*> outputs = owner->dataOutputPorts();
    for (int i = outputs.size() - 1; i >= 0; --i) {
        owner->removeDataPort(outputs[i]);
        delete outputs[i];
    }
    // Any other type leaves the instance without data ports.
    if (type != DataRaster && type != DataGraphic)
        return;
    // A copy of a bare port carries a new empty raster or graphic of its
    // own, which it frees with itself.
    const Port bare(nullptr, type, 0, QStringLiteral("Output"), OutputDirection);
    owner->addDataPort(bare.clone());
}

void InstanceNode::Impl::removeAllPorts()
{
    removeDataPortsHighestFirst(owner);
    removeParametersFrom(owner, MirroredParameterShift);
}

// ---- Node ----

InstanceNode::InstanceNode() : SceneNode(IdType, Container), d(new Impl)
{
    d->owner = this;
}

InstanceNode::~InstanceNode()
{
    Node* mirrored = d->mirrored;
    const bool contained = d->contained;
    // Once the pointer is cleared, receiveEvent no longer takes the node for the mirrored one,
    // whatever is sent during the teardown below.
    d->mirrored = nullptr;
    if (!mirrored)
        return;
    mirrored->removeEventListener(this);
    if (contained) {
        mirrored->setParent(nullptr);
        mirrored->destroy();
        delete mirrored;
    } else if (mirrored->parent() == this) {
        // The node belongs to someone else and may have been given another parent since, for
        // instance by a second instance that was activated on it. The parent is reset only while
        // it is still this instance.
        mirrored->setParent(nullptr);
    }
}

void InstanceNode::init()
{
    SceneNode::init();
    addParameter(new LibraryItemParameter(
        LinkParameter,
        {NodeLibraryItem::TypeId, InternalRasterItem::TypeId, InternalGraphicItem::TypeId}, GraphAddress(), 0x82));
    addParameter(new DoubleParameter(TimeOffsetParameter, 0.0, 0x82, 1, DataDecimal));
    addParameter(new ButtonParameter(EditParameter, 0x82));
}

void InstanceNode::initAfterUserAdded()
{
    SceneNode::initAfterUserAdded();
    if (auto* link = dynamic_cast<LibraryItemParameter*>(parameter(LinkParameter)))
        link->startPickSession();
}

// Searches in both directions: upwards from this instance for `node`, then downwards from `node`
// for this instance. Null is accepted, since it contains nothing.
bool InstanceNode::wouldContainItself(Node* node) const
{
    if (!node)
        return false;
    QSet<const Node*> ancestors;
    for (const Node* n = this; n && !ancestors.contains(n);) {
        if (n == node)
            return true;
        ancestors.insert(n);
        // The parent goes before the graph, which is used only when there is no parent. A
        // contained node thus leads up to the instance that holds it.
        n = n->parent() ? n->parent() : static_cast<const Node*>(n->graph());
    }
    // This needs a set of its own. `ancestors` already has this instance in it, and holds()
    // answers false for a seen node before comparing it with the target, so sharing the set would
    // hide the very match looked for.
    QSet<const Node*> seen;
    return holds(node, this, seen);
}

// Works from the stored link value. A raster or graphic item fails the cast and gives null, like
// an empty link.
Node* InstanceNode::linkedNode() const
{
    auto* item = dynamic_cast<NodeLibraryItem*>(linkItem(parameterValue(LinkParameter)));
    Node* node = item ? item->node() : nullptr;
    return wouldContainItself(node) ? nullptr : node;
}

// Undoes what setNode built: the listener, all data ports and the parameters from id 5 up; the
// instance's own parameters 2 to 4 stay. Without a mirrored node it returns at once, so the
// "Output" port of a raster or graphic item survives the call.
void InstanceNode::detachMirrored()
{
    Node* old = d->mirrored;
    if (!old)
        return;
    old->removeEventListener(this);
    removeDataPortsHighestFirst(this);
    removeParametersFrom(this, MirroredParameterShift);
    d->mirrored = nullptr;
    if (d->contained) {
        // The instance owned the node it was given.
        d->contained = false;
        old->setParent(nullptr);
        old->destroy();
        delete old;
    } else if (old->parent() == this) {
        old->setParent(nullptr);
    }
}

// The same node again is a no-op without an event. The refusal comes before the detach, so a
// refused node leaves the current mirror intact. Null passes the check, detaches and still
// dispatches the event.
bool InstanceNode::setNode(Node* node)
{
    if (node && node == d->mirrored)
        return true;
    if (wouldContainItself(node)) {
        qWarning().noquote() << QStringLiteral("An instance cannot show a node that contains it");
        return false;
    }
    detachMirrored();
    d->mirrored = node;
    if (node) {
        QVector<Port*> ports = node->dataInputPorts();
        ports += node->dataOutputPorts();
        for (const Port* port : qAsConst(ports)) {
            Port* copy = port->clone();
            copy->setIsOptional(true);
            if (!copy->isInput())
                copy->setOwnsData(false);
            addDataPort(copy);
        }
        QList<Parameter*> parameters = node->parameters();
        std::sort(parameters.begin(), parameters.end(),
                  [](const Parameter* a, const Parameter* b) { return a->id() < b->id(); });
        for (const Parameter* p : qAsConst(parameters))
            addShiftedClone(this, p);
        // Only a scene node has this flag; for another kind of node the instance keeps the value
        // it had.
        if (auto* scene = dynamic_cast<SceneNode*>(node))
            setIsRenderable(scene->isRenderable());
        node->addEventListener(this, QByteArrayLiteral("Instance Node"));
    }
    // Sent last, when the copied ports and parameters are in place, so a listener that reads the
    // instance sees it complete.
    dispatchEvent(InstanceSourceChanged, node, nullptr);
    return true;
}

void InstanceNode::setContainedNode(Node* node)
{
    // The node is already mirrored, so only the ownership changes; ports, parameters and listeners
    // stay and no event is sent.
    if (node && node == d->mirrored) {
        d->contained = true;
        node->setParent(this);
        return;
    }
    if (node && wouldContainItself(node))
        return;
    if (!setNode(node))
        return;
    // Must follow setNode: detachMirrored reads the flag to decide whether to delete the previous
    // node. Setting it earlier would delete a node that was merely linked.
    d->contained = node != nullptr;
    if (node)
        node->setParent(this);
}

// A new link takes effect on the mirror and ports first, and the value is stored last, which is
// what lets a refusal leave both untouched. Other ids go straight to the base. Mirrored ones too
// are set on the instance, not on the mirrored node; evaluateBeforeChildren carries them to the
// source cache.
bool InstanceNode::setParameterValue(const unsigned int& id, const QVariant& value)
{
    if (id == LinkParameter) {
        LibraryItem* item = linkItem(value);
        if (auto* nodeItem = dynamic_cast<NodeLibraryItem*>(item)) {
            Node* node = nodeItem->node();
            // A link to content that holds this instance is refused whole:
            // the value is not stored either.
            if (wouldContainItself(node)) {
                qWarning().noquote() << QStringLiteral("An instance cannot show a node that contains it");
                return false;
            }
            // The "Output" port of a raster or graphic item would sit beside
            // the node's copies, possibly under the same id.
            if (node && !d->mirrored)
                d->removeAllPorts();
            setNode(node);
        } else {
            // The old mirror goes first, along with its copied ports, so replacePorts does not
            // mistake a copied port for the item's own "Output".
            setNode(nullptr);
            if (dynamic_cast<InternalRasterItem*>(item))
                d->replacePorts(DataRaster);
            else if (dynamic_cast<InternalGraphicItem*>(item))
                d->replacePorts(DataGraphic);
        }
    }
    return SceneNode::setParameterValue(id, value);
}

QVariant InstanceNode::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    // Id 7 is asked of the mirrored node as id 2, which gives the copy the name and roles of its
    // original. When the mirror is gone but the copies remain, as after ModelDeleted, the base
    // answers instead.
    if (id >= MirroredParameterShift) {
        if (d->mirrored)
            return d->mirrored->parameterData(id - MirroredParameterShift, role);
        return SceneNode::parameterData(id, role);
    }
    if (role == Parameter::EnabledRole && id == EditParameter)
        return d->mirrored != nullptr;
    if (role == Parameter::AnimatableRole && (id == LinkParameter || id == EditParameter))
        return false;
    if (role == Parameter::NameRole) {
        switch (id) {
        case EditParameter: return QStringLiteral("Edit");
        case TimeOffsetParameter: return translateString(kTimeOffsetText);
        case LinkParameter: return translateString(kLinkText);
        default: break;
        }
    }
    return SceneNode::parameterData(id, role);
}

QVector<GraphAddress> InstanceNode::prerequisites() const
{
    const GraphAddress address = variantAs(parameterValue(LinkParameter), GraphAddress());
    if (address.size() == 0)
        return {};
    // An address that does not resolve is left out, so the caller gets an empty list rather than a
    // dangling prerequisite.
    bool ok = false;
    address.resolve(&ok);
    if (!ok)
        return {};
    return {address};
}

void InstanceNode::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    SceneNode::evaluate(cache, context);
}

void InstanceNode::restore(Graph* graph)
{
    SceneNode::restore(graph);
}

void InstanceNode::activate()
{
    SceneNode::activate();
    // A node set earlier or read from the record only needs activation and its parent; the source
    // has not changed, so no event is sent.
    if (Node* node = d->mirrored) {
        node->activate();
        node->setParent(this);
        return;
    }
    // The link is resolved here when no node is in place. linkedNode returns null for a node that
    // contains this instance, so a stored link that would close a loop leaves the instance without
    // a mirror.
    Node* node = linkedNode();
    if (!node)
        return;
    // The ports and parameters came with the instance's own record.
    d->mirrored = node;
    node->addEventListener(this, QByteArrayLiteral("Instance Node"));
    node->activate();
    dispatchEvent(InstanceSourceChanged, node, nullptr);
}

void InstanceNode::receiveEvent(int code, void* sender, void* a, void* b)
{
    SceneNode::receiveEvent(code, sender, a, b);
    if (sender && sender == d->mirrored) {
        // `a` is a parameter only for the two UserParameter codes; the pointer is not touched for
        // ModelDeleted.
        auto* parameter = static_cast<Parameter*>(a);
        if (code == ModelDeleted) {
            // The node went with its item's scratch file: nothing may reach
            // it again, the copies of its ports and parameters stay.
            d->mirrored = nullptr;
            // Dropping ownership as well keeps the destructor and detachMirrored from deleting a
            // node that is already going away.
            d->contained = false;
            dispatchEvent(InstanceSourceChanged, nullptr, nullptr);
        } else if (code == UserParameterAdded) {
            addShiftedClone(this, parameter);
        } else if (code == UserParameterRemoved && parameter) {
            // Removing parameter 8 of the mirrored node removes parameter 13 here.
            if (Parameter* own = ownParameter(this, parameter->id() + MirroredParameterShift)) {
                removeParameter(own);
                delete own;
            }
        }
    }
    updateLayout();
}

// ---- Evaluation (worker thread) ----
//
// The hooks read the source cache the instance cache holds, never the
// node's mirrored pointer: a link change during a pass reaches the cache
// only after the pass.

void InstanceNode::evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache,
                                          const EvaluationContext& context) const
{
    Q_UNUSED(job)
    Q_UNUSED(context)
    auto* instance = dynamic_cast<InstanceCache*>(cache);
    NodeCache* source = instance ? instance->sourceCache() : nullptr;
    if (!source)
        return;
    // InstanceCache::setFrame reads this value outside the pass, so a changed offset shifts the
    // source from the next frame set after this pass. With frame 100 and offset -10 the source
    // then gets 90.
    instance->setFrameOffset(cache->doubleValue(TimeOffsetParameter));
    const unsigned int count = unsigned(cache->ports().size());
    // Data ports keep their ids, so an input goes to the source port of the same id. Ids not below
    // the number of cached ports are skipped. The data is passed as not owned: the source cache
    // borrows it and must not free it.
    for (const PortCache* port : cache->ports())
        if (!port->parameterPort && port->isInput() && port->id < count)
            source->setData(port->id, cache->data(port->id, 0, 0), false, 0);
    const QHash<unsigned int, CachedParameter> values = cache->parameters();
    // Ids below 5 are the instance's own and stay here; value 7 becomes value 2 of the source
    // cache.
    for (auto it = values.constBegin(); it != values.constEnd(); ++it)
        if (it.key() >= MirroredParameterShift)
            source->setValue(it.key() - MirroredParameterShift, it.value().value);
}

// Relies on the source cache's steps having run, since it takes their results as they stand.
void InstanceNode::evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(context)
    auto* instance = dynamic_cast<InstanceCache*>(cache);
    if (!instance)
        return;
    if (NodeCache* source = instance->sourceCache()) {
        const unsigned int count = unsigned(cache->ports().size());
        // The outputs are borrowed from the source cache, which keeps ownership, so they are valid
        // only as long as its data is.
        for (const PortCache* port : cache->ports())
            if (!port->parameterPort && !port->isInput() && port->id < count)
                cache->setData(port->id, source->data(port->id, 0, 0), false, 0);
        return;
    }
    // A source node without a cache has nothing to deliver, and the item copy does not apply to
    // it; the outputs stay as they are.
    if (instance->sourceNode())
        return;
    // A raster or graphic item is read from the copy made on the GUI
    // thread: this may run on a pool thread, and the library is not its to
    // read. The output owns a copy of its own, which outlives the next
    // pass's preparation.
    const InstanceCache::ItemCopy item = instance->itemCopy();
    // An item that exists but has no raster or graphic sets the output to null, so an earlier
    // picture does not linger. NoItem leaves the output alone.
    switch (item.kind) {
    case InstanceCache::ItemCopy::NoItem:
        return;
    case InstanceCache::ItemCopy::RasterItem:
        if (item.raster)
            cache->setData(0, new Raster(*item.raster), true, 0);
        else
            cache->setData(0, nullptr, false, 0);
        return;
    case InstanceCache::ItemCopy::GraphicItem:
        if (item.graphic)
            cache->setData(0, new Graphic(*item.graphic), true, 0);
        else
            cache->setData(0, nullptr, false, 0);
        return;
    case InstanceCache::ItemCopy::OtherItem:
        // The port's own data is lent, not copied, hence not owned by the cache.
        if (Port* own = dataPort(0))
            cache->setData(0, own->data(), false, 0);
        return;
    }
}

// The mirrored node may still be null here; InstanceCache::init then tries the link.
NodeCache* InstanceNode::createCache(NodeCache* parent)
{
    return new InstanceCache(this, parent, d->mirrored);
}

// ---- Records ----

bool InstanceNode::recordFacts(RecordFacts& facts) const
{
    Q_UNUSED(facts)
    return false;
}

void InstanceNode::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    SceneNode::writeToStream(stream, info);
    // Only an owned node goes into the record. A linked one is written as false and found again
    // through the link on activation.
    const bool contained = d->contained && d->mirrored;
    stream << contained;
    if (contained)
        stream << d->mirrored;
}

void InstanceNode::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    SceneNode::readFromStream(stream, info);
    if (stream.status() != QDataStream::Ok)
        return;
    bool contained = false;
    stream >> contained;
    if (stream.status() != QDataStream::Ok || !contained)
        return;
    Node* node = nullptr;
    stream >> node;
    if (!node || stream.status() != QDataStream::Ok) {
        // A missing node on a healthy stream is flagged as corrupt, so the caller learns of the
        // failure. A node that was read before the stream failed is freed here, as nobody else
        // holds it.
        if (stream.status() == QDataStream::Ok)
            stream.setStatus(QDataStream::ReadCorruptData);
        if (node) {
            node->destroy();
            delete node;
        }
        return;
    }
    // The ports and parameters came with the record; only the node is
    // taken back.
    if (Node* old = d->mirrored) {
        old->removeEventListener(this);
        if (d->contained) {
            old->destroy();
            delete old;
        }
    }
    d->mirrored = node;
    d->contained = true;
    node->setParent(this);
}

// ---- Instance cache members that need the node items ----

namespace {

// GUI thread: copies what the instance shows of the item its link names.
InstanceCache::ItemCopy copyOfLinkedItem(const QVariant& link)
{
    InstanceCache::ItemCopy copy;
    LibraryItem* item = linkItem(link);
    if (!item)
        return copy;
    if (auto* rasterItem = dynamic_cast<InternalRasterItem*>(item)) {
        copy.kind = InstanceCache::ItemCopy::RasterItem;
        if (const Raster* raster = rasterItem->raster())
            copy.raster = std::make_shared<const Raster>(*raster);
    } else if (auto* graphicItem = dynamic_cast<InternalGraphicItem*>(item)) {
        copy.kind = InstanceCache::ItemCopy::GraphicItem;
        if (const Graphic* graphic = graphicItem->graphic())
            copy.graphic = std::make_shared<const Graphic>(*graphic);
    } else {
        // This includes a node item whose node is missing or was refused, since such an instance
        // has no source node.
        copy.kind = InstanceCache::ItemCopy::OtherItem;
    }
    return copy;
}

} // namespace

void InstanceCache::prepareForEvaluation()
{
    SceneNodeCache::prepareForEvaluation();
    // A mirrored node is evaluated through the source cache: no item to copy.
    ItemCopy copy = d->sourceNode ? ItemCopy() : copyOfLinkedItem(value(InstanceNode::LinkParameter));
    std::lock_guard<std::mutex> lock(d->itemMutex);
    d->item = std::move(copy);
    d->itemPrepared = true;
}

// Returns the struct by value. Its shared pointers keep the raster or graphic alive for the caller
// even if the next preparation replaces the stored copy.
InstanceCache::ItemCopy InstanceCache::itemCopy() const
{
    {
        std::lock_guard<std::mutex> lock(d->itemMutex);
        if (d->itemPrepared)
            return d->item;
    }
    // Off the owner thread the library may not be read, so the result is NoItem.
    return onOwnerThread() ? copyOfLinkedItem(value(InstanceNode::LinkParameter)) : ItemCopy();
}

// A source node passed to the constructor wins, then the node the instance mirrors, then the one
// its link names. The check on sourceCache keeps a second call from making another cache.
void InstanceCache::init()
{
    SceneNodeCache::init();
    if (!d->sourceNode)
        if (auto* instance = dynamic_cast<InstanceNode*>(node()))
            d->sourceNode = instance->containedNode() ? instance->containedNode() : instance->linkedNode();
    if (d->sourceNode && !d->sourceCache)
        makeSourceCache();
}

} // namespace krel
