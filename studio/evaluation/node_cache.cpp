/*
 * Keeps the evaluated state of one graph node: a copy of its parameter values, a record for each
 * data port and the links to other caches. Node events collect as bits in m_dirty and spread to
 * dependents; markWashing moves them to m_washing when a pass starts, prepareForEvaluation renews
 * the marked values, and finishPass either publishes the results or puts the bits back. Changes to
 * ports and layer links that arrive during a pass wait in m_heldBack. The parameter table is
 * shared between threads under m_tableMutex, which must be free when markDirty sends its event.
 */
#include "studio/evaluation/node_cache.h"

#include "kernel/graphic/graphic.h"
#include "kernel/raster/raster.h"
#include "studio/core/logging.h"
#include "studio/evaluation/evaluation_job.h"
#include "studio/evaluation/evaluation_pool.h"
#include "studio/evaluation/graph_cache.h"
#include "studio/evaluation/pending_bits.h"
#include "studio/graph/layer.h"
#include "studio/graph/node.h"
#include "studio/graph/port.h"
#include "studio/graph/stamp_batch.h"
#include "studio/parameters/event_code.h"
#include "studio/parameters/track.h"

#include <QDebug>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <iterator>

namespace krel {

// A multiple input never has this many links; an index beyond it is a
// caller's error and must not grow a list without bound.
static constexpr unsigned int kMaximumCacheEntries = 1u << 16;

// Counts how often a cache's pending bits were set to zero. Relaxed order is enough for a bare
// count, but a reader can't conclude from it that other writes are visible.
static std::atomic<quint64> pendingBitsDrops{0};

quint64 pendingBitsDropped() { return pendingBitsDrops.load(std::memory_order_relaxed); }
void notePendingBitsDropped() { pendingBitsDrops.fetch_add(1, std::memory_order_relaxed); }

// Cuts the application's running passes short and waits until no run is
// left: what a job reads of a node may go when this returns. The caches a
// cut pass did not reach take their bits back and are evaluated again.
static void leaveRunningJobs()
{
    EvaluationPool* pool = EvaluationPool::applicationPool();
    if (!pool || (pool->runningCount() == 0 && pool->waitingCount() == 0))
        return;
    // Cancelled before the wait, or the wait would last until the passes had run to their natural
    // end.
    pool->cancelAllJobs();
    pool->waitForIdle();
}

// Copies the node's identity, values and ports, so that most questions are answered without the
// node. The values start with a nonzero state, which has prepareForEvaluation read them again in a
// pass that washes DirtyParameters.
NodeCache::NodeCache(Node* node, NodeCache* parent)
    : m_node(node), m_parent(parent), m_ownerThread(std::this_thread::get_id())
{
    // The cast is unchecked: the attribute bit alone vouches that the parent is a GraphCache.
    if (parent && (parent->nodeAttributes() & 0x40))
        m_graphCache = static_cast<GraphCache*>(parent);
    // A cache without a node stays without ports and records; its parameters and identity can
    // still come from readFromStream.
    if (!node)
        return;
    m_nodeName = node->name();
    m_nodeType = node->nodeType();
    m_nodeUniqueId = node->uniqueId();
    m_nodeAttributes = node->attributes();
    m_nodeVersion = int(node->version());
    m_parameters.reserve(int(std::distance(node->constBegin(), node->constEnd())));
    for (auto it = node->constBegin(); it != node->constEnd(); ++it)
        m_parameters.insert(it.key(), CachedParameter{it.value()->value(), 2});
    m_enabled.store(node->isEnabled(), std::memory_order_relaxed);

    const QVector<Port*> dataPorts = node->dataPorts();
    for (const Port* p : dataPorts)
        m_ports.append(new PortCache(p));
    for (const Port* p : node->parameterPorts())
        m_ports.append(new PortCache(p));
    // Records sit at their port's id; ids beyond the port count (a kind
    // that numbers its ports with gaps) widen the list, within reason.
    int records = dataPorts.size();
    // Two data ports with ids 0 and 5 give max(2, 6) = 6 records; places 1 to 4 are filled with
    // empty ones below. Ids from kMaximumCacheEntries on don't widen the list.
    for (const Port* p : dataPorts)
        if (p->id() < kMaximumCacheEntries)
            records = std::max(records, int(p->id()) + 1);
    m_outputs.fill(nullptr, records);
    for (const Port* p : dataPorts) {
        // An id out of range or already taken is passed over: the first port keeps the record.
        if (p->id() >= unsigned(m_outputs.size()) || m_outputs[int(p->id())]) {
            qCWarning(lcEvaluation) << "Port id out of order:" << p->id() << m_nodeType;
            continue;
        }
        m_outputs[int(p->id())] = new StoredCacheData(p->data(), p->dataType(), false);
    }
    // No place may stay null, since the loops over m_outputs use each record without a test.
    for (StoredCacheData*& record : m_outputs)
        if (!record)
            record = new StoredCacheData();
    // Must come before the next line, which copies the default output port found here.
    refreshDefaults();
    m_selectionDataPort = m_defaultOutputPort;
    node->addEventListener(this, QByteArrayLiteral("Node Cache ") + m_nodeType);
}

NodeCache::~NodeCache()
{
    // Listeners are told while the ports and records still exist. The node is null here if destroy
    // or ModelDeleted came first, and then there is no listener left to remove.
    dispatchEvent(CacheDeleted, nullptr, nullptr);
    if (m_node)
        m_node->removeEventListener(this);
    qDeleteAll(m_outputs);
    qDeleteAll(m_ports);
}

Parameter* NodeCache::parameter(const unsigned int& id) const
{
    return m_node ? m_node->parameter(id) : nullptr;
}

// Answers from the cached table, not from the node; between an edit and the next pass the two can
// differ.
QVariant NodeCache::parameterValue(const unsigned int& id) const
{
    return value(id);
}

// Writes to the node alone. The table entry follows later: ParameterValueChanged marks it, and
// prepareForEvaluation reads it again.
bool NodeCache::setParameterValue(const unsigned int& id, const QVariant& value)
{
    return m_node ? m_node->setParameterValue(id, value) : false;
}

QVariant NodeCache::parameterData(const unsigned int& id, Parameter::ParameterRole role) const
{
    if (role == Parameter::ValueRole)
        return parameterValue(id);
    return m_node ? m_node->parameterData(id, role) : QVariant();
}

void NodeCache::setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value)
{
    if (m_node)
        m_node->setParameterData(id, role, value);
}

