#include "studio/evaluation/evaluation_pool.h"

#include "studio/core/krel_core.h"
#include "studio/document/project.h"

namespace krel {

void EvaluationPool::init()
{
    if (auto* core = KrelCore::instance())
        connect(core, &KrelCore::projectWillClose, this, &EvaluationPool::projectWillClose);
}

void EvaluationPool::projectWillClose(Project* project)
{
    Q_UNUSED(project)
    cancel();
}

} // namespace krel
