#include "studio/graph/node.h"
#include "studio/graph/node_private.h"

#include "studio/core/gathered_writes.h"
#include "studio/core/logging.h"
#include "studio/core/record_window.h"
#include "studio/core/core.h"
#include "studio/core/program_version.h"
#include "studio/core/version_header.h"
#include "studio/core/written_file.h"
#include "studio/graph/layer.h"
#include "studio/graph/link_counters.h"
#include "studio/graph/shifted_numbering.h"
#include "studio/graph/sort_index_journal.h"
#include "studio/graph/stamp_batch.h"
#include "studio/parameters/bool_parameter.h"
#include "studio/parameters/event_code.h"
#include "studio/graph/graph.h"
#include "studio/parameters/graph_address_parameter.h"
#include "studio/parameters/stored_variant.h"
#include "studio/parameters/track.h"

#include "kernel/geometry/packed_writes.h"
#include "kernel/geometry/record_buffer.h"
#include "kernel/geometry/stream_utils.h"

#include <QColor>
#include <QHash>
#include <QPair>
#include <QTimeZone>
#include <QSet>

#include <algorithm>
#include <atomic>
#include <chrono>

namespace krel {

namespace {

std::atomic<quint64> nodeSortIndexWriteCount {0};

void noteSortIndexWrite()
{
    nodeSortIndexWriteCount.fetch_add(1, std::memory_order_relaxed);
}

} // namespace

void noteNodeSortIndexWrite() { noteSortIndexWrite(); }

quint64 nodeSortIndexWrites()
{
    return nodeSortIndexWriteCount.load(std::memory_order_relaxed);
}

namespace {

thread_local SortIndexJournal* openJournal = nullptr;

// Keeps a write about to be made to the index of a node of the journal's
// graph, with the index it holds (`before`). Every write is counted once
// made (countJournalWrite), whichever graph its node is in.
template <typename Before>
void journalWrite(Node* node, const Graph* graph, Before before)
{
    SortIndexJournal* journal = openJournal;
    if (!journal)
        return;
    if (graph == journal->graph)
        journal->entries.append(qMakePair(node, before()));
}

void countJournalWrite()
{
    if (SortIndexJournal* journal = openJournal)
        ++journal->counted;
}

} // namespace

bool SortIndexJournal::complete() const
{
    return nodeSortIndexWrites() - writesAtOpen == counted;
}

void openSortIndexJournal(SortIndexJournal* journal, const Graph* graph)
{
    openJournal = journal;
    if (!journal)
        return;
    journal->graph = graph;
    journal->entries.clear();
    journal->counted = 0;
    journal->writesAtOpen = nodeSortIndexWrites();
}

void closeSortIndexJournal() { openJournal = nullptr; }

namespace {

// Names longer than this many UTF-16 units are shortened for display.
constexpr int MaximumNameLength = 22;
constexpr int ShortenedNameLength = 20;
constexpr unsigned int NoPort = 0xFFFFFFFF;

Color colorFromSettings(int attributes)
{
    QByteArray key = "krel.core.node.color.default";
    if (attributes & Node::LayerAttribute)
        key = "krel.core.node.color.layer";
    else if (attributes & Node::Container)
        key = "krel.core.node.color.container";
    else if (attributes & Node::ParameterNodeAttribute)
        key = "krel.core.node.color.parameter";
    Color color;
    // Nodes also exist without the application object (tools, tests),
    // where every setting reads as its fallback.
    // A QColor setting is taken as it is; names and other forms go through
    // QVariant's conversion, and what does not convert stays all zero.
    const QColor qcolor = applicationSetting(key, QVariant()).value<QColor>();
    if (qcolor.isValid())
        color.fromQColor(qcolor);
    return color;
}

} // namespace


Node::Node() : d(new Impl) {}

Node::Node(const QByteArray& type, int attributes) : d(new Impl)
{
    d->type = type;
    d->attributes = attributes | Typed | Renderable;
    d->color = colorFromSettings(d->attributes);
}

Node::~Node()
{
    // A node deleted without destroy() must not stay listed in its layer.
    if (d->layer) {
        Layer* layer = d->layer;
        d->layer = nullptr;
        layer->removeNode(this);
    }
    // Tracks and ports belong to the node; links held by other nodes' ports
    // must have been removed through the graph before.
    for (Track* t : qAsConst(d->tracks)) {
        t->removeEventListener(this);
        delete t;
    }
    qDeleteAll(d->dataInputs);
    qDeleteAll(d->dataOutputs);
    qDeleteAll(d->parameterPorts);
    qDeleteAll(d->parameters);
}

// ---- Parameter model ----

Parameter* Node::parameter(const unsigned int& id) const
{
    Parameter* p = d->parameters.value(id, nullptr);
    if (!p)
        qCDebug(lcGraph) << "Unable to find parameter: " << id;
    return p;
}

QVariant Node::parameterValue(const unsigned int& id) const
{
    Parameter* p = d->parameters.value(id, nullptr);
    return p ? p->value() : QVariant();
}

bool Node::setParameterValue(const unsigned int& id, const QVariant& value)
{
    Parameter* p = d->parameters.value(id, nullptr);
    if (!p || !p->setValue(value))
        return false;
    QVariant stored = p->value();
    if (id == EnabledParameter)
        d->enabled = stored.toBool();
    dispatchEvent(ParameterValueChanged, p, &stored);
    markModified();
    return true;
}

const UserParameterEntry* Node::userEntry(unsigned int id) const
{
    for (const UserParameterEntry& e : d->userParameters)
        if (e.id == id)
            return &e;
    return nullptr;
}

UserParameterEntry* Node::userEntry(unsigned int id)
{
    for (UserParameterEntry& e : d->userParameters)
        if (e.id == id)
            return &e;
    return nullptr;
}

QVariant Node::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (id >= FirstUserParameter && role != Parameter::ValueRole && role != Parameter::ExposedRole) {
        const UserParameterEntry* e = userEntry(id);
        if (!e)
            return QVariant();
        switch (role) {
        case Parameter::NameRole: return e->name;
        case Parameter::UnitMaskRole: return 4095;
        case Parameter::AnimatableRole: return e->animatable;
        case Parameter::PortModeRole: return int(e->portMode);
        case Parameter::TooltipRole: return e->tooltip;
        case Parameter::LockedRole: return e->locked;
        case Parameter::EnabledRole: return e->enabledFlag;
        case Parameter::ReadOnlyRole: return e->readOnly;
        case Parameter::UserParameterRole:
        case Parameter::ListedRole: return true;
        case Parameter::ChannelKindRole: return e->channelKind;
        case Parameter::ResolutionRole: return 72.0;
        case Parameter::DisplayScaleRole: return 1.0;
        case Parameter::UserIntRole: return e->userInt;
        default: return QVariant();
        }
    }
    switch (role) {
    case Parameter::ValueRole:
        return parameterValue(id);
    case Parameter::NameRole:
        if (id == EnabledParameter)
            return QStringLiteral("Enabled");
        if (id == SelfParameter)
            return translateString("krel.core.node.self");
        return AbstractParameterModel::parameterData(id, role);
    case Parameter::ExposedRole: {
        Parameter* p = d->parameters.value(id, nullptr);
        return p && d->exposed.contains(p);
    }
    case Parameter::AnimatableRole: {
        Parameter* p = d->parameters.value(id, nullptr);
        if (!p || p->channelCount() == 0)
            return false;
        return !parameterData(id, Parameter::ReadOnlyRole).toBool();
    }
    case Parameter::ReadOnlyRole: {
        if (id == SelfParameter)
            return true;
        if (d->parameters.contains(id)) {
            Port* in = parameterPort(id, InputDirection);
            if (in && in->isConnected())
                return true;
        }
        return AbstractParameterModel::parameterData(id, role);
    }
    case Parameter::TextContextRole:
        if (id == SelfParameter || id == EnabledParameter)
            return QStringLiteral("krel.core.node");
        return d->type;
    default:
        return AbstractParameterModel::parameterData(id, role);
    }
}