// Built from the outermost cache inwards: the parent's address first, then this node's id.
GraphAddress NodeCache::address() const
{
    GraphAddress a;
    if (m_parent)
        a = m_parent->address();
    a.append(GraphAddress::AddressNode{m_nodeUniqueId, GraphAddress::NodeType});
    return a;
}

void NodeCache::beginUndoCapture()
{
    if (m_node)
        m_node->beginUndoCapture();
}

void NodeCache::endUndoCapture()
{
    if (m_node)
        m_node->endUndoCapture();
}

// Cuts the tie to the node. Clearing m_node makes a second call do nothing and keeps the
// destructor from reaching the node again.
void NodeCache::destroy()
{
    if (!m_node)
        return;
    m_node->removeEventListener(this);
    AbstractParameterModel::destroy();
    m_node = nullptr;
}

void NodeCache::init()
{
    // The layer is looked up through the parent, so the parent must be able to find the layer's
    // cache by now. A node with bit 0x200 needs no link, because layerCache answers with the cache
    // itself.
    if (m_parent && m_node && !(m_nodeAttributes & 0x200) && m_node->layer())
        m_layerCache = m_parent->cacheForNode(m_node->layer(), true);
    // A cache never links to itself as its layer; setLayer and the LayerChanged event keep the
    // same rule.
    if (m_layerCache == this)
        m_layerCache = nullptr;
}

NodeCache* NodeCache::layerCache() const
{
    return (m_nodeAttributes & 0x200) ? const_cast<NodeCache*>(this) : m_layerCache;
}

NodeCache* NodeCache::rootCache() const
{
    const NodeCache* c = this;
    while (c->m_parent)
        c = c->m_parent;
    return const_cast<NodeCache*>(c);
}

namespace {

// Each conversion to local time has the C library look at the time-zone
// file again, and a saved scene's cache record shows the evaluation time of
// every layer's cache, most of them taken in the same few milliseconds. The
// conversions of the last instants seen are kept for a short while (a
// change of the system's zone is seen after at most that long).
QDateTime localTimeOf(qint64 instant)
{
    struct Kept {
        qint64 instant = 0;
        QDateTime local;
        std::chrono::steady_clock::time_point made;
    };
    // One table per thread, so no lock is needed.
    static thread_local std::array<Kept, 64> kept;
    // The remainder picks the slot: instants 1000 and 1064 both fall on slot 40 and replace each
    // other. The unsigned cast keeps the index in range for instants before 1970.
    Kept& entry = kept[std::size_t(quint64(instant) % kept.size())];
    const auto now = std::chrono::steady_clock::now();
    // The validity test is needed because an unused slot holds instant 0, which would otherwise
    // pass for a kept conversion of the epoch.
    if (entry.local.isValid() && entry.instant == instant && now - entry.made < std::chrono::seconds(1))
        return entry.local;
    entry.instant = instant;
    entry.local = QDateTime::fromMSecsSinceEpoch(instant);
    entry.made = now;
    return entry.local;
}

} // namespace

QDateTime NodeCache::lastEvaluationTime() const
{
    const qint64 t = m_lastTime.load(std::memory_order_relaxed);
    // The smallest qint64 stands for "never evaluated" and comes back as an invalid QDateTime.
    if (t == std::numeric_limits<qint64>::min())
        return QDateTime();
    return localTimeOf(t);
}

void NodeCache::setLastEvaluationTime(const QDateTime& time)
{
    // Kept as milliseconds in an atomic, so it can be read without a lock. The zone of the given
    // time is not kept: lastEvaluationTime returns local time.
    m_lastTime.store(time.isValid() ? time.toMSecsSinceEpoch() : std::numeric_limits<qint64>::min(),
                     std::memory_order_relaxed);
}

QHash<unsigned int, CachedParameter> NodeCache::parameters() const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_parameters.toHash();
}

PortCache* NodeCache::port(unsigned int id) const
{
    // The first match wins where a data port and a parameter port share an id. The constructor
    // lists data ports first, but ports added later go to the end.
    for (PortCache* p : m_ports)
        if (p->id == id)
            return p;
    return nullptr;
}

bool NodeCache::isDataInputConnected(unsigned int id) const
{
    // Parameter ports are passed over because their ids are parameter ids and may equal a data
    // port's.
    for (const PortCache* p : m_ports)
        if (!p->parameterPort && p->isInput() && p->id == id)
            return !p->connections.isEmpty();
    return false;
}

StoredCacheData* NodeCache::outputRecord(unsigned int port) const
{
    // Null for a port without a record; callers must test for it.
    return port < unsigned(m_outputs.size()) ? m_outputs.at(int(port)) : nullptr;
}

void NodeCache::setParent(NodeCache* parent)
{
    qCDebug(lcEvaluation) << "Set";
    m_parent = parent;
}

void NodeCache::setLayer(NodeCache* layerCache)
{
    if (layerCache != this)
        m_layerCache = layerCache;
}

namespace {
// From this many dependents on, a cache keeps them in a set as well.
constexpr int kDependentsSearched = 32;
} // namespace

void NodeCache::addDependent(NodeCache* cache, DependentData::DependentType type)
{
    // Short lists are simply searched. With 31 dependents the search still runs and the 32nd is
    // appended; the next call finds 32 and builds the set. A cache listed already keeps its first
    // type, even if this call names another.
    if (m_dependents.size() < kDependentsSearched) {
        for (const DependentData& d : qAsConst(m_dependents))
            if (d.cache == cache)
                return;
    } else {
        // Filled from the list on first need. It must hold exactly the listed caches from then on,
        // as both this method and removeDependent trust its answer.
        if (m_dependentSet.isEmpty())
            for (const DependentData& d : qAsConst(m_dependents))
                m_dependentSet.insert(d.cache);
        if (m_dependentSet.contains(cache))
            return;
        m_dependentSet.insert(cache);
    }
    m_dependents.append(DependentData{cache, type});
    // The dependent's graph is told who lists it, so that the link is known from both sides.
    if (GraphCache* graph = cache ? cache->m_graphCache : nullptr)
        graph->noteHolder(this, cache);
}

