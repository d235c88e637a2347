#pragma once
// A node that holds other nodes and links their ports.
//
// Scaffolding: membership (insert, find by unique id), port disconnection
// and the re-announcing of member value changes exist; links, removal,
// dependency order and records come with graphs proper.
//
// Threading: GUI thread only.

#include "studio/graph/node.h"

#include <QVector>

namespace krel {

class Graph : public Node
{
public:
    Graph(const QByteArray& type, int attributes);
    ~Graph() override;

    void receiveEvent(int code, void* sender, void* a, void* b) override;
    // A graph's cache holds the caches of its members.
    NodeCache* createCache(NodeCache* parent) override;

    virtual void insertNode(Node* node);
    // The graph itself for its own id, else the direct member with that id.
    virtual Node* findNodeByUniqueId(const QUuid& id);
    virtual void nodeAdded(Node* node);

    // Breaks every link of the port, on both sides.
    void disconnectPort(Port* port);

    QVector<Node*> nodes() const { return m_nodes; }
    int nodeCount() const { return m_nodes.size(); }

private:
    QVector<Node*> m_nodes;
};

} // namespace krel