void Node::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    if (id >= FirstUserParameter && role != Parameter::ValueRole) {
        if (UserParameterEntry* e = userEntry(id)) {
            switch (role) {
            case Parameter::NameRole: e->name = value.toString(); break;
            case Parameter::TooltipRole: e->tooltip = value.toString(); break;
            case Parameter::AnimatableRole: e->animatable = value.toBool(); break;
            case Parameter::LockedRole: e->locked = value.toBool(); break;
            case Parameter::EnabledRole: e->enabledFlag = value.toBool(); break;
            case Parameter::ReadOnlyRole: e->readOnly = value.toBool(); break;
            case Parameter::PortModeRole: e->portMode = qint8(value.toInt()); break;
            case Parameter::ChannelKindRole: e->channelKind = value.toInt(); break;
            case Parameter::UserIntRole: e->userInt = value.toInt(); break;
            default: break;
            }
        }
        markModified();
    }
    if (role == Parameter::RefreshRole)
        dispatchEvent(NodeDirty, nullptr, nullptr);
    if (role == Parameter::ExposedRole) {
        Parameter* p = d->parameters.value(id, nullptr);
        if (p) {
            const bool exposed = d->exposed.contains(p);
            if (value.toBool() && !exposed)
                addExposedParameter(p);
            else if (!value.toBool() && exposed)
                concealParameter(p);
        }
    }
    if (role == Parameter::ValueRole) {
        setParameterValue(id, value);
        return;
    }
    AbstractParameterModel::setParameterData(id, role, value);
    quint32 changedId = id;
    quint8 changedRole = quint8(role);
    dispatchEvent(ParameterDataChanged, &changedId, &changedRole);
}

QHash<unsigned int, QVariant> Node::parameterValues() const
{
    QHash<unsigned int, QVariant> values;
    for (auto it = d->parameters.cbegin(); it != d->parameters.cend(); ++it)
        values.insert(it.key(), parameterValue(it.key()));
    return values;
}

GraphAddress Node::address() const
{
    GraphAddress a;
    if (d->graph)
        a = d->graph->address();
    else if (d->parent)
        a = d->parent->address();
    a.append(GraphAddress::AddressNode{uniqueId(), GraphAddress::NodeType});
    return a;
}

namespace {

// An address made from a node names it by its id; the address's floor,
// below this one, cannot read it off the node itself.
const bool nodeIdReaderInstalled = [] {
    GraphAddress::installNodeIdReader([](const Node* node) { return node->uniqueId(); });
    return true;
}();

Node::KindMaker& kindMaker()
{
    static Node::KindMaker maker;
    return maker;
}

NodeServices& nodeServices()
{
    static NodeServices services;
    return services;
}

} // namespace

const NodeServices& Node::services()
{
    return nodeServices();
}

void Node::setKindMaker(KindMaker maker)
{
    kindMaker() = std::move(maker);
}

Node* Node::makeKind(const QByteArray& kind, bool init)
{
    return kindMaker() ? kindMaker()(kind, init) : nullptr;
}

void Node::installServices(NodeServices services)
{
    nodeServices() = std::move(services);
}

void Node::beginUndoCapture()
{
    if (nodeServices().beginUndoCapture)
        nodeServices().beginUndoCapture(this);
}

void Node::endUndoCapture()
{
    if (nodeServices().endUndoCapture)
        nodeServices().endUndoCapture();
}

void Node::destroy()
{
    AbstractParameterModel::destroy();
    if (Layer* layer = d->layer) {
        layer->removeNode(this);
        d->layer = nullptr;
    }
}

// ---- Life cycle and evaluation hooks ----

void Node::init()
{
    auto* self = new GraphAddressParameter(SelfParameter, address(), {}, GraphAddress(), 0);
    addExposedParameter(self);
    addParameter(new BoolParameter(EnabledParameter, true, 0x102, 1, DataBool));
    markModified();
}

void Node::initialConnect(Port* port)
{
    Q_UNUSED(port)
}

bool Node::canAddToGraph(Graph* graph) const
{
    Q_UNUSED(graph)
    return true;
}

void Node::setParent(Node* parent)
{
    if (d->countedBy)
        --d->countedBy->d->layersNamingThis;
    d->parent = parent;
    d->countedBy = dynamic_cast<Layer*>(this) ? parent : nullptr;
    if (d->countedBy)
        ++d->countedBy->d->layersNamingThis;
    // The id read with the record stands only until the node is placed:
    // a later move, out to the root too, is what the next record keeps.
    d->storedParentId = parent ? parent->uniqueId() : QUuid();
}

bool Node::isTimeDependent() const
{
    return d->attributes & TimeDependent;
}

bool Node::canEvaluate() const
{
    for (const Port* p : d->dataInputs)
        if (!p->isConnected() && !p->isOptional())
            return false;
    return true;
}

void Node::evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache,
                                  const EvaluationContext& context) const
{
    Q_UNUSED(job)
    Q_UNUSED(cache)
    Q_UNUSED(context)
}

void Node::evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(cache)
    Q_UNUSED(context)
}

void Node::evaluate(NodeCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(cache)
    Q_UNUSED(context)
}

void Node::cleanUp(NodeCache* cache) const
{
    Q_UNUSED(cache)
}

Track* Node::parameterTrack(const unsigned int& id) const
{
    return d->tracks.value(id, nullptr);
}

Track* Node::createParameterTrack(const unsigned int& id)
{
    Parameter* p = parameter(id);
    if (!p) {
        qCWarning(lcGraph).noquote() << QStringLiteral("Could not add Track for parameter that does not exist: ")
                                    + QString::number(id);
        return nullptr;
    }
    if (p->channelCount() == 0) {
        qCWarning(lcGraph).noquote() << QStringLiteral("Cannot create track for a parameter with zero channels: ")
                                    + QString::number(id);
        return nullptr;
    }
    if (!parameterData(id, Parameter::AnimatableRole).toBool())
        return nullptr;
    if (Track* existing = d->tracks.value(id, nullptr))
        return existing;
    auto* track = new Track(p);
    d->tracks.insert(id, track);
    track->addEventListener(this, QByteArray());
    dispatchEvent(TrackCreated, track, nullptr);
    markModified();
    return track;
}

bool Node::destroyParameterTrack(const unsigned int& id)
{
    Track* track = d->tracks.value(id, nullptr);
    if (!track)
        return false;
    track->removeEventListener(this);
    dispatchEvent(TrackWillBeDestroyed, track, nullptr);
    d->tracks.remove(id);
    dispatchEvent(TrackRemoved, track, nullptr);
    delete track;
    markModified();
    return true;
}

QVector<GraphAddress> Node::prerequisites() const
{
    return d->prerequisites;
}

QUuid Node::storedParentId() const { return d->storedParentId; }
void Node::setStoredParentId(const QUuid& id) { d->storedParentId = id; }
QUuid Node::storedLayerId() const { return d->storedLayerId; }
void Node::setStoredLayerId(const QUuid& id) { d->storedLayerId = id; }

void Node::restore(Graph* graph)
{
    d->graph = graph;
    if (!d->storedParentId.isNull()) {
        Node* parent = graph ? graph->findNodeByUniqueId(d->storedParentId) : nullptr;
        if (parent)
            setParent(parent);
        else
            qCDebug(lcGraph) << "could not find parent";
    }
    if (!d->storedLayerId.isNull()) {
        Node* found = graph ? graph->findNodeByUniqueId(d->storedLayerId) : nullptr;
        auto* layer = dynamic_cast<Layer*>(found);
        if (layer) {
            d->layer = layer;
            layer->addNode(this);
            dispatchEvent(LayerChanged, this->layer(), nullptr);
        } else {
            qCDebug(lcGraph) << "Layer not found";
        }
    }
    for (Track* t : qAsConst(d->tracks))
        t->restore(this);
}