void NodeCache::removeDependent(NodeCache* cache)
{
    // Once the set is in use, its answer spares the search for a cache that isn't listed.
    if (!m_dependentSet.isEmpty() && !m_dependentSet.remove(cache))
        return;
    // Each cache is listed once: the search goes in from both ends, where
    // links taken back in their order or in its reverse stand.
    for (int front = 0, back = m_dependents.size() - 1; front <= back; ++front, --back) {
        if (m_dependents.at(front).cache == cache) {
            m_dependents.remove(front);
            break;
        }
        if (m_dependents.at(back).cache == cache) {
            m_dependents.remove(back);
            break;
        }
    }
    // Below the limit addDependent no longer adds to the set. A set left over would lack those
    // caches when the list grows again, since it is refilled only when empty.
    if (m_dependents.size() < kDependentsSearched)
        m_dependentSet.clear();
}

// ---- Data ----

void NodeCache::setData(unsigned int port, void* data, bool owned, unsigned int index)
{
    StoredCacheData* record = outputRecord(port);
    // Guards the list inside the record: an index from 65536 on is refused with a warning instead
    // of growing it.
    if (!record || index >= kMaximumCacheEntries) {
        qCWarning(lcEvaluation) << "No cache data for port" << port << "index" << index << m_nodeType;
        return;
    }
    record->replaceData(data, owned, index);
    // Null data counts as filled too, so isEmpty tells whether something was stored, not whether
    // an object is there.
    m_empty.store(false, std::memory_order_relaxed);
    // The bits go to the pass, not to m_dirty, which would ask for another evaluation. They also
    // keep markClean from taking its early way out, which publishes nothing.
    m_washing.fetch_or(DirtyAny | DirtyEvaluate, std::memory_order_relaxed);
}

void* NodeCache::data(unsigned int port, unsigned int index, unsigned int unused) const
{
    Q_UNUSED(unused)
    StoredCacheData* record = outputRecord(port);
    CacheData* slot = record ? record->data(index) : nullptr;
    return slot ? slot->data() : nullptr;
}

void* NodeCache::dataOutsidePass(unsigned int port, unsigned int index) const
{
    // During a pass the job may be replacing the working entries, so the caller gets the published
    // ones. Outside a pass the working entries are current and can be read directly.
    if (!isInPass()) {
        acquireFromJob();
        return data(port, index, 0);
    }
    StoredCacheData* record = outputRecord(port);
    CacheData* slot = record ? record->selectionData(index) : nullptr;
    return slot ? slot->data() : nullptr;
}

int NodeCache::defaultOutputDataType(unsigned int unused) const
{
    Q_UNUSED(unused)
    return m_defaultOutputType;
}

void* NodeCache::defaultOutputData(unsigned int unused) const
{
    Q_UNUSED(unused)
    if (m_outputs.isEmpty() || m_defaultOutputPort == NoPort)
        return nullptr;
    return data(m_defaultOutputPort, 0, 0);
}

void* NodeCache::selectionData(unsigned int unused) const
{
    Q_UNUSED(unused)
    if (StoredCacheData* record = outputRecord(m_selectionDataPort)) {
        // The published graphic comes first. If the chosen port has none, the default output's
        // working data serves, provided its type is a graphic.
        if (record->dataType() == DataGraphic && record->selectionCount() > 0)
            return record->selectionData(0)->data();
    }
    if (defaultOutputDataType(0) == DataGraphic)
        return defaultOutputData(0);
    return nullptr;
}

void NodeCache::eraseAll()
{
    for (StoredCacheData* record : qAsConst(m_outputs))
        record->eraseData();
    m_empty.store(true, std::memory_order_relaxed);
}

void NodeCache::clearData()
{
    if (!onOwnerThread()) {
        // The job's thread: published objects may be on screen; they are
        // released on the GUI thread when the pass is cleaned.
        for (StoredCacheData* record : qAsConst(m_outputs))
            record->eraseWorkingData();
        m_empty.store(true, std::memory_order_relaxed);
        return;
    }
    // On the owner thread the erasing waits for the end of a running pass, whose job may still be
    // using the records.
    afterPass([this] { eraseAll(); });
}

void NodeCache::reduceMemory(MemoryHealth health)
{
    // Data of a running pass is left alone, and health values above 3 ask for nothing.
    if (isInPass() || isEmpty() || int(health) > 3)
        return;
    const QDateTime last = lastEvaluationTime();
    // Minus one for a cache without an evaluation time: it passes neither age limit and is erased
    // at health 3 alone.
    const qint64 age = last.isValid() ? last.secsTo(QDateTime::currentDateTime()) : -1;
    bool erase = false;
    // Ages are in seconds. A cache evaluated 400 seconds ago stays at health 1 (limit 3000), goes
    // at health 2 (limit 300), and goes at health 3 whatever its age.
    switch (int(health)) {
    case 1:
        erase = age > 3000;
        break;
    case 3:
        erase = true;
        break;
    default:
        erase = age > 300;
        break;
    }
    if (erase)
        eraseAll();
}

void NodeCache::restore() {}

unsigned int NodeCache::memoryUsage() const
{
    unsigned int usage = sizeof(NodeCache);
    // The table is copied under the lock and walked without it, so that the parameters asked below
    // don't run while the mutex is held.
    CachedParameterTable table;
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        table = m_parameters;
    }
    for (auto it = table.constBegin(); it != table.constEnd(); ++it) {
        usage += sizeof(unsigned int) + sizeof(CachedParameter);
        if (Parameter* p = parameter(it.key()))
            usage += p->valueMemoryUsage(it->value);
    }
    usage += unsigned(m_dependents.size()) * sizeof(void*);
    for (StoredCacheData* record : m_outputs)
        usage += record->memoryUsage();
    return usage;
}

void NodeCache::testCache() const
{
    for (const PortCache* p : m_ports) {
        if (p->isInput() || p->parameterPort)
            continue;
        StoredCacheData* record = outputRecord(p->id);
        CacheData* d = record ? record->data(0) : nullptr;
        CacheData* s = record ? record->selectionData(0) : nullptr;
        // Looks at entry 0 alone and changes nothing: it logs an output whose working and
        // published objects are both borrowed, so neither entry keeps its object alive.
        if (d && s && d->data() && s->data() && !d->isOwned() && !s->isOwned())
            qCDebug(lcEvaluation).noquote() << "Data isn't owned: " + QString::fromLatin1(m_nodeType);
    }
}

// ---- Values ----

