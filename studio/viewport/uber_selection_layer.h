#pragma once
// The component selection layer every viewport has. It has no meta-object
// of its own: connect to it by pointer to member. Least version: the
// controller's dispatch reaches it as a viewport selection layer and as a
// snap source that offers nothing yet, keeping the active tool's features
// and lock; picking comes with the selection layers.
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

    // The active tool's feature bits (the tool layer sets them). Least
    // version: stored, announced (149) and redrawn; the bounds caches come
    // with the selection layers.
    void setFeatures(unsigned int features);
    unsigned int features() const;
    // Set while the active tool works on the selection.
    void lockSelection();
    void unlockSelection();
    bool isLocked() const;

private:
    unsigned int m_features = 0;
    bool m_locked = false;
};

} // namespace krel
