#pragma once
// The graph sessions. Scaffolding: no session exists yet, so there is never
// an active graph; the signals are those the managers follow.

#include "studio/document/graph_session.h"

#include <QObject>

namespace krel {

class Graph;

class GraphSessionManager : public QObject
{
    Q_OBJECT
public:
    explicit GraphSessionManager(QObject* parent = nullptr) : QObject(parent) {}

    void init() {}
    GraphSession* activeSession() const { return nullptr; }

signals:
    void activeSessionChanged(krel::GraphSession* session, krel::GraphSession* previous);
    void activeAddressChanged();
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous);
};

} // namespace krel