QVariant NodeCache::value(const unsigned int& id) const
{
    // An unknown id gives an invalid QVariant, which the typed readers below turn into zero,
    // false, an empty string or their own fallback.
    std::lock_guard<std::mutex> lock(m_tableMutex);
    auto it = m_parameters.constFind(id);
    return it == m_parameters.constEnd() ? QVariant() : it->value;
}

void NodeCache::values(const unsigned int* ids, int count, QVariant* out) const
{
    // One lock for all ids: the values returned belong to the same state of the table, which
    // separate calls of value can't promise.
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (int i = 0; i < count; ++i) {
        auto it = m_parameters.constFind(ids[i]);
        out[i] = it == m_parameters.constEnd() ? QVariant() : it->value;
    }
}

bool NodeCache::hasValue(const unsigned int& id) const
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    return m_parameters.contains(id);
}

double NodeCache::doubleValue(unsigned int id) const
{
    return value(id).toDouble();
}

int NodeCache::integerValue(unsigned int id) const
{
    return value(id).toInt();
}

bool NodeCache::boolValue(unsigned int id) const
{
    return value(id).toBool();
}

QString NodeCache::stringValue(unsigned int id) const
{
    return value(id).toString();
}

Color NodeCache::colorValue(unsigned int id) const
{
    const QVariant v = value(id);
    if (v.userType() == qMetaTypeId<Color>())
        return v.value<Color>();
    if (v.canConvert<Color>())
        return v.value<Color>();
    return Color(false);
}

point_d NodeCache::pointValue(unsigned int id) const
{
    const QVariant v = value(id);
    if (v.userType() == qMetaTypeId<point_d>() || v.canConvert<point_d>())
        return v.value<point_d>();
    return point_d(0, 0);
}

void NodeCache::setValue(const unsigned int& id, const QVariant& value)
{
    std::lock_guard<std::mutex> lock(m_tableMutex);
    // An existing entry keeps its state. If it is marked for reading again, the next pass with
    // DirtyParameters still replaces this value by the node's.
    auto it = m_parameters.find(id);
    if (it == m_parameters.end())
        m_parameters.insert(id, CachedParameter{value, 0});
    else
        it->value = value;
}

void NodeCache::setDirtyValue(const unsigned int& id, const QVariant& value)
{
    setValue(id, value);
    // Parameter 1 is the node's enabled switch. Its atomic copy must follow the table, as it can
    // be read without the lock.
    if (id == 1)
        m_enabled.store(value.toBool(), std::memory_order_relaxed);
    const unsigned int before = m_washing.fetch_or(DirtyParameters | DirtyEvaluate, std::memory_order_relaxed);
    // If the mask's bits were all set before, the walk is left out, so that repeated writes in one
    // pass don't go through the dependents each time.
    if ((before & 0x82u) != 0x82u)
        propagateWashing();
}

void NodeCache::refreshValuesFromNode()
{
    if (!m_node)
        return;
    {
        // The scope ends the lock before markDirty: a listener that reads a value on its event
        // would otherwise block on the same, non-recursive mutex.
        std::lock_guard<std::mutex> lock(m_tableMutex);
        for (auto it = m_node->constBegin(); it != m_node->constEnd(); ++it) {
            auto entry = m_parameters.find(it.key());
            if (entry != m_parameters.end())
                entry->state |= qint32(DirtyParameters);
        }
    }
    // Tracked values are read first and so win over the static ones.
    markDirty(int(DirtyParameters | DirtyTracks | DirtyEvaluate));
}

void NodeCache::propagateWashing()
{
    for (const DependentData& d : qAsConst(m_dependents)) {
        NodeCache* c = d.cache;
        // Only caches of the same pass: anything else is the GUI thread's.
        if (!c || !c->isInPass() || c->m_job != m_job)
            continue;
        // The old value ends the recursion: a cache that had the bit already isn't walked again,
        // even if the dependents form a loop or meet again further down.
        const unsigned int before = c->m_washing.fetch_or(DirtyEvaluate, std::memory_order_relaxed);
        if (!(before & DirtyEvaluate))
            c->propagateWashing();
    }
}

void NodeCache::setNodeValue(const unsigned int& id, const QVariant& value)
{
    if (m_node)
        m_node->setParameterValue(id, value);
}

// ---- Dirtiness and passes ----

NodeCache* NodeCache::cacheForNode(Node* node, bool recursive) const
{
    // Answers for its own node alone. The null test matters after destroy, when m_node is null and
    // a null argument would match.
    Q_UNUSED(recursive)
    return node && node == m_node ? const_cast<NodeCache*>(this) : nullptr;
}

NodeCache* NodeCache::cacheForUniqueId(const QUuid& id, bool recursive) const
{
    Q_UNUSED(recursive)
    return id == m_nodeUniqueId ? const_cast<NodeCache*>(this) : nullptr;
}

void NodeCache::markDirty(int bitsIn)
{
    const unsigned int bits = unsigned(bitsIn);
    // Stops when nothing new is asked for. This ends the recursion in loops and spares listeners
    // repeated events.
    if ((m_dirty & bits) == bits)
        return;
    // Set before the dependents are told, so that a loop leading back here ends at the test above.
    m_dirty |= bits;
    if (bits & (DirtyEvaluate | DirtyUpstreamParameters)) {
        // Caches further up that hold no data can't feed this one, so they have to be evaluated as
        // well.
        if (isEmpty() || (bits & DirtyEvaluate))
            inputWalk();
        // Walked over a copy, since a listener of the CacheDirty event may add or remove
        // dependents meanwhile.
        const QVector<DependentData> dependents = m_dependents;
        for (const DependentData& d : dependents) {
            // A data link passes all the bits on, with 0x80080 added; other links pass on only
            // that parameters upstream have changed.
            if (d.type == DependentData::Data)
                d.cache->markDirty(int(bits | 0x80080u));
            else
                d.cache->markDirty(int(DirtyUpstreamParameters));
        }
    } else {
        // Without one of the two bits above, both kinds of dependents hear of changed upstream
        // parameters only. That bit takes the first branch in them: if A gets DirtyTracks alone,
        // its dependent B gets DirtyUpstreamParameters, and B's data dependents get it together
        // with 0x80080.
        const QVector<DependentData> dependents = m_dependents;
        for (const DependentData& d : dependents)
            d.cache->markDirty(int(DirtyUpstreamParameters));
    }
    // The event carries the bits of this call, not everything pending, and comes after the
    // dependents were marked.
    qint32 sent = qint32(bits);
    dispatchEvent(CacheDirty, &sent, nullptr);
}