unsigned int Node::memoryUsage() const
{
    unsigned int bytes = sizeof(Impl);
    for (const Port* p : d->dataInputs)
        bytes += p->memoryUsage();
    for (const Port* p : d->dataOutputs)
        bytes += p->memoryUsage();
    for (const Port* p : d->parameterPorts)
        bytes += p->memoryUsage();
    for (const Parameter* p : d->parameters)
        bytes += p->memoryUsage();
    for (const Track* t : d->tracks)
        bytes += t->memoryUsage();
    return bytes;
}

void Node::reduceMemory(MemoryHealth health)
{
    // A kept record only spares the next autosave encoding the node again;
    // under memory pressure what it notes goes first.
    if (health >= SoftLimitReached)
        dropKeptRecord();
}

void Node::copyFrom(const Node& other)
{
    noteStateChange();
    const Impl& o = *other.d;
    setUniqueId(other.uniqueId());
    d->name = o.name;
    d->setLastModified(o.lastModified);
    d->color = o.color;
    d->storedParentId = o.storedParentId;
    const int otherIndex = other.sortIndex();
    journalWrite(this, d->graph, [this] { return sortIndex(); });
    settleShiftedMember();
    d->sortIndex = otherIndex;
    noteSortIndexWrite();
    countJournalWrite();
    d->selected = o.selected;
    d->enabled = o.enabled;
    d->sortMark = o.sortMark;
    d->attributes = o.attributes;
    d->userParameters = o.userParameters;
    for (auto it = o.parameters.cbegin(); it != o.parameters.cend(); ++it) {
        // A kind the factory cannot make is left out rather than stored null.
        if (Parameter* copy = it.value()->clone()) {
            delete d->parameters.take(it.key());
            d->parameters.insert(it.key(), copy);
        }
    }
    for (const Port* p : o.dataInputs)
        d->dataInputs.append(p->clone());
    for (const Port* p : o.dataOutputs)
        d->dataOutputs.append(p->clone());
    for (const Port* p : o.parameterPorts)
        d->parameterPorts.append(p->clone());
    d->storedLayerId = o.storedLayerId;
    d->variables = o.variables;
    for (auto it = o.tracks.cbegin(); it != o.tracks.cend(); ++it) {
        Track* copy = it.value()->clone();
        if (Track* old = d->tracks.take(it.key())) {
            old->removeEventListener(this);
            delete old;
        }
        d->tracks.insert(it.key(), copy);
        copy->addEventListener(this, QByteArray());
    }
    for (Parameter* p : qAsConst(d->parameters))
        p->setModel(this);
    d->exposed.clear();
    for (const Parameter* p : o.exposed)
        if (Parameter* mine = d->parameters.value(p->id(), nullptr))
            d->exposed.append(mine);
    for (Port* p : qAsConst(d->dataInputs))
        p->restore(this);
    for (Port* p : qAsConst(d->dataOutputs))
        p->restore(this);
    for (Port* p : qAsConst(d->parameterPorts))
        p->restore(this);
    for (Track* t : qAsConst(d->tracks))
        t->restore(this);
    markModified();
}

void Node::activate()
{
    for (Parameter* p : qAsConst(d->parameters))
        p->activate();
}

void Node::deactivate() {}

void Node::receiveEvent(int code, void* sender, void* a, void* b)
{
    Q_UNUSED(a)
    Q_UNUSED(b)
    // What a node hears of comes from what it holds (its tracks, a graph's
    // members): a kept record of it is stale from here on.
    noteStateChange();
    if (code == KeyInserted || code == KeysRemoved || code == ChannelsUpdated)
        dispatchEvent(TrackKeysChanged, sender, nullptr);
}

void Node::portsConnected(Port* own, Port* other)
{
    dispatchEvent(PortsConnected, own, other);
    if (own && own->isInput())
        dispatchEvent(NodeDirty, nullptr, nullptr);
}

void Node::portsDisconnected(Port* own, Port* other)
{
    dispatchEvent(PortsDisconnected, own, other);
    if (own && own->isInput())
        dispatchEvent(NodeDirty, nullptr, nullptr);
}

void Node::writeBoilerplateToStream(QDataStream& stream, const WriteInfo& info)
{
    Q_UNUSED(info)
    PackedWrites out(stream);
    out << uniqueId() << d->name;
    for (const QVector<Port*>* list : {&d->dataInputs, &d->dataOutputs, &d->parameterPorts}) {
        out << quint32(list->size());
        for (Port* p : *list)
            out << p;
    }
    out << qint32(sortIndex()) << qint32(d->attributes) << d->enabled;
    // Stored in local time as it always was; the UTC stamp kept in memory is
    // only a cheaper clock.
    out.stream() << lastModified();
    // A node read but not yet restored still knows the ids it was read with.
    out << (d->parent ? d->parent->uniqueId() : d->storedParentId);
    out << quint32(d->prerequisites.size());
    for (const GraphAddress& a : qAsConst(d->prerequisites))
        out << a;
    // In key order, the layout of a streamed hash: equal nodes give equal
    // bytes whatever order the variables were set in.
    QList<QByteArray> variableKeys = d->variables.keys();
    std::sort(variableKeys.begin(), variableKeys.end());
    out << quint32(variableKeys.size());
    for (const QByteArray& key : qAsConst(variableKeys)) {
        out << key;
        writeStoredVariant(out, d->variables.value(key));
    }
    out << (d->layer ? d->layer->uniqueId() : d->storedLayerId);
    // Tracks and parameters are written in id order too: a hash's own order
    // changes from one process to the next.
    QList<unsigned int> trackIds = d->tracks.keys();
    std::sort(trackIds.begin(), trackIds.end());
    out << quint32(trackIds.size());
    for (unsigned int id : qAsConst(trackIds)) {
        out << quint32(id);
        out.stream() << d->tracks.value(id);
    }
}

namespace {

// Reads a counted list of ports; on a stream error the list ends empty.
void readPortList(QDataStream& stream, QVector<Port*>& list)
{
    qDeleteAll(list);
    list.clear();
    quint32 count = 0;
    stream >> count;
    std::vector<Port*> read;
    const bool whole = readCountedEntries<Port*>(stream, std::int64_t(count), read, [](QDataStream& in, Port*& p) {
        in >> p;
        if (in.status() != QDataStream::Ok) {
            delete p;
            p = nullptr;
        }
    });
    if (!whole) {
        qDeleteAll(read);
        return;
    }
    for (Port* p : read)
        list.append(p);
}

} // namespace

namespace {

// The wall times of local stamps already converted in the running batch
// of reads on this thread (see StampBatch), by day and time of day.
struct StampMemo {
    int depth = 0;
    QHash<QPair<qint64, int>, QDateTime> local;
    // The instants of the same wall times, for readers that keep instants.
    QHash<QPair<qint64, int>, qint64> instants;
};

thread_local StampMemo stampMemo;

// Reads a stamp as QDataStream reads a QDateTime and hands it to `take`. A
// local wall time is made into an instant through the C library, which
// looks at the time-zone file again on every call; within a batch each
// distinct wall time is converted once, and what `take` made of it is kept
// in `memo` and handed out for it again.
template <typename T, typename Take>
T readStampThrough(QDataStream& stream, QHash<QPair<qint64, int>, T>& memo, Take take)
{
    if (stampMemo.depth == 0 || stream.version() < QDataStream::Qt_5_2) {
        QDateTime stamp;
        stream >> stamp;
        return take(stamp);
    }
    QDate date;
    QTime time;
    qint8 spec = 0;
    stream >> date >> time >> spec;
    switch (Qt::TimeSpec(spec)) {
    case Qt::OffsetFromUTC: {
        qint32 offset = 0;
        stream >> offset;
        return take(QDateTime(date, time, Qt::OffsetFromUTC, offset));
    }
    case Qt::TimeZone: {
        QTimeZone zone;
        stream >> zone;
        return take(QDateTime(date, time, zone));
    }
    case Qt::LocalTime: {
        const QPair<qint64, int> key(date.toJulianDay(), time.isValid() ? time.msecsSinceStartOfDay() : -1);
        auto found = memo.constFind(key);
        if (found == memo.constEnd())
            found = memo.insert(key, take(QDateTime(date, time, Qt::LocalTime)));
        return *found;
    }
    default: return take(QDateTime(date, time, Qt::TimeSpec(spec)));
    }
}

void readStamp(QDataStream& stream, QDateTime& stamp)
{
    stamp = readStampThrough(stream, stampMemo.local, [](const QDateTime& read) { return read; });
}

} // namespace

