#include "studio/nodes/graphic_scene.h"

namespace krel {

const QByteArray GraphicScene::TypeName = QByteArrayLiteral("krel.core.graphic_scene");

GraphicScene::GraphicScene() : Scene(TypeName, SceneAttribute) {}

void GraphicScene::processLayers() {}

} // namespace krel