void NodeCache::inputWalk()
{
    if (!m_graphCache)
        return;
    for (const PortCache* p : qAsConst(m_ports)) {
        if (!p->isInput())
            continue;
        for (NodeCache* up : p->connections) {
            // Climbs through empty caches and ends at one that has data or is marked already,
            // which also ends loops. The bit is set directly: markDirty would send events and walk
            // down again.
            if (up && up->isEmpty() && !(up->m_dirty & DirtyEvaluate)) {
                up->m_dirty |= DirtyEvaluate;
                up->inputWalk();
            }
        }
    }
}

void NodeCache::markWashing()
{
    // Starts a pass: what is pending becomes the work of the pass, and m_dirty is free to collect
    // changes for the next one.
    const unsigned int bits = m_dirty;
    m_washing.store(bits, std::memory_order_relaxed);
    m_dirty = 0;
    notePendingBitsDropped();
    m_stepsAdded = 0;
    m_stepsRun.store(0, std::memory_order_relaxed);
    // Stored last and with release order, so that a thread that acquires the flag also sees the
    // bits and counters above. Without pending bits there is no pass, and afterPass acts at once.
    m_inPass.store(bits != 0, std::memory_order_release);
}

void NodeCache::afterPass(std::function<void()> action)
{
    // The list has no lock, so actions must be added and run on the same thread; clearData takes
    // care to come here from the owner thread only.
    if (isInPass())
        m_heldBack.append(std::move(action));
    else
        action();
}

void NodeCache::runHeldBack()
{
    // Cleared first, so that an action which itself calls afterPass acts at once instead of
    // queueing again.
    m_inPass.store(false, std::memory_order_release);
    // Moved out before running, so that the list being walked can't change under an action.
    // Actions run in the order of arrival, which port changes depend on because records are found
    // by place.
    const QVector<std::function<void()>> actions = std::move(m_heldBack);
    m_heldBack.clear();
    for (const auto& action : actions)
        action();
}

void NodeCache::markClean()
{
    acquireFromJob();
    const unsigned int washing = washingDirtyType();
    // No bits means nothing to publish: held-back actions still run, but there is no copy and no
    // event.
    if (washing == 0) {
        if (isInPass())
            runHeldBack();
        return;
    }
    // What waited for the pass is applied as if it arrived right after it.
    runHeldBack();
    if (m_node)
        m_node->cleanUp(this);
    for (StoredCacheData* record : qAsConst(m_outputs))
        record->copyToSelection();
    // Read again, because a held-back action may have stored data and so added bits that the event
    // should report.
    qint32 bits = qint32(washingDirtyType());
    m_washing.store(0, std::memory_order_relaxed);
    // With the job forgotten, addEvaluationJob can take this cache into the next one.
    m_job = nullptr;
    m_stepsAdded = 0;
    dispatchEvent(CacheClean, &bits, nullptr);
}

void NodeCache::markNotEvaluated()
{
    acquireFromJob();
    // Taken before the actions run and m_washing is cleared, or the unfinished work would be lost.
    const unsigned int washing = washingDirtyType();
    runHeldBack();
    m_washing.store(0, std::memory_order_relaxed);
    m_job = nullptr;
    m_stepsAdded = 0;
    // Put back through markDirty, so that dependents and listeners learn of them too. Nothing is
    // copied to the published entries, as the working data may be incomplete.
    if (washing)
        markDirty(int(washing));
}

void NodeCache::finishPass()
{
    acquireFromJob();
    // With three steps added and two run, the pass was cut short and its bits go back. A cache
    // that had no steps counts as finished.
    if (m_stepsAdded > 0 && m_stepsRun.load(std::memory_order_relaxed) < m_stepsAdded)
        markNotEvaluated();
    else
        markClean();
}

void NodeCache::forceDirty(int bits)
{
    // A frame-dependent node is evaluated whatever bits were asked for.
    if (m_nodeAttributes & FrameDependentAttribute)
        bits |= DirtyEvaluate;
    // Added to what is pending: bits set before must still be evaluated.
    m_dirty |= unsigned(bits);
    // Set for the running pass as well. Unlike markDirty, this neither tells dependents nor sends
    // an event.
    m_washing.fetch_or(unsigned(bits), std::memory_order_relaxed);
}

// Declares the cache clean without an evaluation: the working data is published as it stands and
// pending bits are dropped. The event reports the bits that were pending on entry.
void NodeCache::clearDirty()
{
    qint32 bits = qint32(m_dirty);
    if (isInPass())
        runHeldBack();
    for (StoredCacheData* record : qAsConst(m_outputs))
        record->copyToSelection();
    m_dirty = 0;
    notePendingBitsDropped();
    m_washing.store(0, std::memory_order_relaxed);
    m_job = nullptr;
    dispatchEvent(CacheClean, &bits, nullptr);
}

void NodeCache::setIsEvaluating(bool evaluating)
{
    m_evaluating = evaluating;
}

void NodeCache::setUniqueIndex(unsigned int index)
{
    m_uniqueIndex = index;
}

void NodeCache::setFrame(double frame)
{
    // Compares relative to the smaller frame. From 24 to 24.00000000001 the left side is about 10,
    // not above 24, so the frame counts as unchanged. From frame 0 the right side is 0, so any
    // other frame counts as a change.
    if (std::abs(m_frame - frame) * 1000000000000. <= std::min(std::abs(m_frame), std::abs(frame)))
        return;
    m_frame = frame;
    if (m_nodeAttributes & FrameDependentAttribute)
        markDirty(DirtyEvaluate);
    // The new frame matters to a node with tracks even if nothing else changed: DirtyTracks has
    // each track asked for its value there.
    if (m_node && (!m_node->parameterTracks().isEmpty() || m_node->isTimeDependent()))
        markDirty(int(DirtyTracks | DirtyEvaluate | DirtyParameters));
}