StampBatch::StampBatch() { ++stampMemo.depth; }

StampBatch::~StampBatch()
{
    if (--stampMemo.depth == 0) {
        stampMemo.local.clear();
        stampMemo.instants.clear();
    }
}

qint64 readStampInstant(QDataStream& stream, qint64 invalid)
{
    return readStampThrough(stream, stampMemo.instants, [invalid](const QDateTime& read) {
        return read.isValid() ? read.toMSecsSinceEpoch() : invalid;
    });
}

void Node::readBoilerplateFromStream(QDataStream& stream, const ReadInfo& info)
{
    // A record read into a node replaces its state without events.
    noteStateChange();
    QUuid id;
    stream >> id;
    setUniqueId(id);
    stream >> d->name;
    readPortList(stream, d->dataInputs);
    readPortList(stream, d->dataOutputs);
    readPortList(stream, d->parameterPorts);
    qint32 sortIndex = 0;
    qint32 attributes = 0;
    stream >> sortIndex >> attributes >> d->enabled;
    settleShiftedMember();
    d->sortIndex = sortIndex;
    noteSortIndexWrite();
    d->attributes = attributes;
    // Older records have no time; naming the new node stamped one.
    d->setLastModified(QDateTime());
    if (info.applicationVersion >= QVersionNumber(1, 1, 7))
    {
        QDateTime stamp;
        readStamp(stream, stamp);
        d->setLastModified(stamp);
    }
    stream >> d->storedParentId;

    d->prerequisites.clear();
    quint32 count = 0;
    stream >> count;
    QVector<GraphAddress> prerequisites;
    if (readCountedEntries<GraphAddress>(stream, std::int64_t(count), prerequisites))
        d->prerequisites = prerequisites;

    count = 0;
    stream >> count;
    std::vector<std::pair<QByteArray, QVariant>> variables;
    d->variables.clear();
    if (readCountedEntries<std::pair<QByteArray, QVariant>>(
            stream, std::int64_t(count), variables, [](QDataStream& in, std::pair<QByteArray, QVariant>& entry) {
                in >> entry.first;
                readStoredVariant(in, entry.second);
            })) {
        for (auto& entry : variables)
            d->variables.insert(entry.first, entry.second);
    }
    stream >> d->storedLayerId;

    for (Track* t : qAsConst(d->tracks)) {
        t->removeEventListener(this);
        delete t;
    }
    d->tracks.clear();
    count = 0;
    stream >> count;
    std::vector<std::pair<unsigned int, Track*>> tracks;
    const bool whole = readCountedEntries<std::pair<unsigned int, Track*>>(
        stream, std::int64_t(count), tracks, [](QDataStream& in, std::pair<unsigned int, Track*>& entry) {
            quint32 parameterId = 0;
            Track* track = nullptr;
            in >> parameterId >> track;
            if (in.status() != QDataStream::Ok) {
                delete track;
                track = nullptr;
            }
            entry = {unsigned(parameterId), track};
        });
    for (auto& entry : tracks) {
        if (!whole || !entry.second || d->tracks.contains(entry.first)) {
            delete entry.second;
            continue;
        }
        d->tracks.insert(entry.first, entry.second);
    }
    // A track finds its parameter only once the body is read: the body
    // reader and restore bind them.
    for (auto it = d->tracks.cbegin(); it != d->tracks.cend(); ++it) {
        it.value()->addEventListener(this, QByteArray());
        if (d->parameters.contains(it.key()))
            it.value()->restore(this);
    }
}

void Node::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    Q_UNUSED(info)
    // In id order: a hash's own order changes from one process to the next.
    std::vector<std::pair<unsigned int, Parameter*>> parameters;
    parameters.reserve(std::size_t(d->parameters.size()));
    for (auto it = d->parameters.cbegin(); it != d->parameters.cend(); ++it)
        parameters.emplace_back(it.key(), it.value());
    std::sort(parameters.begin(), parameters.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    stream << quint32(parameters.size());
    for (const auto& entry : parameters)
        stream << quint32(entry.first) << entry.second;
    PackedWrites out(stream);
    out << quint32(d->userParameters.size());
    for (const UserParameterEntry& e : qAsConst(d->userParameters))
        out << e;
    out << quint32(d->exposed.size());
    for (const Parameter* p : qAsConst(d->exposed))
        out << qint32(p->id());
}

void Node::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    Q_UNUSED(info)
    noteStateChange();
    d->exposed.clear();
    qDeleteAll(d->parameters);
    d->parameters.clear();
    quint32 count = 0;
    stream >> count;
    std::vector<std::pair<unsigned int, Parameter*>> parameters;
    const bool whole = readCountedEntries<std::pair<unsigned int, Parameter*>>(
        stream, std::int64_t(count), parameters, [](QDataStream& in, std::pair<unsigned int, Parameter*>& entry) {
            quint32 id = 0;
            Parameter* parameter = nullptr;
            in >> id >> parameter;
            if (in.status() != QDataStream::Ok) {
                delete parameter;
                parameter = nullptr;
            }
            entry = {unsigned(id), parameter};
        });
    for (auto& entry : parameters) {
        if (!whole || !entry.second || d->parameters.contains(entry.first)) {
            delete entry.second;
            continue;
        }
        // The table's key is the id every lookup uses.
        entry.second->setId(entry.first);
        d->parameters.insert(entry.first, entry.second);
    }

    d->userParameters.clear();
    count = 0;
    stream >> count;
    QList<UserParameterEntry> entries;
    if (readCountedEntries<UserParameterEntry>(stream, std::int64_t(count), entries))
        d->userParameters = entries;

    count = 0;
    stream >> count;
    QVector<qint32> exposedIds;
    readCountedEntries<qint32>(stream, std::int64_t(count), exposedIds);

    for (Parameter* p : qAsConst(d->parameters))
        p->setModel(this);
    for (qint32 id : qAsConst(exposedIds)) {
        Parameter* p = d->parameters.value(unsigned(id), nullptr);
        if (p && !d->exposed.contains(p))
            d->exposed.append(p);
    }
    for (const QVector<Port*>* list : {&d->dataInputs, &d->dataOutputs, &d->parameterPorts})
        for (Port* p : *list)
            p->restore(this);
    for (auto it = d->tracks.cbegin(); it != d->tracks.cend(); ++it)
        if (d->parameters.contains(it.key()))
            it.value()->restore(this);
}

void Node::addedToGraph(Graph* graph)
{
    Q_UNUSED(graph)
}

void Node::layerChanged(Layer* layer, Layer* previous)
{
    Q_UNUSED(layer)
    Q_UNUSED(previous)
}

void Node::initDefaultConnection(void* upstream, NodeCache* cache)
{
    Q_UNUSED(upstream)
    Q_UNUSED(cache)
}

void Node::parameterAdded(Parameter* parameter)
{
    Q_UNUSED(parameter)
}

void Node::parameterRemoved(Parameter* parameter)
{
    Q_UNUSED(parameter)
}

// ---- Identity and state ----

QByteArray Node::nodeType() const
{
    return d->type;
}

unsigned int Node::version() const
{
    return d->version;
}

void Node::setVersion(unsigned int version)
{
    d->version = version;
}

QString Node::name() const
{
    return d->name;
}

void Node::setName(const QString& name)
{
    if (name == d->name)
        return;
    d->name = name.size() > MaximumNameLength ? name.left(ShortenedNameLength) + QStringLiteral("...")
                                             : name;
    dispatchEvent(NameChanged, &d->name, nullptr);
    markModified();
}

Color Node::color() const
{
    return d->color;
}

void Node::setColor(const Color& color)
{
    if (color == d->color)
        return;
    d->color = color;
    dispatchEvent(ColorChanged, &d->color, nullptr);
    markModified();
}

int Node::attributes() const
{
    return d->attributes;
}

