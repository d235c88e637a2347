#include "studio/document/raster_scene.h"

namespace krel {

const QByteArray RasterScene::TypeName = QByteArrayLiteral("krel.core.raster_scene");

RasterScene::RasterScene() : Scene(TypeName, SceneAttribute) {}

RasterScene* RasterScene::create()
{
    return new RasterScene();
}

void RasterScene::processLayers() {}

} // namespace krel
