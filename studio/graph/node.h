#pragma once
// The base of every node kind: a typed element of a graph with a unique id,
// a name, a colour, attribute flags, ports, numbered parameters with
// keyframe tracks and variables. Every change is announced through the
// model's event dispatcher.
//
// Threading: every operation that changes a node runs on the GUI thread.
// Evaluation jobs only call the const evaluation hooks from worker threads.

#include "kernel/raster/color.h"
#include "studio/core/event_dispatcher.h"
#include "studio/core/memory.h"
#include "studio/parameters/graph_address.h"
#include "studio/parameters/parameter.h"
#include "studio/graph/port.h"
#include "studio/parameters/abstract_parameter_model.h"

#include <QByteArray>
#include <QDataStream>
#include <QDateTime>
#include <QDebug>
#include <QHash>
#include <QList>
#include <QString>
#include <QUuid>
#include <QVariant>
#include <QVector>
#include <QVersionNumber>

#include <functional>
#include <memory>
#include <vector>

namespace krel {

class EvaluationContext;
class Graph;
class GraphEvaluationJob;
class Layer;
class NodeCache;
class PackedWrites;
class ParameterLayout;
class Track;
class WrittenFile;

// Metadata of one user-defined parameter, answered for its roles.
struct UserParameterEntry
{
    QString name = QStringLiteral("Unnamed");
    bool animatable = true;
    qint8 portMode = 3;
    QString tooltip;
    quint32 id = 0;
    qint32 userInt = 0;
    bool locked = false;
    bool enabledFlag = true;
    bool readOnly = false;
    qint32 channelKind = 0;
};

// What a node needs from the services above the model: the undo service's
// capture of parameter edits and the evaluation's cache of a node. The
// application object installs them; without them nothing is captured and
// no cache is found.
struct NodeServices
{
    std::function<void(Node*)> beginUndoCapture;
    std::function<void()> endUndoCapture;
    // Finds or makes the cache of the node.
    std::function<NodeCache*(Node*)> cacheForNode;
    // Appends a new node of the kind behind `after` in its scene with the
    // graph-editing operations (links, layers and converters as they
    // place them); null when nothing could be placed.
    std::function<Node*(const QByteArray& kind, Node* after)> appendNode;
};

// What a node's record reads from outside the node's own counted state
// (its parent's id, its place in a layer's lists): written down when a
// record is kept, and read again, word by word, to tell whether the kept
// record still holds. See Node::KeepRecords.
class RecordFacts
{
public:
    // Writes the facts down.
    RecordFacts() = default;
    // Reads them against those written down before.
    explicit RecordFacts(const std::vector<quint64>* expected) : m_expected(expected) {}

    void add(quint64 word)
    {
        if (!m_expected) {
            m_words.push_back(word);
            return;
        }
        m_same = m_same && m_at < m_expected->size() && (*m_expected)[m_at] == word;
        ++m_at;
    }
    void add(const QUuid& id);
    // Lengths and bytes alike.
    void add(const QByteArray& bytes);

    // Whether the facts read match those written down, all of them.
    bool same() const { return m_expected && m_same && m_at == m_expected->size(); }
    std::vector<quint64> take() { return std::move(m_words); }

private:
    const std::vector<quint64>* m_expected = nullptr;
    std::vector<quint64> m_words;
    std::size_t m_at = 0;
    bool m_same = true;
};

class Node : public AbstractParameterModel, public IEventListener
{
public:
    // Replaces the installed services; an empty set uninstalls.
    static void installServices(NodeServices services);
    static const NodeServices& services();
    // Makes a node of a kind by id, for copies and records: the registry
    // installs itself here. The caller owns the node; null when the kind
    // is unknown or nothing is installed.
    using KindMaker = std::function<Node*(const QByteArray& kind, bool init)>;
    static void setKindMaker(KindMaker maker);
    static Node* makeKind(const QByteArray& kind, bool init);

    // Attribute bits. They are written into node records, so the numbers
    // never change.
    enum Attribute : int {
        Container = 0x1,
        Typed = 0x2,
        TimeDependent = 0x4,
        InteractiveEdit = 0x10,
        NotNestable = 0x20,
        GraphAttribute = 0x40,
        SceneAttribute = 0x80,
        SceneNodeAttribute = 0x100,
        LayerAttribute = 0x200,
        Renderable = 0x400,
        RasterInput = 0x800,
        VectorInput = 0x1000,
        TakesMaterial = 0x2000,
        MaskedVectorModifier = 0x4000,
        ParameterNodeAttribute = 0x8000,
        BoltAttribute = 0x20000,
        BeingInserted = 0x40000,
        AcceptsRasterMask = 0x100000,
        ReducedQuality = 0x200000,
        ProtectedNode = 0x800000,
        NoNodeGroup = 0x2000000,
        HasGraphOutputs = 0x4000000,
    };