void Node::setAttributes(int attributes, bool on)
{
    if (on)
        d->attributes |= attributes;
    else
        d->attributes &= ~attributes;
}

namespace {

// Each conversion to local time has the C library look at the time-zone
// file again, and every record written shows every node's stamp. One edit
// stamps a node and all its parents with the same instant, so the last
// conversion is kept for a short while (a change of the system's zone is
// seen after at most that long). Only the shown wall time depends on the
// zone: a stamp is written as its instant.
QDateTime localStamp(const QDateTime& stamp)
{
    if (!stamp.isValid() || stamp.timeSpec() != Qt::UTC)
        return stamp.toLocalTime();
    struct Last {
        qint64 instant = 0;
        QDateTime local;
        std::chrono::steady_clock::time_point made;
    };
    static thread_local Last last;
    const qint64 instant = stamp.toMSecsSinceEpoch();
    const auto now = std::chrono::steady_clock::now();
    if (last.local.isValid() && last.instant == instant && now - last.made < std::chrono::seconds(1))
        return last.local;
    last.instant = instant;
    last.local = stamp.toLocalTime();
    last.made = now;
    return last.local;
}

} // namespace

QDateTime Node::lastModified() const
{
    // Stamps are taken in UTC (see markModified) and shown in local time.
    if (!d->localModified.isValid() && d->lastModified.isValid())
        d->localModified = localStamp(d->lastModified);
    return d->localModified.isValid() ? d->localModified : d->lastModified.toLocalTime();
}

quint64 Node::modificationCount() const
{
    return d->modifications;
}

void Node::markModified()
{
    // Every edit lands here, often many times a second during a drag: the
    // UTC clock avoids the time-zone lookup that a local stamp costs on
    // each call. The instant is the same; lastModified() converts it.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (Node* node = this; node; node = node->d->parent) {
        node->d->setLastModified(now);
        ++node->d->modifications;
        node->dispatchEvent(Modified, nullptr, nullptr);
    }
}

bool Node::isSelected() const
{
    return d->selected;
}

void Node::setIsSelected(bool selected)
{
    if (d->selected == selected)
        return;
    d->selected = selected;
    dispatchEvent(selected ? NodeSelected : NodeDeselected, nullptr, nullptr);
}

bool Node::isEnabled() const
{
    return d->enabled;
}

void Node::setIsEnabled(bool enabled)
{
    if (d->enabled == enabled)
        return;
    setParameterValue(EnabledParameter, enabled);
    d->enabled = enabled;
    bool state = enabled;
    dispatchEvent(EnabledChanged, &state, nullptr);
    dispatchEvent(NodeDirty, nullptr, nullptr);
    markModified();
}

Node* Node::clone() const
{
    Node* copy = makeKind(d->type, false);
    if (copy)
        copy->copyFrom(*this);
    return copy;
}

void Node::markDirty()
{
    dispatchEvent(NodeDirty, nullptr, nullptr);
}

void Node::updateLayout()
{
    dispatchEvent(LayoutChanged, nullptr, nullptr);
}


// ---- Structure ----

Graph* Node::graph() const
{
    return d->graph;
}

Graph* Node::topGraph() const
{
    Graph* g = d->graph;
    if (!g)
        return (d->attributes & GraphAttribute) ? static_cast<Graph*>(const_cast<Node*>(this)) : nullptr;
    while (g->graph())
        g = g->graph();
    return g;
}

Node* Node::parent() const
{
    return d->parent;
}

Layer* Node::layer() const
{
    // A plain node may carry the layer bit without being a layer object.
    if (d->attributes & LayerAttribute)
        return dynamic_cast<Layer*>(const_cast<Node*>(this));
    return d->layer;
}

void Node::setLayer(Layer* layer)
{
    if (layer == d->layer)
        return;
    // Leaving the old layer clears the stored link through a nested call,
    // so the previous layer is read again afterwards.
    if (d->layer)
        d->layer->removeNode(this);
    Layer* previous = d->layer;
    d->layer = layer;
    d->storedLayerId = layer ? layer->uniqueId() : QUuid();
    if (layer)
        layer->addNode(this);
    layerChanged(layer, previous);
    dispatchEvent(LayerChanged, layer, nullptr);
}

namespace {

ShiftedNumbering shifted;

} // namespace

const ShiftedNumbering& shiftedNumbering() { return shifted; }

void setShiftedNumbering(const ShiftedNumbering& numbering) { shifted = numbering; }

void settleShiftedNumbering()
{
    if (!shifted.graph)
        return;
    const QList<Node*>& members = *shifted.members;
    for (int i = shifted.from; i < shifted.end && i < members.size(); ++i)
        members.at(i)->d->sortIndex = i;
    shifted = ShiftedNumbering();
}

void storeShiftedIndex(Node* node, int stored) { node->d->sortIndex = stored; }

// Only the graph's own members stand in its stretch; nodes of other graphs,
// also those read on loading threads, leave it alone.
void Node::settleShiftedMember()
{
    if (shifted.graph && d->graph == shifted.graph)
        settleShiftedNumbering();
}

int Node::sortIndex() const
{
    const int stored = d->sortIndex;
    // Only a member of the stretch stands where its stored index, less the
    // amount, points: a member before it holds a smaller index, and any
    // other node (one that left the graph) is not found there.
    if (shifted.graph && d->graph == shifted.graph && stored >= shifted.from + shifted.ahead) {
        const int at = stored - shifted.ahead;
        if (at < shifted.end && at < shifted.members->size() && shifted.members->at(at) == this)
            return at;
    }
    return stored;
}

void Node::setSortIndex(int index)
{
    journalWrite(this, d->graph, [this] { return sortIndex(); });
    settleShiftedMember();
    d->sortIndex = index;
    noteSortIndexWrite();
    countJournalWrite();
}

void Node::numberByPosition(const QList<Node*>& nodes, int from, int to)
{
    if (from >= to)
        return;
    if (shifted.members == &nodes)
        settleShiftedNumbering();
    // The journal is looked for once: a thread-local read in a shared
    // library is a call, and this loop renumbers thousands of members.
    if (openJournal) {
        for (int i = from; i < to; ++i) {
            Node* n = nodes.at(i);
            journalWrite(n, n->d->graph, [n] { return n->sortIndex(); });
            n->d->sortIndex = i;
        }
    } else {
        for (int i = from; i < to; ++i)
            nodes.at(i)->d->sortIndex = i;
    }
    noteSortIndexWrite();
    countJournalWrite();
}

bool Node::sortMark() const
{
    return d->sortMark;
}

void Node::setSortMark(bool mark)
{
    d->sortMark = mark;
}

void Node::setGraph(Graph* graph)
{
    d->graph = graph;
}

// ---- Ports ----

void Node::addDataPort(Port* port)
{
    if (!port)
        return;
    port->setNode(this);
    if (port->direction() == InputDirection) {
        if (d->dataInputs.isEmpty()) {
            if (port->dataType() == DataGraphic)
                d->attributes |= VectorInput;
            else if (port->dataType() == DataRaster)
                d->attributes |= RasterInput;
        }
        d->dataInputs.append(port);
    } else {
        d->dataOutputs.append(port);
    }
    dispatchEvent(DataPortAdded, port, nullptr);
    markModified();
}

void Node::removeDataPort(Port* port)
{
    if (!port)
        return;
    if (d->graph)
        d->graph->disconnectPort(port);
    QVector<Port*>& list = port->direction() == InputDirection ? d->dataInputs : d->dataOutputs;
    if (!list.removeOne(port))
        return;
    dispatchEvent(DataPortRemoved, port, nullptr);
    markModified();
}

void Node::addParameterPort(Port* port)
{
    if (!port)
        return;
    port->setAttributes(Port::ParameterPort, true);
    d->parameterPorts.append(port);
    port->setNode(this);
    dispatchEvent(ParameterPortAdded, port, nullptr);
    markModified();
}

void Node::removeParameterPort(Port* port)
{
    if (!port)
        return;
    if (d->graph)
        d->graph->disconnectPort(port);
    d->parameterPorts.removeOne(port);
    dispatchEvent(ParameterPortRemoved, port, nullptr);
    markModified();
}

