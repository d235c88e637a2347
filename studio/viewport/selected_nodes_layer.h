#pragma once
// A layer that follows the node and component selection for the scene the
// viewport shows. Least version: the category of the family; tracking the
// selected caches comes with the selection layers.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

namespace krel {

class SelectedNodesLayer : public ViewportLayer
{
    Q_OBJECT
public:
    explicit SelectedNodesLayer(const QByteArray& layerId, QObject* parent = nullptr);
    ~SelectedNodesLayer() override;

    bool isInteractive() const override;
    int category() const override;
};

} // namespace krel
