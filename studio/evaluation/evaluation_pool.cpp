#include "studio/evaluation/evaluation_pool.h"

#include "studio/document/project.h"

namespace krel {

void EvaluationPool::projectWillClose(Project* project)
{
    Q_UNUSED(project)
    cancel();
}

} // namespace krel