    // The MIME type of in-process drags of nodes.
    static const QByteArray NodeMime;

    // Ids of the built-in parameters; user parameters start at 1000.
    enum : unsigned int { SelfParameter = 0, EnabledParameter = 1, FirstUserParameter = 1000 };

    struct ReadInfo
    {
        QVersionNumber applicationVersion;
        qint32 nodeVersion = 0;
    };
    struct WriteInfo
    {
    };

    using ParameterTable = QHash<unsigned int, Parameter*>;

    Node();
    Node(const QByteArray& type, int attributes);
    ~Node() override;

    // Parameter model.
    Parameter* parameter(const unsigned int& id) const override;
    QVariant parameterValue(const unsigned int& id) const override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void setParameterData(const unsigned int& id, Parameter::ParameterRole role, const QVariant& value) override;
    QHash<unsigned int, QVariant> parameterValues() const override;
    GraphAddress address() const override;
    void beginUndoCapture() override;
    void endUndoCapture() override;
    void destroy() override;

    // Life cycle and evaluation hooks.
    virtual void init();
    virtual void initAfterUserAdded();
    virtual void initialConnect(Port* port);
    virtual bool canAddToGraph(Graph* graph) const;
    // Fills a parameter sheet: the kind's own groups, then the "Node" group.
    virtual void buildInterface(NodeCache* cache, ParameterLayout* layout);
    // Node kinds lay out their own parameters and call the base, which adds
    // the user parameters.
    virtual void layoutParameters(NodeCache* cache, ParameterLayout* layout);
    virtual void setParent(Node* parent);
    virtual bool isTimeDependent() const;
    // Pulls the input data and connected parameter values into the cache
    // before the node's step of a pass. Flags: 2 refresh connected
    // parameters always, 4 take the input data only.
    virtual void prepareCache(NodeCache* cache, int flags) const;
    virtual bool canEvaluate() const;
    virtual void evaluateBeforeChildren(GraphEvaluationJob* job, NodeCache* cache,
                                        const EvaluationContext& context) const;
    virtual void evaluateAfterChildren(NodeCache* cache, const EvaluationContext& context) const;
    virtual void evaluate(NodeCache* cache, const EvaluationContext& context) const;
    // Used while the node is disabled: passes the input through.
    virtual void disabledEvaluate(NodeCache* cache, const EvaluationContext& context) const;
    // A new cache for this node under the parent cache, initialised. The
    // caller (the cache manager or the parent graph cache) owns it. The
    // framework's classes make theirs through the makers the evaluation
    // installs (cache_maker.h); null while none is installed.
    virtual NodeCache* createCache(NodeCache* parent);
    virtual void cleanUp(NodeCache* cache) const;
    virtual Track* parameterTrack(const unsigned int& id) const;
    // The parameter's track, made when missing; the node owns it. Null when
    // the parameter is missing, has no channels or is not animatable.
    virtual Track* createParameterTrack(const unsigned int& id);
    virtual bool destroyParameterTrack(const unsigned int& id);
    virtual QVector<GraphAddress> prerequisites() const;
    virtual void restore(Graph* graph);
    virtual unsigned int memoryUsage() const;
    virtual void reduceMemory(MemoryHealth health);
    virtual void copyFrom(const Node& other);
    virtual void activate();
    virtual void deactivate();
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    virtual void portsConnected(Port* own, Port* other);
    virtual void portsDisconnected(Port* own, Port* other);
    virtual void readFromStream(QDataStream& stream, const ReadInfo& info);
    virtual void writeToStream(QDataStream& stream, const WriteInfo& info);
    virtual void readBoilerplateFromStream(QDataStream& stream, const ReadInfo& info);
    virtual void writeBoilerplateToStream(QDataStream& stream, const WriteInfo& info);
    virtual void addedToGraph(Graph* graph);
    virtual void layerChanged(Layer* layer, Layer* previous);
    virtual void initDefaultConnection(void* upstream, NodeCache* cache);
    virtual void parameterAdded(Parameter* parameter);
    virtual void parameterRemoved(Parameter* parameter);

