#pragma once
// The evaluation-side twin of one node: cached parameter values, the data
// of its ports, the caches that depend on it, and the dirty bits of what
// changed since the last pass. Node kinds read their inputs and parameters
// only through a cache and write their results only through setData and
// setValue.
//
// Threading: a cache belongs to the GUI thread. From markWashing to
// markClean (a pass) the one evaluation job that holds the cache is the
// only writer of its working data, washing bits, quality and timings. On
// the GUI thread meanwhile:
// - the cached parameter table is shared under the cache's own lock (node
//   events that change values, views that read them, the job's reads and
//   writes);
// - events that change the port or output records (ports added, removed,
//   disconnected) and clearData wait in the cache until the pass ends;
// - reduceMemory leaves a cache in a pass alone;
// - pending dirty bits may be added at any time: the job never reads them.
// The job's writes reach the GUI thread through an atomic hand-over that
// markClean acquires, so the queued completion is not the only ordering.

#include "studio/core/event_dispatcher.h"
#include "studio/core/memory.h"
#include "studio/evaluation/cache_data.h"
#include "studio/evaluation/evaluation_context.h"
#include "studio/evaluation/evaluation_data.h"
#include "studio/parameters/abstract_parameter_model.h"

#include "kernel/geometry/primitives.h"
#include "kernel/raster/color.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVector>
#include <QVersionNumber>

#include <atomic>
#include <functional>
#include <limits>
#include <mutex>
#include <thread>

namespace krel {

class EvaluationJob;
class EvaluationPool;
class GraphCache;
class GraphEvaluationJob;
class Node;
class Port;

class NodeCache : public AbstractParameterModel, public IEventListener
{
public:
    enum DirtyBit : unsigned int {
        DirtyAny = 0x1,
        DirtyParameters = 0x2,
        DirtyEvaluate = 0x80,
        DirtyTrackKeys = 0x200,
        DirtyParameterAdded = 0x400,
        DirtyParameterRemoved = 0x800,
        DirtyPortAdded = 0x1000,
        DirtyPortRemoved = 0x2000,
        DirtyLayer = 0x4000,
        DirtyTracks = 0x8000,
        DirtyUpstreamParameters = 0x80000,
        DirtyDraft = 0x1000000,
    };
    // A node whose evaluation depends on the frame even without tracks.
    static constexpr int FrameDependentAttribute = 0x08000000;
    static constexpr unsigned int NoPort = 0xFFFFFFFF;

    struct DependentData
    {
        enum DependentType : qint32 { Data = 0, Parameter = 1 };
        NodeCache* cache = nullptr;
        DependentType type = Data;
    };
    struct ReadInfo
    {
        QVersionNumber version;
        bool withData = false;
    };
    struct WriteInfo
    {
        bool withData = false;
    };

    NodeCache(Node* node, NodeCache* parent);
    ~NodeCache() override;

    // The parameter model forwards to the node; values come from the cache.
    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;
    GraphAddress address() const override;
    void beginUndoCapture() override;
    void endUndoCapture() override;
    void destroy() override;

    virtual void init();
    // Stores an object in entry `index` of a port's working list (growing
    // it); makes the pass count as having produced data.
    virtual void setData(unsigned int port, void* data, bool owned, unsigned int index);
    virtual void setFrame(double frame);
    // Refreshes the cached values the washing bits ask for, on the GUI
    // thread, before the job that holds the cache starts.
    virtual void prepareForEvaluation();
    virtual void connectInput(NodeCache* upstream, Port* upstreamPort, Port* inputPort);
    // The upstream object `data` is going (its node deleted, or the link it
    // came through broken): the default output stops showing it, and so
    // does every cache downstream that shows it through this one.
    void releaseBorrowed(const void* data);
    // What the caches linked to this one's outputs show of its data is let
    // go, before this cache or its node goes.
    void releaseBorrowedDownstream();
    virtual GraphEvaluationJob* addEvaluationJob(EvaluationPool* pool, GraphEvaluationJob* job,
                                                 GraphEvaluationJob* second);
    virtual void addEvaluationJob(GraphEvaluationJob* job);
    virtual void updateEvaluation(EvaluationPool* pool, GraphEvaluationJob* job);
    virtual int defaultOutputDataType(unsigned int unused = 0) const;
    virtual void* defaultOutputData(unsigned int unused = 0) const;
    // Null when the port or entry does not exist.
    virtual void* data(unsigned int port, unsigned int index, unsigned int unused = 0) const;
    // For the GUI thread at any time: the entry `data` gives outside a pass;
    // during a pass, which may be writing that entry, the object the last
    // pass published.
    virtual void* dataOutsidePass(unsigned int port, unsigned int index) const;
    virtual void* selectionData(unsigned int unused = 0) const;
    // This cache for its own node; graph caches search their members, and
    // with `recursive` the members of nested graphs too.
    virtual NodeCache* cacheForNode(Node* node, bool recursive) const;
    // True when cacheForNode may answer another cache than this one for a
    // node other than a bolt: a graph's cache, or one that looks into
    // another's. A layer's cache answers for its bolts only, and for a node
    // with its own id.
    virtual bool findsInside() const { return false; }
    virtual NodeCache* cacheForUniqueId(const QUuid& id, bool recursive) const;
    virtual void markDirty(int bits);
    virtual void markWashing();
    virtual void markClean();
    // The end of a pass that may have been cut short: a cache whose steps
    // all ran is cleaned; one that missed a step takes its washing bits back
    // as pending bits (event 96), keeps its published data and is evaluated
    // again by the next pass.
    virtual void finishPass();
    virtual void setIsEvaluating(bool evaluating);
    virtual void setUniqueIndex(unsigned int index);
    virtual unsigned int memoryUsage() const;
    virtual void reduceMemory(MemoryHealth health);
    virtual void restore();
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    virtual void readFromStream(QDataStream& stream, const ReadInfo& info);
    virtual void writeToStream(QDataStream& stream, const WriteInfo& info);
    // Whether every graphic `writeToStream` writes with `info` nests no
    // deeper than the graphic record's reader takes back
    // (`withinRecordDepth`). A class whose writer writes graphics, or other
    // caches' records, beyond its base's answers for them here as well.
    virtual bool recordReadsBack(const WriteInfo& info) const;

