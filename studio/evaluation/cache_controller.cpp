#include "studio/evaluation/cache_controller.h"

#include "studio/document/graph_session_manager.h"
#include "studio/document/project.h"

namespace krel {

CacheController::CacheController() = default;

void CacheController::init(GraphSessionManager* sessions)
{
    if (sessions)
        connect(sessions, &GraphSessionManager::activeSessionChanged, this,
                &CacheController::activeSessionChanged);
}

void CacheController::activeSessionChanged(GraphSession* session, GraphSession* previous)
{
    Q_UNUSED(session)
    Q_UNUSED(previous)
}

void CacheController::projectWillClose(Project* project)
{
    Q_UNUSED(project)
}

} // namespace krel
