#pragma once
// An open graph being edited. Scaffolding: sessions come with the graph
// sessions proper; this least version has no graph and no cache.

#include "studio/parameters/graph_address.h"

#include <QObject>

namespace krel {

class Graph;
class GraphCache;

class GraphSession : public QObject
{
    Q_OBJECT
public:
    explicit GraphSession(QObject* parent = nullptr) : QObject(parent) {}
    Graph* graph() const { return nullptr; }
    GraphCache* cache() const { return nullptr; }
    GraphAddress address() const { return GraphAddress(); }
};

} // namespace krel
