// The scene cache's snap entry point reads the viewport it is asked for,
// which sits above the evaluation floor; the work itself is done there.

#include "studio/evaluation/scene_cache.h"
#include "studio/viewport/viewport_controller.h"

namespace krel {

void SceneCache::snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller)
{
    if (!controller)
        return;
    snapToLayers(point, results, controller->scale(), controller->visibleSceneBounds());
}

} // namespace krel
