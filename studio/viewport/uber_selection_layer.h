#pragma once
// The component selection layer every viewport has. It has no meta-object
// of its own: connect to it by pointer to member. Least version: the
// controller's dispatch reaches it as a viewport selection layer and as a
// snap source that offers nothing yet; picking comes with the selection
// layers.
//
// Threading: GUI thread only.

#include "studio/evaluation/snap_source.h"
#include "studio/viewport/viewport_selection_layer.h"

namespace krel {

// Which layers a click selects.
enum LayerSelectionMode : int {
    SelectHitLayer = 0,
    SelectParentLayer = 1,
    SelectTopLevelLayer = 2,
};

class UberSelectionLayer : public ViewportSelectionLayer, public SnapSource
{
public:
    static const QByteArray ViewportLayerId;

    explicit UberSelectionLayer(QObject* parent = nullptr);
    ~UberSelectionLayer() override;

    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;
};

} // namespace krel
