#pragma once
// The one service through which commands, tools, menus and plug-ins add
// nodes to a graph from code. A builder is made for one graph and a set of
// option bits, is told what to add (kinds by type id, or ready-made nodes)
// and where (after append targets, straight into the graph, or fed from a
// port), and at the end records one undo step and selects what it added.
// On the way it applies initial values, gives nodes dropped into a scene a
// layer of their own, puts a vector-to-raster converter between a vector
// output and a raster input, makes the new node its layer's render node and
// can add a mask made from the scene's pixel selection.
//
// GUI thread only.

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>

#include <functional>

namespace krel {

class Graph;
class Layer;
class Node;
class Port;

class GraphBuilder
{
public:
    enum Option : int {
        RasterMask = 0x1,
        RecordUndo = 0x2,
        KeepUndoGroup = 0x4,
        InsertOnly = 0x8,
        SelectAdded = 0x10,
        SetRenderNode = 0x20,
        CreateLayer = 0x40,
        NoUndoGroup = 0x80,
    };
    enum Error : int { NoGraph = 0x1, UnknownType = 0x4 };
    using Values = QHash<unsigned int, QVariant>;

    // A null graph means the active session's graph. Unless InsertOnly is
    // set, the current node selection gives the append targets.
    GraphBuilder(Graph* graph, int options);
    ~GraphBuilder();
    GraphBuilder(const GraphBuilder&) = delete;
    GraphBuilder& operator=(const GraphBuilder&) = delete;

    void setOption(int flag, bool on);
    void setInitialValues(const Values& values);
    void setLayer(Layer* layer);
    void setAppendNode(Node* node);
    // Feeds inserted nodes from the port; sets InsertOnly.
    void connectTo(Port* port);
    void addNode(const QByteArray& type);
    void addNode(Node* node);
    // Records the undo step and selects what was added so far.
    void finalize();

    int errors() const;
    QList<Node*> addedNodes() const;
    Node* findAddedNode(const QByteArray& type) const;
    int options() const;

    // Whole builds in one call; each returns the last added node, or null
    // when nothing was added.
    static Node* appendToNode(const QByteArray& type, Node* after, int options, const Values& values);
    static Node* appendToNode(Node* node, Node* after, int options, const Values& values);
    static Node* insertNode(const QByteArray& type, int options, const Values& values);
    static Node* insertNode(Node* node, int options, const Values& values);
    static Node* insertNode(const QByteArray& type, Port* port, int options, const Values& values);

    // The active viewport's redraw-after-selection switch, which lies
    // above this floor: called with the new setting, it answers the one it
    // replaced. The GUI shell installs it; without it selecting the added
    // nodes leaves every viewport as it is.
    using RedrawSwitch = std::function<bool(bool)>;
    static void installRedrawSwitch(RedrawSwitch redrawSwitch);

private:
    struct Impl;

    void initialize();
    void insertNodeToGraph(Node* node, Graph* graph);
    void appendNode(Node* node, Node* target);
    void makeRenderNode(Node* node, Node* previous);
    void createRasterMask(Node* node);
    void createUndos();
    void selectNodes();
    void placeCreated(Node* node);
    static Node* finishStatic(GraphBuilder& builder);

    Impl* d;
};

} // namespace krel
