#pragma once
// The open graph sessions: at most one is active, and every change of the
// active one is announced with three signals, always together and in this
// order: activeSessionChanged, activeAddressChanged, activeGraphChanged. A
// missing session is passed as null, its address as an empty address and
// its graph as null.
//
// The list keeps the sessions in the order they were last activated: the
// last one is the most recent.
//
// Threading: GUI thread only.

#include "studio/document/graph_session.h"
#include "studio/document/library.h"

#include <QList>
#include <QObject>

namespace krel {

class Graph;
class LibraryItem;
class Project;

class GraphSessionManager : public QObject, public LibraryEditListener
{
    Q_OBJECT
public:
    // `parent` is the application object: `init` follows its project
    // signals and its memory monitor.
    explicit GraphSessionManager(QObject* parent = nullptr);
    ~GraphSessionManager() override;

    void init();
    // Follows the memory monitor's hard limit (what `init` does with the
    // parent's monitor).
    void followMemory(Memory* memory);

    GraphSession* createSession(const GraphAddress& address);
    // Enters the session in the list (inactive) unless it has a manager.
    void addSession(GraphSession* session);
    GraphSession* activeSession() const { return m_active; }
    QList<GraphSession*> sessions() const { return m_sessions; }
    bool editLibraryItem(LibraryItem* item) override;

public slots:
    void projectDidOpenSlot(krel::Project* project);
    void projectWillCloseSlot(krel::Project* project);
    void hardLimitReached();

signals:
    void activeSessionChanged(krel::GraphSession* session, krel::GraphSession* previous);
    void activeAddressChanged(const krel::GraphAddress& address, const krel::GraphAddress& previous);
    void activeGraphChanged(krel::Graph* graph, krel::Graph* previous);

private:
    friend class GraphSession;
    // The activation step: `session` (null for none) becomes the active one.
    void activate(GraphSession* session);
    void removeSession(GraphSession* session);
    void emitChanged(GraphSession* session, GraphSession* previous, const GraphAddress& previousAddress,
                     Graph* previousGraph);

    QList<GraphSession*> m_sessions;
    GraphSession* m_active = nullptr;
    Library* m_library = nullptr;
};

} // namespace krel