void NodeCache::prepareForEvaluation()
{
    const unsigned int washing = washingDirtyType();
    if (washing & DirtyPortAdded) {
        int dataPorts = 0;
        for (const PortCache* p : qAsConst(m_ports))
            if (!p->parameterPort)
                ++dataPorts;
        while (m_outputs.size() > dataPorts)
            delete m_outputs.takeLast();
        while (m_outputs.size() < dataPorts)
            m_outputs.append(new StoredCacheData());
    }
    // The values below come from the node's tracks and parameters; without a node the table stays
    // as it is.
    if (!m_node)
        return;
    if (washing & (DirtyTracks | DirtyTrackKeys)) {
        // At a new frame every track gives its value there. At the same
        // frame only a track whose keys changed after the parameter's last
        // edit does: a value typed at a key's frame stays what is drawn and
        // shown until the key takes it, also when it shares a pass with a
        // key change or another track's keys change after it.
        const bool newFrame = (washing & DirtyTracks) != 0;
        const QHash<unsigned int, Track*> tracks = m_node->parameterTracks();
        for (auto it = tracks.constBegin(); it != tracks.constEnd(); ++it) {
            const unsigned int id = it.value()->parameterId();
            if (!newFrame) {
                std::lock_guard<std::mutex> lock(m_tableMutex);
                auto entry = m_parameters.constFind(id);
                if (entry != m_parameters.constEnd() && !(entry->state & qint32(DirtyTrackKeys)))
                    continue;
            }
            const QVariant v = it.value()->valueAtFrame(m_frame);
            std::lock_guard<std::mutex> lock(m_tableMutex);
            // State 0 marks the value as settled, so the parameter loop below passes over it and
            // doesn't put the untracked value back.
            m_parameters.insert(id, CachedParameter{v, 0});
        }
    }
    if (washing & DirtyParameters) {
        for (auto it = m_node->constBegin(); it != m_node->constEnd(); ++it) {
            std::lock_guard<std::mutex> lock(m_tableMutex);
            auto entry = m_parameters.find(it.key());
            if (entry == m_parameters.end()) {
                m_parameters.insert(it.key(), CachedParameter{QVariant(), 0});
                continue;
            }
            // Unmarked entries keep the cached value, which may come from a track or a link rather
            // than from the node.
            if (entry->state == 0)
                continue;
            entry->value = it.value()->value();
            entry->state = 0;
            if (it.key() == 1)
                m_enabled.store(entry->value.toBool(), std::memory_order_relaxed);
        }
    }
}

void NodeCache::connectInput(NodeCache* upstream, Port* upstreamPort, Port* inputPort)
{
    if (!upstream || !upstreamPort || !inputPort)
        return;
    // An upstream cache without data is asked to evaluate, since there is nothing to show yet.
    if (upstream->isEmpty())
        upstream->markDirty(DirtyAny);
    // Only the default input is passed through to the default output; links to other inputs leave
    // the shown data alone.
    if (m_defaultOutputPort == NoPort || inputPort->id() != m_defaultInputPort)
        return;
    // Borrowed, not owned: the object still belongs to the upstream side and must be taken back
    // with releaseBorrowed before it is deleted there.
    setData(m_defaultOutputPort, upstream->data(upstreamPort->id(), 0, 0), false, 0);
}

void NodeCache::releaseBorrowed(const void* data)
{
    if (!data || m_defaultOutputPort == NoPort)
        return;
    StoredCacheData* record = outputRecord(m_defaultOutputPort);
    // Ends the walk at a cache that didn't show this object.
    if (!record || !record->releaseBorrowed(data))
        return;
    // What it showed is gone: it shows what flows in again once evaluated.
    markDirty(0x80);
    // Goes on downstream because connectInput may have lent the same pointer further. If A's
    // object is shown by B and through B by C, both have to let go.
    for (const PortCache* p : qAsConst(m_ports))
        if (!p->isInput())
            for (NodeCache* downstream : p->connections)
                if (downstream && downstream != this)
                    downstream->releaseBorrowed(data);
}

void NodeCache::releaseBorrowedDownstream()
{
    for (const PortCache* p : qAsConst(m_ports)) {
        if (p->isInput() || p->connections.isEmpty())
            continue;
        // Must run while the object is still in the record: the pointer found here is how
        // downstream caches recognise what to release.
        const void* shown = data(p->id, 0, 0);
        for (NodeCache* downstream : p->connections)
            if (downstream && downstream != this)
                downstream->releaseBorrowed(shown);
    }
}

// Adds one evaluation step without looking at m_job or setting it, so each call adds another. The
// given job is returned, null included.
GraphEvaluationJob* NodeCache::addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                                GraphEvaluationJob* second)
{
    Q_UNUSED(pool)
    Q_UNUSED(second)
    if (job)
        job->addEvaluationData(EvaluationData(this, EvaluationData::Evaluate));
    return job;
}

void NodeCache::addEvaluationJob(GraphEvaluationJob* job)
{
    // Joins one job per pass: m_job stays set until the pass ends, and further calls do nothing.
    if (m_job || !job)
        return;
    job->addEvaluationData(EvaluationData(this, EvaluationData::Evaluate));
    m_job = job;
}

void NodeCache::updateEvaluation(EvaluationPool* pool, GraphEvaluationJob* job)
{
    Q_UNUSED(pool)
    Q_UNUSED(job)
}

// ---- Node events ----

void NodeCache::refreshDefaults()
{
    if (!m_node)
        return;
    m_defaultInputType = m_node->defaultInputDataType();
    m_defaultOutputType = m_node->defaultOutputDataType();
    m_defaultInputPort = m_node->defaultInputPortId();
    m_defaultOutputPort = m_node->defaultOutputPortId();
}

void NodeCache::removePortRecord(const QUuid& uniqueId, bool parameterPort, unsigned int id)
{
    for (int i = 0; i < m_ports.size(); ++i) {
        if (m_ports[i]->uniqueId == uniqueId) {
            delete m_ports.takeAt(i);
            break;
        }
    }
    // Parameter ports have no record. Taking one out moves the later records down a place, so the
    // removal must not happen under a running job.
    if (!parameterPort && id < unsigned(m_outputs.size())) {
        StoredCacheData* record = m_outputs.takeAt(int(id));
        record->eraseData();
        delete record;
    }
}

void NodeCache::reseedParameters()
{
    if (!m_node)
        return;
    // Overwrites the cached values with the node's and marks them, so the next parameter refresh
    // reads them once more.
    std::lock_guard<std::mutex> lock(m_tableMutex);
    for (auto it = m_node->constBegin(); it != m_node->constEnd(); ++it)
        m_parameters.insert(it.key(), CachedParameter{it.value()->value(), 2});
}