QVector<Port*> Node::dataInputPorts() const { return d->dataInputs; }
QVector<Port*> Node::dataOutputPorts() const { return d->dataOutputs; }
QVector<Port*> Node::parameterPorts() const { return d->parameterPorts; }
QVector<Port*> Node::dataPorts() const { return d->dataInputs + d->dataOutputs; }
int Node::dataInputCount() const { return d->dataInputs.size(); }
int Node::dataOutputCount() const { return d->dataOutputs.size(); }
int Node::dataPortCount() const { return d->dataInputs.size() + d->dataOutputs.size(); }
int Node::parameterPortCount() const { return d->parameterPorts.size(); }

Port* Node::dataPort(unsigned int id) const
{
    for (Port* p : d->dataInputs)
        if (p->id() == id)
            return p;
    for (Port* p : d->dataOutputs)
        if (p->id() == id)
            return p;
    return nullptr;
}

Port* Node::findPortByUniqueId(const QUuid& id)
{
    for (const QVector<Port*>* list : {&d->dataInputs, &d->dataOutputs, &d->parameterPorts})
        for (Port* p : *list)
            if (p->uniqueId() == id)
                return p;
    return nullptr;
}

Port* Node::defaultInputPort() const { return d->dataInputs.isEmpty() ? nullptr : d->dataInputs.first(); }
Port* Node::defaultOutputPort() const { return d->dataOutputs.isEmpty() ? nullptr : d->dataOutputs.first(); }

unsigned int Node::defaultInputPortId() const
{
    Port* p = defaultInputPort();
    return p ? p->id() : NoPort;
}

unsigned int Node::defaultOutputPortId() const
{
    Port* p = defaultOutputPort();
    return p ? p->id() : NoPort;
}

DataType Node::defaultInputDataType() const
{
    Port* p = defaultInputPort();
    return p ? p->dataType() : DataUnknown;
}

DataType Node::defaultOutputDataType() const
{
    Port* p = defaultOutputPort();
    return p ? p->dataType() : DataUnknown;
}

void Node::removeAllConnections()
{
    for (Port* p : qAsConst(d->dataInputs))
        p->removeAllConnections();
    for (Port* p : qAsConst(d->dataOutputs))
        p->removeAllConnections();
    for (Port* p : qAsConst(d->parameterPorts))
        p->removeAllConnections();
    markModified();
}

// ---- Traversal ----

namespace {

Node* nthFarNode(const QVector<Port*>& ports, unsigned int n)
{
    for (const Port* p : ports) {
        const unsigned int count = unsigned(p->connectionCount());
        if (n < count) {
            Port* far = p->connections().at(int(n));
            return far ? far->node() : nullptr;
        }
        n -= count;
    }
    return nullptr;
}

unsigned int connectionTotal(const QVector<Port*>& ports)
{
    unsigned int total = 0;
    for (const Port* p : ports)
        total += unsigned(p->connectionCount());
    return total;
}

} // namespace

Node* Node::nextNode(unsigned int n) { return nthFarNode(d->dataOutputs, n); }
Node* Node::previousNode(unsigned int n) { return nthFarNode(d->dataInputs, n); }
unsigned int Node::nextCount() const { return connectionTotal(d->dataOutputs); }
unsigned int Node::previousCount() const { return connectionTotal(d->dataInputs); }

QList<Node*> Node::connectedNodes() const
{
    QSet<Node*> nodes;
    for (const QVector<Port*>* list : {&d->dataInputs, &d->dataOutputs, &d->parameterPorts})
        for (const Port* p : *list)
            for (const Port* far : p->connections())
                if (far && far->node())
                    nodes.insert(far->node());
    return nodes.values();
}

// ---- Variables and prerequisites ----

void Node::setVariable(const QByteArray& key, const QVariant& value)
{
    d->variables.insert(key, value);
    QByteArray k = key;
    QVariant v = value;
    dispatchEvent(VariableChanged, &k, &v);
}

QVariant Node::variable(const QByteArray& key, const QVariant& fallback) const
{
    return d->variables.value(key, fallback);
}

bool Node::hasVariable(const QByteArray& key) const
{
    return d->variables.contains(key);
}

void Node::removeVariable(const QByteArray& key)
{
    d->variables.remove(key);
    noteStateChange();
}

QHash<QByteArray, QVariant> Node::variables() const
{
    return d->variables;
}

void Node::addPrerequisite(const GraphAddress& address)
{
    if (!d->prerequisites.contains(address))
        d->prerequisites.append(address);
    noteStateChange();
}

void Node::removePrerequisite(const GraphAddress& address)
{
    d->prerequisites.removeOne(address);
    noteStateChange();
}

// ---- Parameter table ----

QList<Parameter*> Node::parameters() const { return d->parameters.values(); }
Node::ParameterTable::iterator Node::begin() { return d->parameters.begin(); }
Node::ParameterTable::iterator Node::end() { return d->parameters.end(); }
Node::ParameterTable::const_iterator Node::constBegin() const { return d->parameters.constBegin(); }
Node::ParameterTable::const_iterator Node::constEnd() const { return d->parameters.constEnd(); }

void Node::addParameter(Parameter* parameter)
{
    if (!parameter || d->parameters.contains(parameter->id()))
        return;
    d->parameters.insert(parameter->id(), parameter);
    parameter->setModel(this);
    parameterAdded(parameter);
    dispatchEvent(ParameterInserted, parameter, nullptr);
    dispatchEvent(ParameterAdded, parameter, nullptr);
    markModified();
}

void Node::removeParameter(Parameter* parameter)
{
    // Only the parameter the table holds under its id: taking another one's
    // id out would orphan the held parameter.
    if (!parameter || d->parameters.value(parameter->id(), nullptr) != parameter)
        return;
    d->parameters.remove(parameter->id());
    parameterRemoved(parameter);
    concealParameter(parameter);
    dispatchEvent(ParameterErased, parameter, nullptr);
    dispatchEvent(ParameterRemoved, parameter, nullptr);
    markModified();
}

// ---- Exposure ----

void Node::addExposedParameter(Parameter* parameter)
{
    if (!parameter)
        return;
    if (d->parameters.value(parameter->id(), nullptr) != parameter)
        addParameter(parameter);
    exposeParameter(parameter);
}

void Node::exposeParameter(Parameter* parameter)
{
    if (!parameter || d->exposed.contains(parameter))
        return;
    d->exposed.append(parameter);
    const unsigned int id = parameter->id();
    const int mode = parameterData(id, Parameter::PortModeRole).toInt() & 0xFF;
    const QString name = parameterData(id, Parameter::NameRole).toString();
    auto makePort = [&](PortDirection direction) {
        auto* port = new Port(parameter, parameter->parameterType(), id, name, direction, Port::ParameterPort);
        addParameterPort(port);
        if (parameter->dirty() == 0)
            port->setIsIndependent(true);
    };
    if (mode == 1 || mode == 3)
        makePort(InputDirection);
    if (mode == 2 || mode == 3)
        makePort(OutputDirection);
    dispatchEvent(ParameterExposed, parameter, nullptr);
}

void Node::concealParameter(Parameter* parameter)
{
    if (!parameter || !d->exposed.removeOne(parameter))
        return;
    // Every port of the parameter goes, whatever its port mode reads now: a
    // connected input makes the parameter read-only, which changes the mode
    // after the ports were made.
    for (PortDirection direction : {InputDirection, OutputDirection}) {
        for (int i = d->parameterPorts.size() - 1; i >= 0; --i) {
            Port* port = d->parameterPorts.at(i);
            if (port->data() == parameter && port->id() == parameter->id() && port->direction() == direction) {
                removeParameterPort(port);
                delete port;
            }
        }
    }
    dispatchEvent(ParameterConcealed, parameter, nullptr);
}

void Node::exposeParameter(const unsigned int& id)
{
    Parameter* p = parameter(id);
    if (p && !d->exposed.contains(p))
        exposeParameter(p);
}

