#pragma once
// The tool the application starts with: it arranges whole layers on the
// canvas. The viewport's selection layer picks the layers; this tool drags
// them (Alt duplicates them first), nudges them with the arrow keys,
// deletes them with Delete, opens an instance's source graph on a
// double-click, and applies the move, scale and rotation deltas of its
// overlay's handles about the overlay's pivot. Every gesture is one undo
// step, and whatever way a gesture ends it leaves no undo group, capture,
// preview or snapping block open.
//
// Threading: GUI thread only.

#include "studio/parameters/parameter_rows.h"
#include "studio/tools/tool.h"

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <vector>

namespace krel {
class Layer;
class LayerCache;
class SceneCache;
class ViewportController;
struct ToolInformation;
} // namespace krel

namespace krel::standard {

class LayerToolOverlay;

// One layer being dragged or transformed, as it stood when the gesture
// began.
struct LayerToolData
{
    Layer* layer = nullptr;
    // Parameter 3, in the parent's space.
    point_d position {0.0, 0.0};
    // Parameter 6 over 100: a factor per axis.
    point_d scale {0.0, 0.0};
    // Parameter 5, in the layer's own space.
    point_d pivot {0.0, 0.0};
    // Parameter 8 in radians.
    double rotation = 0.0;
    // Global layout bounds; empty until set.
    bounds_d bounds;
    trans_affine pivotTranslation;
    // A move: the parent layer's global transform; a handle interaction:
    // the layer cache's global transform.
    trans_affine firstTransform;
    trans_affine localTransform;
    trans_affine parentTransform;
};

class LayerTool : public WithParameterRows<Tool>
{
    Q_OBJECT
public:
    static const QByteArray TypeName;
    static constexpr unsigned int Features = 15745090;
    enum ParameterId : unsigned int { CoordinateParameter = 0, ResetParameter = 1, PixelParameter = 2 };
    enum ToolCoordinateSpace : int { PivotSpace = 0, CenterSpace = 1 };

    LayerTool();
    ~LayerTool() override;

    static ToolInformation info();

    const std::vector<LayerToolData>& records() const { return m_records; }

    QCursor cursor(CursorStyle style) const override;
    void activated() override;
    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseDoubleClick(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int hoverEnter(const ToolContext& context) override;
    ViewportLayer* createGizmoLayer() override;
    void buildToolbar(ParameterToolbar* toolbar) override;
    void parameterUpdated(Parameter* parameter) override;

    // The hint the tool shows when the pointer enters the canvas.
    static HelpHint toolHint();

    // The steps of a drag and of a handle interaction without the events
    // around them (the slots and hooks call them; benchmarks measure them).
    // Records a move of the caches' layers, leaving out layers with a
    // selected ancestor, and blocks snapping to them.
    void recordMove(const QList<LayerCache*>& caches);
    // Moves the recorded layers by the cursor's travel from the press.
    void moveRecords(ViewportController* viewport, const point_d& press, const point_d& cursor, bool constrain);
    // Records the caches whose layer is one of `layers` for a handle
    // interaction and blocks snapping to them.
    void recordTransform(const QList<LayerCache*>& caches, const QList<Layer*>& layers);
    // Applies handle deltas about the pivot c (scene) to the recorded
    // layers that have a cache in `scene`.
    void applyTransform(SceneCache* scene, const point_d& c, const point_d& scaleDelta, double rotateDelta,
                        const point_d& translateDelta);

signals:
    void coordinateSpaceChanged(krel::standard::LayerTool::ToolCoordinateSpace space);
    void resetPivot();
    void togglePixelSelection(bool on);

public slots:
    void prepareForTransform(krel::standard::LayerToolOverlay* overlay);
    void performTransform(krel::standard::LayerToolOverlay* overlay);
    void transformCompleted(krel::standard::LayerToolOverlay* overlay);

private:
    // Ends whatever a drag left open: group, capture, preview, feedback and
    // snapping blocks. Harmless when nothing is open.
    void finishDrag();
    void liftSnapBlocks();
    void nudge(const ToolContext& context, const point_d& direction);
    void deleteLayers();
    // Records `layer` for a move from `position` and blocks snapping to it;
    // `cache`, when there is one, gives its parent transform and bounds.
    void appendMoveRecord(Layer* layer, const point_d& position, LayerCache* cache);

    std::vector<LayerToolData> m_records;
    QList<Node*> m_moved;
    // A taken press whose release has not come yet.
    bool m_dragging = false;
    bool m_previewing = false;
    // A handle interaction between prepare and completed.
    bool m_transforming = false;
};

} // namespace krel::standard