    // Identity and state.
    QByteArray nodeType() const;
    unsigned int version() const;
    void setVersion(unsigned int version);
    QString name() const;
    void setName(const QString& name);
    Color color() const;
    void setColor(const Color& color);
    int attributes() const;
    void setAttributes(int attributes, bool on);
    // The time of the last change to the node or a node inside it, in local
    // time; records should write this form.
    QDateTime lastModified() const;
    // Counts markModified() calls on the node and nodes inside it in this
    // process; unlike the stamp it moves on every edit.
    quint64 modificationCount() const;
    void markModified();
    bool isSelected() const;
    void setIsSelected(bool selected);
    bool isEnabled() const;
    void setIsEnabled(bool enabled);
    void markDirty();
    void updateLayout();
    // A new node of the same kind made by the registry without init, then
    // copied from this one; null when the registry cannot make the kind.
    // The caller owns the copy.
    Node* clone() const;

    // Structure.
    Graph* graph() const;
    Graph* topGraph() const;
    Node* parent() const;
    // The node itself when it is a layer, else the layer it belongs to.
    Layer* layer() const;
    void setLayer(Layer* layer);
    // The parent and layer ids a record was read with, until `restore`
    // resolves them; a reader that gives nodes fresh ids rewrites them.
    QUuid storedParentId() const;
    void setStoredParentId(const QUuid& id);
    QUuid storedLayerId() const;
    void setStoredLayerId(const QUuid& id);
    // Position in the graph's dependency order; written by the graph.
    int sortIndex() const;
    void setSortIndex(int index);
    // Numbers the nodes from `from` to before `to` by their positions in
    // the list, as one write each would, counted as one.
    static void numberByPosition(const QList<Node*>& nodes, int from, int to);
    // Visit mark of the graph's dependency sorter.
    bool sortMark() const;
    void setSortMark(bool mark);

    // Ports.
    void addDataPort(Port* port);
    void removeDataPort(Port* port);
    void addParameterPort(Port* port);
    void removeParameterPort(Port* port);
    QVector<Port*> dataInputPorts() const;
    QVector<Port*> dataOutputPorts() const;
    QVector<Port*> parameterPorts() const;
    QVector<Port*> dataPorts() const;
    int dataInputCount() const;
    int dataOutputCount() const;
    int dataPortCount() const;
    int parameterPortCount() const;
    Port* dataPort(unsigned int id) const;
    Port* findPortByUniqueId(const QUuid& id);
    Port* defaultInputPort() const;
    Port* defaultOutputPort() const;
    unsigned int defaultInputPortId() const;
    unsigned int defaultOutputPortId() const;
    DataType defaultInputDataType() const;
    DataType defaultOutputDataType() const;
    void removeAllConnections();

    // Traversal of connections.
    Node* nextNode(unsigned int n);
    Node* previousNode(unsigned int n);
    unsigned int nextCount() const;
    unsigned int previousCount() const;
    QList<Node*> connectedNodes() const;

    // Variables and prerequisites.
    void setVariable(const QByteArray& key, const QVariant& value);
    QVariant variable(const QByteArray& key, const QVariant& fallback = QVariant()) const;
    bool hasVariable(const QByteArray& key) const;
    void removeVariable(const QByteArray& key);
    QHash<QByteArray, QVariant> variables() const;
    void addPrerequisite(const GraphAddress& address);
    void removePrerequisite(const GraphAddress& address);

    // Parameter table.
    QList<Parameter*> parameters() const;
    ParameterTable::iterator begin();
    ParameterTable::iterator end();
    ParameterTable::const_iterator constBegin() const;
    ParameterTable::const_iterator constEnd() const;
    void addParameter(Parameter* parameter);
    void removeParameter(Parameter* parameter);

    // Exposure.
    void addExposedParameter(Parameter* parameter);
    void exposeParameter(Parameter* parameter);
    void concealParameter(Parameter* parameter);
    void exposeParameter(const unsigned int& id);
    void concealParameter(const unsigned int& id);
    void toggleParameterExposure(const unsigned int& id);
    QVector<Parameter*> exposedParameters() const;
    Port* parameterPort(const unsigned int& id, PortDirection direction) const;

    // User parameters.
    unsigned int addUserParameter(Parameter* parameter);
    void removeUserParameter(Parameter* parameter);
    int userParameterCount() const;
    Parameter* userParameterAtIndex(int index) const;

    // Tracks.
    bool parameterHasTrack(const unsigned int& id) const;
    QHash<unsigned int, Track*> parameterTracks() const;

