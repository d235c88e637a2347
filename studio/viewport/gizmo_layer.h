#pragma once
// A layer of on-canvas gizmos. Least version: it is interactive, sits in
// category 8 and answers the controller's press offered after the
// selection layer; the gizmos themselves come with the gizmo framework.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

namespace krel {

class GizmoLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    explicit GizmoLayer(const QByteArray& layerId = TypeName, QObject* parent = nullptr);
    ~GizmoLayer() override;

    bool isInteractive() const override;
    int category() const override;

    // Gizmo-layer space to viewport pixels: the scene transform.
    virtual trans_affine gizmoLayerTransform() const;
    // Offered by the controller after the selection layer; 0 declines.
    virtual int mousePressAfterSelectionEvent(ViewportMouseEvent* event);
};

} // namespace krel