void NodeCache::receiveEvent(int code, void* sender, void* a, void* b)
{
    // Events from another sender, or arriving after the node was let go, are ignored.
    if (!m_node || sender != m_node)
        return;
    switch (code) {
    case ModelWillBeDestroyed:
        // The node is deleted as soon as its destruction has been told. A
        // job may be evaluating it through this cache right now (a layer's
        // own cache of it, which no manager drains): no run may still be
        // inside the node when the telling returns.
        if (onOwnerThread() && (isInPass() || isEvaluating()))
            leaveRunningJobs();
        destroy();
        break;
    case ModelDeleted:
        // The node is going away without having been destroyed first: the
        // cache must not reach it again.
        m_node = nullptr;
        break;
    case UniqueIdChanged:
        if (a && *static_cast<const QUuid*>(a) != m_nodeUniqueId) {
            // The new id is stored before the graph's cache is told, so that it can read the new
            // one from this cache.
            m_nodeUniqueId = *static_cast<const QUuid*>(a);
            if (m_graphCache)
                m_graphCache->memberIdChanged(this);
        }
        break;
    case ParameterValueChanged: {
        auto* p = static_cast<Parameter*>(a);
        // A parameter that reports no dirty bits has nothing to evaluate, so neither its entry nor
        // the cache is marked.
        const unsigned int d = p ? p->dirty() : 0;
        if (d == 0)
            break;
        {
            std::lock_guard<std::mutex> lock(m_tableMutex);
            auto it = m_parameters.find(p->id());
            if (it == m_parameters.end())
                it = m_parameters.insert(p->id(), CachedParameter{});
            // The value is newer than any change of the parameter's keys
            // still waiting for a pass: that pass keeps it (see
            // prepareForEvaluation).
            it->state = (it->state & ~qint32(DirtyTrackKeys)) | qint32(d);
        }
        // Sent after the lock is released, since listeners may read values at once.
        markDirty(int(d | DirtyEvaluate));
        break;
    }
    case ParameterMetadataChanged:
    case TrackCreated:
    case TrackWillBeDestroyed:
        dispatchEvent(code, a, b);
        break;
    case DataPortAdded:
    case ParameterPortAdded: {
        auto* p = static_cast<Port*>(a);
        if (!p)
            break;
        // The port is copied now: it may be gone by the time a pass ends.
        auto record = std::make_shared<PortCache>(p);
        void* portData = p->data();
        const int type = p->dataType();
        // The copy sits in a shared pointer because std::function needs a copyable action.
        afterPass([this, record, portData, type] {
            m_ports.append(new PortCache(*record));
            if (!record->parameterPort) {
                const int at = int(std::min<unsigned int>(record->id, unsigned(m_outputs.size())));
                m_outputs.insert(at, new StoredCacheData(portData, type, false));
            }
            refreshDefaults();
        });
        // Marked at once even if the record waits: the bit belongs to the next pass, which starts
        // after the held-back actions have run.
        markDirty(DirtyPortAdded);
        break;
    }
    case DataPortRemoved:
    case ParameterPortRemoved: {
        auto* p = static_cast<Port*>(a);
        if (!p)
            break;
        // What the action needs is read now, as the port may be gone when it runs.
        const QUuid id = p->uniqueId();
        const bool parameterPort = p->isParameter();
        const unsigned int portId = p->id();
        afterPass([this, id, parameterPort, portId] {
            removePortRecord(id, parameterPort, portId);
            refreshDefaults();
        });
        markDirty(DirtyPortRemoved);
        break;
    }
    case ParameterAdded: {
        auto* p = static_cast<Parameter*>(a);
        markDirty(DirtyParameterAdded);
        if (p) {
            std::lock_guard<std::mutex> lock(m_tableMutex);
            m_parameters.insert(p->id(), CachedParameter{p->value(), 2});
        }
        break;
    }
    case ParameterRemoved:
        // Whoever removed the parameter may delete it at once, while a job
        // still reaches it through a port record of this pass (the value
        // processing of a linked parameter): no run may be left that could.
        if (onOwnerThread() && (isInPass() || isEvaluating()))
            leaveRunningJobs();
        markDirty(DirtyParameterRemoved);
        break;
    case TrackKeysChanged: {
        auto* t = static_cast<Track*>(a);
        if (t) {
            std::lock_guard<std::mutex> lock(m_tableMutex);
            auto it = m_parameters.find(t->parameterId());
            if (it == m_parameters.end())
                it = m_parameters.insert(t->parameterId(), CachedParameter{});
            // Marks this parameter's entry, so that prepareForEvaluation takes its track's value
            // even at an unchanged frame, while entries without the mark keep theirs.
            it->state |= 0x202;
        }
        markDirty(0x282);
        break;
    }
    case LayerChanged: {
        Layer* layer = m_node->layer();
        // A pass reads the layer cache (transforms, bounds) through this
        // link: it changes once the pass is over.
        if (layer && m_parent) {
            NodeCache* c = m_parent->cacheForNode(layer, true);
            if (c != this)
                afterPass([this, c] { m_layerCache = c; });
        } else if (!layer) {
            afterPass([this] { m_layerCache = nullptr; });
        }
        markDirty(DirtyLayer);
        break;
    }
    case NodeDirty:
        markDirty(DirtyEvaluate);
        break;
    case PortsDisconnected: {
        auto* p = static_cast<Port*>(a);
        // An input that allows several links isn't reset here.
        if (!p || !p->isInput() || p->allowMultiple())
            break;
        const unsigned int id = p->id();
        const int attributes = p->attributes();
        const int type = p->dataType();
        const bool parameterPort = p->isParameter();
        if (parameterPort && m_node && m_node->parameter(id)) {
            // The cached value is the last one the link handed over; the
            // next pass reads the node's own value (or its track's) again.
            {
                std::lock_guard<std::mutex> lock(m_tableMutex);
                auto it = m_parameters.find(id);
                if (it == m_parameters.end())
                    it = m_parameters.insert(id, CachedParameter{});
                it->state |= qint32(DirtyParameters);
            }
            const bool tracked = m_node->parameterTracks().contains(id);
            markDirty(int(DirtyParameters | DirtyEvaluate | (tracked ? DirtyTracks : 0u)));
        }
        // The record may still show the upstream object, so it gets an empty raster or graphic of
        // its own, or null with attribute 0x100. Other types keep their data. Inputs and outputs
        // share m_outputs, hence setData with an input's id.
        afterPass([this, id, attributes, type, parameterPort] {
            if (attributes & 0x100)
                setData(id, nullptr, true, 0);
            else if (type == DataRaster && !parameterPort)
                setData(id, new Raster(), true, 0);
            else if (type == DataGraphic)
                setData(id, new Graphic(), true, 0);
        });
        break;
    }
    default:
        break;
    }
}

