#pragma once
// Schedules the evaluation of the active graph's cache. Scaffolding until
// caches exist.

#include <QObject>

namespace krel {

class GraphCache;
class GraphSession;
class GraphSessionManager;
class Project;

class CacheController : public QObject
{
    Q_OBJECT
public:
    CacheController();

    // Follows the active session of `sessions` (may be null). The
    // application object connects the project's closing.
    void init(GraphSessionManager* sessions);
    void setCache(GraphCache* cache) { m_cache = cache; }
    GraphCache* cache() const { return m_cache; }

public slots:
    void activeSessionChanged(krel::GraphSession* session, krel::GraphSession* previous);
    void projectWillClose(krel::Project* project);

private:
    GraphCache* m_cache = nullptr;
};

} // namespace krel
