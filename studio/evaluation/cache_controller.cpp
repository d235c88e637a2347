#include "studio/evaluation/cache_controller.h"

#include "studio/document/graph_session_manager.h"
#include "studio/core/krel_core.h"
#include "studio/document/project.h"

namespace krel {

CacheController::CacheController()
{
    if (auto* core = KrelCore::instance())
        connect(core, &KrelCore::projectWillClose, this, &CacheController::projectWillClose);
}

void CacheController::init()
{
    if (auto* core = KrelCore::instance())
        connect(core->sessions(), &GraphSessionManager::activeSessionChanged, this,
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
