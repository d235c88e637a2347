// What the scene cache's snapping reads of the viewport it is asked for:
// the viewport sits above the evaluation floor, so it installs the reader
// when the library loads.

#include "studio/evaluation/scene_cache.h"
#include "studio/viewport/viewport_controller.h"

namespace krel {

namespace {

void readView(ViewportController* controller, double* scale, bounds_d* visibleSceneBounds)
{
    *scale = controller->scale();
    *visibleSceneBounds = controller->visibleSceneBounds();
}

const bool sceneCacheViewReaderInstalled = [] {
    SceneCache::installViewReader(&readView);
    return true;
}();

} // namespace

} // namespace krel