// ---- Record ----

void NodeCache::writeToStream(QDataStream& stream, const WriteInfo& info)
{
    // The stream doesn't say whether data was written, so the reader must be given the same
    // withData.
    if (info.withData) {
        stream << qint32(m_outputs.size());
        for (const StoredCacheData* record : qAsConst(m_outputs))
            stream << *record;
    }
    CachedParameterTable table;
    {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        table = m_parameters;
    }
    stream << qint32(table.size());
    // In id order (the table's own): a project read and saved again must
    // give the bytes it was read from.
    for (auto it = table.constBegin(); it != table.constEnd(); ++it)
        stream << quint32(it.key()) << it.value();
    // The reader takes these fields in the same order. It skips some for older format versions, so
    // a new field needs such a test there too.
    stream << m_nodeName << m_nodeType << m_nodeUniqueId << qint32(m_nodeVersion)
           << qint32(m_defaultInputType) << qint32(m_defaultOutputType) << qint32(m_defaultInputPort)
           << qint32(m_defaultOutputPort) << m_frame << lastEvaluationTime();
}

bool NodeCache::recordReadsBack(const WriteInfo& info) const
{
    // Without data no graphic is written, so nothing can be nested too deeply to be read back.
    if (!info.withData)
        return true;
    // The entries the record's data writer writes: the published ones, an
    // object only where the entry owns it.
    for (const StoredCacheData* record : qAsConst(m_outputs))
        for (int i = 0; i < record->selectionCount(); ++i) {
            const CacheData* slot = record->selectionData(unsigned(i));
            if (slot && slot->isOwned() && slot->data() && slot->dataType() == DataGraphic
                && !withinRecordDepth(*static_cast<const Graphic*>(slot->data())))
                return false;
        }
    return true;
}

void NodeCache::readFromStream(QDataStream& stream, const ReadInfo& info)
{
    if (info.withData) {
        qint32 n = 0;
        stream >> n;
        // A negative count marks the stream as corrupt, and the loops below stop at a bad status.
        if (n < 0)
            stream.setStatus(QDataStream::ReadCorruptData);
        QVector<int> replaced;
        for (qint32 i = 0; i < n && stream.status() == QDataStream::Ok; ++i) {
            auto* record = new StoredCacheData();
            stream >> *record;
            // A record beyond this cache's own is still read, to keep the stream in step, and then
            // dropped: of four records for two outputs, the last two are deleted.
            if (stream.status() != QDataStream::Ok || i >= m_outputs.size()) {
                delete record;
                continue;
            }
            delete m_outputs[i];
            m_outputs[i] = record;
            replaced.append(i);
        }
        for (int i : qAsConst(replaced)) {
            const PortCache* p = port(unsigned(i));
            const int type = p ? p->dataType : 0;
            if (type != DataRaster && type != DataGraphic)
                continue;
            StoredCacheData* record = m_outputs[i];
            for (int e = 0; e < record->dataCount(); ++e) {
                CacheData* slot = record->data(unsigned(e));
                // A borrowed object was saved without its content, so the entry is given an empty
                // one of its own that matches the port's type.
                if (!slot->data())
                    slot->assign(type, type == DataRaster ? static_cast<void*>(new Raster())
                                                          : static_cast<void*>(new Graphic()),
                                 true);
            }
        }
        m_empty.store(false, std::memory_order_relaxed);
    }
    qint32 count = 0;
    stream >> count;
    if (count < 0)
        stream.setStatus(QDataStream::ReadCorruptData);
    // Read into a separate table first: if the stream turns bad, the live values stay untouched.
    // Otherwise the entries are merged, and values the stream doesn't name remain.
    CachedParameterTable table;
    for (qint32 i = 0; i < count && stream.status() == QDataStream::Ok; ++i) {
        quint32 key = 0;
        CachedParameter value;
        stream >> key >> value;
        if (stream.status() == QDataStream::Ok)
            table.insert(key, value);
    }
    if (stream.status() == QDataStream::Ok) {
        std::lock_guard<std::mutex> lock(m_tableMutex);
        for (auto it = table.constBegin(); it != table.constEnd(); ++it)
            m_parameters.insert(it.key(), it.value());
    }
    QUuid storedId;
    stream >> m_nodeName >> m_nodeType >> storedId;
    // A cache of a node is known by that node's id (a graph's cache finds
    // its members' records by it); only a cache without its node takes
    // the id its record names.
    if (!m_node && storedId != m_nodeUniqueId) {
        m_nodeUniqueId = storedId;
        if (m_graphCache)
            m_graphCache->memberIdChanged(this);
    }
    // Streams before 1.1.2 hold no node version. The node's current one is assumed, so the
    // comparison at the end finds nothing outdated.
    qint32 version = m_node ? qint32(m_node->version()) : m_nodeVersion;
    if (info.version >= QVersionNumber(1, 1, 2))
        stream >> version;
    qint32 inType = 0, outType = 0, inPort = 0, outPort = 0;
    stream >> inType >> outType >> inPort >> outPort;
    m_defaultInputType = inType;
    m_defaultOutputType = outType;
    m_defaultInputPort = unsigned(inPort);
    m_defaultOutputPort = unsigned(outPort);
    // What was read counts as evaluated, so earlier marks are dropped.
    m_dirty = 0;
    notePendingBitsDropped();
    m_washing.store(0, std::memory_order_relaxed);
    double frame = 0;
    if (info.version >= QVersionNumber(1, 0, 7))
        stream >> frame;
    m_frame = frame;
    if (info.version >= QVersionNumber(1, 1, 7))
        setLastEvaluationTime(readStampInstant(stream, std::numeric_limits<qint64>::min()));
    m_nodeVersion = version;
    // A record of an older node version gives way to the node's own parameters: with version 2
    // stored and the node at 3, the values just read are overwritten and the cache takes version
    // 3.
    if (m_node && version < qint32(m_node->version())) {
        reseedParameters();
        m_nodeVersion = int(m_node->version());
    }
}

} // namespace krel
