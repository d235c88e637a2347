#include "studio/document/scene.h"

namespace krel {

const QByteArray Scene::TypeName = QByteArrayLiteral("krel.scene");

Scene::Scene(const QByteArray& type, int attributes) : Graph(type, attributes | SceneAttribute) {}

} // namespace krel
