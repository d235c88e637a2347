#pragma once
// The mirror node adds the reflection of its input (or of the masked
// points) across a mirror line, and can weld the input's end points to
// their reflections where they meet on the line and join the free ends to
// their reflections with new spans, so that half a shape becomes a whole
// one. MirrorLayer shows the line as a crosshair with a rotation ring.

#include "plugins/shapes/generators/point_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

namespace krel {
class CrosshairGizmo;
class RingGizmo;
} // namespace krel

namespace krel::shapes {

class VirudiMirrorNode : public ParameterSheetNode<MaskedVirudiModifierNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        PointParameter = 4,
        AngleParameter = 5,
        WeldParameter = 6,
        JoinModeParameter = 7,
        AlignParameter = 8,
        JoinMaskParameter = 9,
        WeldToleranceParameter = 10,
    };
    enum JoinMode : int { DoNotJoin = 0, JoinWithCurve = 1, JoinWithLine = 2, WeldOnly = 3, WeldAndJoin = 4 };
    // Records of versions 1 and 2 lack the join settings; they are added
    // when such a record is read.
    static constexpr unsigned int FormatVersion = 3;

    VirudiMirrorNode();

    // The reflection across the line through `point` at `angle` degrees
    // (0 is a vertical line).
    static trans_affine reflection(const point_d& point, double angle);

    void addOwnParameters() override;
    void initialConnect(Port* port) override;
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void readFromStream(QDataStream& stream, const ReadInfo& info) override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;

    // Puts the mirror line through the first and the last point of the
    // node's stored selection; false (nothing changed) without a cache or
    // with fewer than two selected points.
    bool alignToSelection();

protected:
    std::shared_ptr<PreparedMaskState> makePrepared(NodeCache* cache) const override;

private:
    void addJoinMaskParameter();
    void addJoinSettings(const QStringList& modes, int mode);
};

// The crosshair is the point handle of the mirror point, turned by the
// angle; the ring around it turns the line (Shift: in steps of 15 degrees).
class MirrorLayer : public PointHandlesLayer
{
    Q_OBJECT
public:
    explicit MirrorLayer(SceneNodeCache* cache);

    void layoutGizmos() override;
    void interactionBegan(ToolGizmo* gizmo) override;
    void gizmoModified(GizmoMouseEvent* event) override;

    RingGizmo* ring = nullptr;
    CrosshairGizmo* crosshair = nullptr;

private:
    double m_startAngle = 0.0;
};

} // namespace krel::shapes