void Node::concealParameter(const unsigned int& id)
{
    Parameter* p = parameter(id);
    if (p && d->exposed.contains(p))
        concealParameter(p);
}

void Node::toggleParameterExposure(const unsigned int& id)
{
    if (!d->parameters.contains(id))
        return;
    setParameterData(id, Parameter::ExposedRole, !parameterData(id, Parameter::ExposedRole).toBool());
}

QVector<Parameter*> Node::exposedParameters() const
{
    return d->exposed;
}

Port* Node::parameterPort(const unsigned int& id, PortDirection direction) const
{
    if (!d->parameters.contains(id))
        return nullptr;
    for (Port* p : d->parameterPorts)
        if (p->id() == id && p->direction() == direction)
            return p;
    return nullptr;
}

// ---- User parameters ----

unsigned int Node::addUserParameter(Parameter* parameter)
{
    if (!parameter)
        return 0;
    for (const UserParameterEntry& e : qAsConst(d->userParameters))
        if (e.id == parameter->id() && d->parameters.value(e.id, nullptr) == parameter)
            return e.id;
    const unsigned int id = d->userParameters.isEmpty() ? FirstUserParameter : d->userParameters.last().id + 1;
    parameter->setId(id);
    addParameter(parameter);
    UserParameterEntry entry;
    entry.id = id;
    d->userParameters.append(entry);
    parameter->setModel(this);
    if (parameterData(id, Parameter::ExposedRole).toBool())
        exposeParameter(parameter);
    dispatchEvent(UserParameterAdded, parameter, nullptr);
    markModified();
    return id;
}

void Node::removeUserParameter(Parameter* parameter)
{
    if (!parameter || d->parameters.value(parameter->id(), nullptr) != parameter)
        return;
    int index = -1;
    for (int i = 0; i < d->userParameters.size(); ++i)
        if (d->userParameters.at(i).id == parameter->id())
            index = i;
    if (index < 0)
        return;
    removeParameter(parameter);
    d->userParameters.removeAt(index);
    markModified();
    concealParameter(parameter);
    dispatchEvent(UserParameterRemoved, parameter, nullptr);
    markModified();
}

int Node::userParameterCount() const
{
    return d->userParameters.size();
}

Parameter* Node::userParameterAtIndex(int index) const
{
    if (index < 0 || index >= d->userParameters.size())
        return nullptr;
    return d->parameters.value(d->userParameters.at(index).id, nullptr);
}

// ---- Tracks ----

bool Node::parameterHasTrack(const unsigned int& id) const
{
    return d->tracks.contains(id);
}

QHash<unsigned int, Track*> Node::parameterTracks() const
{
    return d->tracks;
}

// ---- Records ----

const QByteArray Node::NodeMime = QByteArrayLiteral("application/x-krelnode");

QDataStream& operator<<(QDataStream& stream, const UserParameterEntry& e)
{
    PackedWrites out(stream);
    out << e;
    return stream;
}

PackedWrites& operator<<(PackedWrites& out, const UserParameterEntry& e)
{
    return out << qint32(e.id) << e.name << e.animatable << qint32(e.portMode) << e.tooltip << e.locked
               << e.enabledFlag << e.readOnly << e.channelKind << e.userInt;
}

QDataStream& operator>>(QDataStream& stream, UserParameterEntry& e)
{
    qint32 id = 0;
    qint32 portMode = 0;
    stream >> id >> e.name >> e.animatable >> portMode >> e.tooltip >> e.locked >> e.enabledFlag >> e.readOnly
        >> e.channelKind >> e.userInt;
    e.id = quint32(id);
    e.portMode = qint8(portMode);
    return stream;
}

namespace {

// Graph bodies hold node records, so records nest; a file cannot make the
// reader recurse without end.
constexpr int MaximumRecordDepth = 64;
thread_local int recordDepth = 0;
thread_local int writeDepth = 0;
// Set when a record below the limit is refused; every enclosing record then
// fails too, so a deep tree is refused whole rather than read cut short.
thread_local bool depthRefused = false;
thread_local quint64 damagedBodies = 0;

QVersionNumber writerVersion()
{
    // Before the application object is initialised its version is still
    // unset; a record without one would be read as a very old record.
    const QVersionNumber version = runningVersion();
    return version.isNull() ? programVersion() : version;
}

} // namespace

namespace {

// How records nested in others are kept on this thread, while they are.
thread_local const Node::KeepRecords* keepingRecords = nullptr;

// The records written inside the one being kept, as they are written.
struct NestedWritten {
    QVector<Node*> nodes;
    int height = 0;
    void note(Node* node, int nodeHeight)
    {
        nodes.append(node);
        height = std::max(height, nodeHeight + 1);
    }
};
thread_local NestedWritten* nestedWritten = nullptr;

// Kept records were written by a stream of the default settings, which
// every record body has.
bool hasDefaultSettings(const QDataStream& stream)
{
    static const QDataStream plain;
    return stream.version() == plain.version() && stream.byteOrder() == plain.byteOrder()
           && stream.floatingPointPrecision() == plain.floatingPointPrecision();
}

void encodeRecord(QDataStream& stream, Node* node)
{
    writeVersionNumber(stream, writerVersion());
    stream << node->nodeType() << qint32(node->version());
    const Node::WriteInfo info;
    node->writeBoilerplateToStream(stream, info);
    // The body as a byte array; members' records go straight into the
    // enclosing graph's body instead of each being gathered and copied.
    writeByteArrayRecord(stream, [&](QDataStream& out) {
        ++writeDepth;
        node->writeToStream(out, info);
        --writeDepth;
    });
}

} // namespace

void RecordFacts::add(const QUuid& id)
{
    add((quint64(id.data1) << 32) | (quint64(id.data2) << 16) | quint64(id.data3));
    quint64 rest = 0;
    for (int i = 0; i < 8; ++i)
        rest = (rest << 8) | quint64(id.data4[i]);
    add(rest);
}

void RecordFacts::add(const QByteArray& bytes)
{
    add(quint64(bytes.size()));
    quint64 word = 0;
    for (int i = 0; i < bytes.size(); ++i) {
        word = (word << 8) | quint64(quint8(bytes.at(i)));
        if (i % 8 == 7 || i + 1 == bytes.size()) {
            add(word);
            word = 0;
        }
    }
}

Node::KeepRecords::KeepRecords() : m_outer(keepingRecords)
{
    keepingRecords = this;
}

Node::KeepRecords::KeepRecords(std::shared_ptr<WrittenFile> file, QIODevice* device)
    : m_outer(keepingRecords), m_file(std::move(file)), m_device(m_file ? device : nullptr)
{
    keepingRecords = this;
}

Node::KeepRecords::~KeepRecords()
{
    keepingRecords = m_outer;
}

bool Node::hasKeptRecord() const
{
    return d->kept != nullptr;
}

void Node::dropKeptRecord()
{
    d->kept.reset();
}

bool Node::recordFacts(RecordFacts& facts) const
{
    // The ids the boilerplate writes for the parent and the layer, as it
    // writes them: a move or another's new id changes them.
    facts.add(d->parent ? d->parent->uniqueId() : d->storedParentId);
    facts.add(d->layer ? d->layer->uniqueId() : d->storedLayerId);
    // Set by the graph's order and by flags that send no event.
    facts.add(quint64(quint32(sortIndex())));
    facts.add((quint64(quint32(d->attributes)) << 1) | quint64(d->enabled));
    // A channel's keys and tangents can be edited in place without the
    // track telling its node: the tracks are read whole.
    if (!d->tracks.isEmpty()) {
        QList<unsigned int> ids = d->tracks.keys();
        std::sort(ids.begin(), ids.end());
        QByteArray bytes;
        {
            QDataStream out(&bytes, QIODevice::WriteOnly);
            for (unsigned int id : qAsConst(ids))
                out << quint32(id) << d->tracks.value(id);
        }
        facts.add(bytes);
    }
    return true;
}

void Node::nestedRecords(QVector<Node*>& nested) const
{
    Q_UNUSED(nested)
}