    // State.
    Node* node() const { return m_node; }
    QByteArray nodeType() const { return m_nodeType; }
    QString nodeName() const { return m_nodeName; }
    QUuid nodeUniqueId() const { return m_nodeUniqueId; }
    int nodeAttributes() const { return m_nodeAttributes; }
    int nodeVersion() const { return m_nodeVersion; }
    NodeCache* parentCache() const { return m_parent; }
    GraphCache* graphCache() const { return m_graphCache; }
    NodeCache* layerCache() const;
    NodeCache* rootCache() const;
    double frame() const { return m_frame; }
    int quality() const { return m_quality.load(std::memory_order_relaxed); }
    void setQuality(int quality) { m_quality.store(quality, std::memory_order_relaxed); }
    unsigned int uniqueIndex() const { return m_uniqueIndex; }
    unsigned int selectionDataPort() const { return m_selectionDataPort; }
    void setSelectionDataPort(unsigned int port) { m_selectionDataPort = port; }
    unsigned int dirtyType() const { return m_dirty; }
    unsigned int washingDirtyType() const { return m_washing.load(std::memory_order_relaxed); }
    bool isDirty() const { return m_dirty != 0; }
    bool isWashing() const { return washingDirtyType() != 0; }
    bool isEmpty() const { return m_empty.load(std::memory_order_relaxed); }
    bool isEnabled() const { return m_enabled.load(std::memory_order_relaxed); }
    bool isEvaluating() const { return m_evaluating; }
    // From markWashing (with bits) until the pass is finished.
    bool isInPass() const { return m_inPass.load(std::memory_order_acquire); }
    QDateTime lastEvaluationTime() const;
    void setLastEvaluationTime(const QDateTime& time);
    // The same from milliseconds since the epoch: cheap on a worker.
    void setLastEvaluationTime(qint64 msecsSinceEpoch) { m_lastTime.store(msecsSinceEpoch, std::memory_order_relaxed); }
    int lastEvaluationDuration() const { return m_duration.load(std::memory_order_relaxed); }
    void setLastEvaluationDuration(int milliseconds) { m_duration.store(milliseconds, std::memory_order_relaxed); }
    EvaluationJob* evaluationJob() const { return m_job; }
    void setEvaluationJob(EvaluationJob* job) { m_job = job; }
    const QVector<DependentData>& dependents() const { return m_dependents; }
    // A copy: the table is shared with the job under the cache's lock.
    QHash<unsigned int, CachedParameter> parameters() const;
    PortCache* port(unsigned int id) const;
    // Whether the data input port has a link, from the cache's port record:
    // evaluation reads no link of the model, which the GUI thread edits.
    bool isDataInputConnected(unsigned int id) const;
    const QVector<PortCache*>& ports() const { return m_ports; }
    StoredCacheData* outputRecord(unsigned int port) const;
    int outputRecordCount() const { return m_outputs.size(); }
    unsigned int defaultInputPortId() const { return m_defaultInputPort; }
    unsigned int defaultOutputPortId() const { return m_defaultOutputPort; }
    int defaultInputDataType() const { return m_defaultInputType; }

    void setParent(NodeCache* parent);
    void setLayer(NodeCache* layerCache);

