#include "studio/viewport/gizmo_layer.h"

namespace krel {

const QByteArray GizmoLayer::TypeName = QByteArrayLiteral("krel.layer.gizmo");

GizmoLayer::GizmoLayer(const QByteArray& layerId, QObject* parent) : ViewportLayer(layerId, parent) {}
GizmoLayer::~GizmoLayer() = default;

bool GizmoLayer::isInteractive() const { return true; }
int GizmoLayer::category() const { return 8; }
trans_affine GizmoLayer::gizmoLayerTransform() const { return sceneTransform(); }
int GizmoLayer::mousePressAfterSelectionEvent(ViewportMouseEvent*) { return NotTaken; }

} // namespace krel