    // Kept records. While a KeepRecords lives on a thread, every record of
    // a node written there inside another node's record into the file it
    // names is kept with the node: not its bytes, but where they lie in that
    // file. The next write of the node, into that file's successor or any
    // other file (a project's save), copies them from the file instead of
    // encoding the node again, as long as nothing the record was made from
    // changed: the node's state changes (stateChanges: every event the node
    // sends, every parameter's or port's change, every setter below that
    // sends none), the facts it reads from outside (recordFacts), and,
    // recursively, the records nested in it (nestedRecords); and as long as
    // the file is provably the one written (WrittenFile), or the node is
    // encoded after all. A scratch file written again after one edit thus
    // encodes only the node edited and the nodes around it, and holds
    // nothing of the rest in memory. GUI thread.
    class KeepRecords
    {
    public:
        // Copies kept records where they are current and keeps none: the
        // write goes elsewhere than a file records are kept in.
        KeepRecords();
        // Also keeps the records written into `device`, which writes the
        // file `file` notes once it is committed.
        KeepRecords(std::shared_ptr<WrittenFile> file, QIODevice* device);
        ~KeepRecords();
        KeepRecords(const KeepRecords&) = delete;
        KeepRecords& operator=(const KeepRecords&) = delete;

    private:
        friend QDataStream& operator<<(QDataStream& stream, Node* node);
        const KeepRecords* m_outer;
        std::shared_ptr<WrittenFile> m_file;
        QIODevice* m_device = nullptr;
    };
    // Whether the node holds a kept record, current or not (for tests).
    bool hasKeptRecord() const;
    // Drops the kept record, so that the next write encodes the node.
    void dropKeptRecord();

    // Writes down what the record reads from outside the node's own state,
    // or answers false when the record cannot be kept: a kind whose record
    // holds state that changes without telling the node answers false.
    virtual bool recordFacts(RecordFacts& facts) const;
    // The nodes whose records this node's record holds, in the order it
    // writes them. A record found to hold other nested records than these
    // is never taken as current.
    virtual void nestedRecords(QVector<Node*>& nested) const;

private:
    friend class Graph;
    friend QDataStream& operator<<(QDataStream& stream, Node* node);
    // The graph's stretch of shifted indices (shifted_numbering.h).
    friend void settleShiftedNumbering();
    friend void storeShiftedIndex(Node* node, int stored);
    // Writes the true indices of that stretch before this node's index is
    // written, when the node belongs to its graph.
    void settleShiftedMember();
    // Whether the kept record can be written for the node at `depth` as it
    // stands: from a committed file, or (for a record nested in another)
    // from `within`, the file of the record around it.
    bool keptRecordCurrent(int depth, const WrittenFile* within = nullptr) const;
    // The kept record, and those nested in it, now lie `shift` bytes further
    // on in `file`.
    void moveKeptRecord(const std::shared_ptr<WrittenFile>& file, qint64 shift);
    // A layer gives its bolts, which stand in no graph, the layer's graph.
    friend class Layer;
    void setGraph(Graph* graph);
    const UserParameterEntry* userEntry(unsigned int id) const;
    UserParameterEntry* userEntry(unsigned int id);

    struct Impl;
    std::unique_ptr<Impl> d;
};

// The user parameter entry record.
QDataStream& operator<<(QDataStream& stream, const UserParameterEntry& entry);
PackedWrites& operator<<(PackedWrites& out, const UserParameterEntry& entry);
QDataStream& operator>>(QDataStream& stream, UserParameterEntry& entry);

// The node record: application version, type id, node version, the header
// the node writes and its body as one byte array. Records nest (graph
// bodies hold their members' records) at most 64 deep, like the reader
// accepts; a deeper tree logs a warning and sets the status WriteFailed.
// A null node writes the head alone, with a null type id.
QDataStream& operator<<(QDataStream& stream, Node* node);
// Hands back a new node made through the registry, owned by the caller, who
// calls `restore` once the node is in its graph. A type id the registry
// cannot make, a damaged head or header, or nesting beyond a sane depth give
// null with the stream status not Ok. A damaged body leaves the outer stream
// at the next record, except nesting too deep: that fails every enclosing
// record, so a deep tree is never read cut short. A head with a null type
// id (a null node written) gives null with the status Ok.
QDataStream& operator>>(QDataStream& stream, Node*& node);
// How many node bodies this thread has read whose readers could not finish
// them. Such a node is handed back half read (a scene whose layer list
// ended empty), so a reader of a whole file compares the count before and
// after to learn that what it read is not the whole work.
quint64 damagedNodeBodiesRead();

QDebug operator<<(QDebug debug, const Node& node);
QDebug operator<<(QDebug debug, const Node* node);

} // namespace krel