bool Node::keptRecordCurrent(int depth, const WrittenFile* within) const
{
    const Impl::KeptRecord* kept = d->kept.get();
    if (!kept || stateChanges() != kept->changes || depth + kept->height >= MaximumRecordDepth)
        return false;
    if (within ? kept->file.get() != within : !kept->file || !kept->file->isCommitted())
        return false;
    RecordFacts facts(&kept->facts);
    if (!recordFacts(facts) || !facts.same())
        return false;
    QVector<Node*> nested;
    nestedRecords(nested);
    if (nested != kept->nested)
        return false;
    for (const Node* n : qAsConst(nested)) {
        if (!n)
            continue;
        if (!n->keptRecordCurrent(depth + 1, kept->file.get()))
            return false;
        // Copied with this record, so it must lie inside it.
        const Impl::KeptRecord* inner = n->d->kept.get();
        if (inner->offset < kept->offset || inner->length > kept->offset + kept->length - inner->offset)
            return false;
    }
    return true;
}

void Node::moveKeptRecord(const std::shared_ptr<WrittenFile>& file, qint64 shift)
{
    Impl::KeptRecord* kept = d->kept.get();
    if (!kept)
        return;
    kept->file = file;
    kept->offset += shift;
    for (Node* n : qAsConst(kept->nested))
        if (n)
            n->moveKeptRecord(file, shift);
}

QDataStream& operator<<(QDataStream& stream, Node* node)
{
    // A missing node still takes its place in the stream: a header with a
    // null kind, which the reader hands back as a null node, so the
    // records after it are read where they were written.
    if (!node) {
        if (nestedWritten)
            nestedWritten->note(nullptr, -1);
        return stream << writerVersion() << QByteArray() << qint32(0);
    }
    // The reader refuses trees deeper than this; writing one would make a
    // file that cannot be opened again.
    if (writeDepth >= MaximumRecordDepth) {
        qCWarning(lcGraph) << "Cannot write node" << node->nodeType()
                           << ": graphs are nested more than" << MaximumRecordDepth << "levels deep";
        stream.setStatus(QDataStream::WriteFailed);
        return stream;
    }
    // The outermost record is the one its writer asked for anew; only the
    // records inside it are kept.
    if (!keepingRecords || writeDepth == 0 || !hasDefaultSettings(stream)) {
        NestedWritten* outer = nestedWritten;
        nestedWritten = nullptr;
        encodeRecord(stream, node);
        nestedWritten = outer;
        // Not kept, so nothing known of its height: the enclosing record
        // is not kept either.
        if (outer)
            outer->note(node, MaximumRecordDepth);
        return stream;
    }
    Node::Impl& d = *node->d;
    // Records are copied from file to file, and kept where they lie in the
    // file being written.
    auto* gathered = dynamic_cast<GatheredWrites*>(stream.device());
    const Node::KeepRecords& keeping = *keepingRecords;
    const bool keeps = gathered && keeping.m_device && stream.device() == keeping.m_device;
    const bool current = stream.status() == QDataStream::Ok && node->keptRecordCurrent(writeDepth);
    if (current && gathered) {
        const qint64 at = gathered->pos();
        if (gathered->copyFrom(d.kept->file, d.kept->offset, d.kept->length)) {
            if (keeps)
                node->moveKeptRecord(keeping.m_file, at - d.kept->offset);
            if (nestedWritten)
                nestedWritten->note(node, keeps ? d.kept->height : MaximumRecordDepth);
            return stream;
        }
    }
    NestedWritten* outer = nestedWritten;
    if (!keeps) {
        // Written elsewhere than where records are kept: a record still
        // current stays for the next write, and the records nested in it
        // may still be copied.
        if (d.kept && (!current || !d.kept->file || !d.kept->file->isCommitted()))
            d.kept.reset();
        nestedWritten = nullptr;
        encodeRecord(stream, node);
        nestedWritten = outer;
        if (outer)
            outer->note(node, MaximumRecordDepth);
        return stream;
    }
    d.kept.reset();
    // Counted before the record is made: a change made while it is written
    // (held links placed) leaves the record stale, and the next write
    // encodes it again.
    const quint64 changes = node->stateChanges();
    NestedWritten mine;
    nestedWritten = &mine;
    const qint64 start = gathered->pos();
    encodeRecord(stream, node);
    nestedWritten = outer;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (outer)
        outer->note(node, mine.height);
    RecordFacts facts;
    if (mine.height < MaximumRecordDepth && node->recordFacts(facts)) {
        auto kept = std::make_unique<Node::Impl::KeptRecord>();
        kept->file = keeping.m_file;
        kept->offset = start;
        kept->length = gathered->pos() - start;
        kept->changes = changes;
        kept->facts = facts.take();
        kept->nested = std::move(mine.nodes);
        kept->height = mine.height;
        d.kept = std::move(kept);
    }
    return stream;
}

QDataStream& operator>>(QDataStream& stream, Node*& node)
{
    node = nullptr;
    Node::ReadInfo info;
    QByteArray type;
    qint32 nodeVersion = 0;
    readVersionNumber(stream, info.applicationVersion);
    stream >> type >> nodeVersion;
    if (stream.status() != QDataStream::Ok)
        return stream;
    if (type.isNull())
        return stream;
    info.nodeVersion = nodeVersion;
    if (recordDepth >= MaximumRecordDepth) {
        qCWarning(lcGraph) << "Node records nested more than" << MaximumRecordDepth
                           << "levels deep";
        depthRefused = true;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    // The header's length depends on the kind: without the node nothing
    // after the type id can be read.
    std::unique_ptr<Node> made(Node::makeKind(type, false));
    if (!made) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    ++recordDepth;
    made->readBoilerplateFromStream(stream, info);
    // The body is a byte array: its length, then its bytes. An outermost
    // body (a whole scene runs to tens of megabytes) is read in place where
    // the device can seek; anything else is read from a copy, as written.
    bool inPlace = false;
    QIODevice* device = stream.device();
    if (recordDepth == 1 && device && !device->isSequential() && stream.status() == QDataStream::Ok) {
        const qint64 at = device->pos();
        quint32 length = 0;
        stream >> length;
        const qint64 start = device->pos();
        if (stream.status() == QDataStream::Ok && length != 0xffffffffu && qint64(length) <= device->size() - start) {
            inPlace = true;
            {
                RecordWindow window(device, start, qint64(length));
                window.open(QIODevice::ReadOnly);
                QDataStream in(&window);
                made->readFromStream(in, info);
                if (in.status() != QDataStream::Ok) {
                    qCWarning(lcGraph) << "Damaged node body:" << type;
                    ++damagedBodies;
                }
            }
            if (!device->seek(start + qint64(length)))
                stream.setStatus(QDataStream::ReadPastEnd);
        } else {
            stream.resetStatus();
            device->seek(at);
        }
    }
    if (!inPlace) {
        QByteArray body;
        stream >> body;
        if (stream.status() == QDataStream::Ok) {
            QDataStream in(body);
            made->readFromStream(in, info);
            if (in.status() != QDataStream::Ok) {
                qCWarning(lcGraph) << "Damaged node body:" << type;
                ++damagedBodies;
            }
        }
    }
    --recordDepth;
    if (depthRefused) {
        if (recordDepth == 0)
            depthRefused = false;
        stream.setStatus(QDataStream::ReadCorruptData);
        return stream;
    }
    if (stream.status() != QDataStream::Ok)
        return stream;
    node = made.release();
    return stream;
}

quint64 damagedNodeBodiesRead()
{
    return damagedBodies;
}

// ---- Debug output ----

QDebug operator<<(QDebug debug, const Node& node)
{
    QDebugStateSaver saver(debug);
    debug.nospace() << "( Node name: " << node.name() << "   type: " << node.nodeType() << " )";
    return debug;
}

QDebug operator<<(QDebug debug, const Node* node)
{
    if (!node) {
        QDebugStateSaver saver(debug);
        debug.nospace() << "( Node null )";
        return debug;
    }
    return debug << *node;
}

} // namespace krel
