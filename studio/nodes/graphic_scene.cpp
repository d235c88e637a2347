#include "studio/nodes/graphic_scene.h"

namespace krel {

const QByteArray GraphicScene::TypeName = QByteArrayLiteral("krel.core.graphic_scene");

GraphicScene::GraphicScene() : Scene(TypeName, SceneAttribute) {}

void GraphicScene::processLayers(SceneCache* cache, const EvaluationContext& context) const
{
    Q_UNUSED(cache)
    Q_UNUSED(context)
}

} // namespace krel