    void addDependent(NodeCache* cache, DependentData::DependentType type);
    void removeDependent(NodeCache* cache);
    void clearDependents()
    {
        m_dependents.clear();
        m_dependentSet.clear();
    }

    // Values.
    QVariant value(const unsigned int& id) const;
    // `count` values, each as value() answers it, read under one hold of
    // the table's lock: a walk over many caches asks a few of each.
    void values(const unsigned int* ids, int count, QVariant* out) const;
    bool hasValue(const unsigned int& id) const;
    double doubleValue(unsigned int id) const;
    int integerValue(unsigned int id) const;
    bool boolValue(unsigned int id) const;
    QString stringValue(unsigned int id) const;
    Color colorValue(unsigned int id) const;
    point_d pointValue(unsigned int id) const;
    void setValue(const unsigned int& id, const QVariant& value);
    // Stores a value that changed during a pass and makes this cache and its
    // dependants in the same pass evaluate.
    void setDirtyValue(const unsigned int& id, const QVariant& value);
    void setNodeValue(const unsigned int& id, const QVariant& value);
    // Makes the next pass read every cached value of the node's parameters
    // from the node again (at the cache's frame, connected ones through
    // their links), dropping values that evaluation wrote over them.
    void refreshValuesFromNode();

    // Dirtiness.
    void markInputsDirty() {}
    void forceDirty(int bits);
    void clearDirty();
    // Drops the data of every port. Inside a pass on the job's thread only
    // the working entries go; published objects are released on the GUI
    // thread when the pass is cleaned. From the GUI thread during a pass it
    // waits until the pass ends.
    void clearData();

    // Called by the job that holds the cache.
    void noteStepAdded() { ++m_stepsAdded; }
    void noteStepRun() { m_stepsRun.fetch_add(1, std::memory_order_relaxed); }
    // Publishes the job's writes to whichever thread later acquires them.
    void releaseToOwner() { m_handOver.fetch_add(1, std::memory_order_release); }
    // The owner's side of that hand-over: everything the last job wrote
    // before it let go is visible after this call. A completion arrives
    // through queued calls, which the thread checker cannot see, so who
    // reads a job's results calls this first.
    void acquireFromJob() const { (void)m_handOver.load(std::memory_order_acquire); }

    void testCache() const;

protected:
    // The pass did not reach this cache: its washing bits become pending
    // again and nothing is published.
    void markNotEvaluated();
    bool onOwnerThread() const { return std::this_thread::get_id() == m_ownerThread; }
    // Runs now, or when the pass ends if the cache is in one.
    void afterPass(std::function<void()> action);
    void runHeldBack();
    void refreshDefaults();
    void inputWalk();

private:
    void eraseAll();
    void reseedParameters();
    void removePortRecord(const QUuid& uniqueId, bool parameterPort, unsigned int id);
    void propagateWashing();

    mutable std::mutex m_tableMutex;
    CachedParameterTable m_parameters;
    QVector<StoredCacheData*> m_outputs;
    QVector<PortCache*> m_ports;
    QVector<DependentData> m_dependents;
    // The caches listed, kept while the list is long (a layer with thousands
    // of children), so that adding and taking out one does not search it.
    QSet<const NodeCache*> m_dependentSet;
    double m_frame = 0;
    Node* m_node = nullptr;
    GraphCache* m_graphCache = nullptr;
    NodeCache* m_parent = nullptr;
    NodeCache* m_layerCache = nullptr;
    EvaluationJob* m_job = nullptr;
    std::atomic<qint64> m_lastTime{std::numeric_limits<qint64>::min()};
    std::atomic<int> m_quality{FullQuality};
    QString m_nodeName;
    QByteArray m_nodeType;
    QUuid m_nodeUniqueId;
    int m_defaultInputType = 0;
    int m_defaultOutputType = 0;
    unsigned int m_defaultInputPort = NoPort;
    unsigned int m_defaultOutputPort = NoPort;
    unsigned int m_dirty = 0x8083;
    std::atomic<unsigned int> m_washing{0};
    std::atomic<int> m_duration{0};
    int m_nodeAttributes = 0;
    int m_nodeVersion = 0;
    unsigned int m_uniqueIndex = 0;
    unsigned int m_selectionDataPort = NoPort;
    std::atomic<bool> m_empty{true};
    std::atomic<bool> m_enabled{true};
    bool m_evaluating = false;
    // Where the graph cache lists this cache, relative to the base of its
    // list's numbering; read and written by that graph cache alone.
    int m_memberSlot = 0;
    friend class GraphCache;

    std::atomic<bool> m_inPass{false};
    std::atomic<unsigned int> m_handOver{0};
    int m_stepsAdded = 0;
    std::atomic<int> m_stepsRun{0};
    QVector<std::function<void()>> m_heldBack;
    std::thread::id m_ownerThread;
};

} // namespace krel
