#pragma once
// The clone node: copies of its input in a rectangular grid or around a
// circle, either as children or merged into one graphic, with a crosshair
// for the position and handles for the grid size or the circle radius.

#include "plugins/shapes/generators/centre_handles_layer.h"
#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel::shapes {

class VirudiCloneNode : public ParameterSheetNode<SceneNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { InputPort = 0, OutputPort = 1 };
    enum : unsigned int {
        ModeParameter = 2,
        PositionParameter = 3,
        PreRotateParameter = 4,
        PreTranslateParameter = 5,
        GridWidthParameter = 6,
        GridHeightParameter = 7,
        WidthCountParameter = 8,
        HeightCountParameter = 9,
        RadiusParameter = 10,
        CircleCountParameter = 11,
        StartAngleParameter = 12,
        AlignParameter = 13,
        MergeParameter = 14,
    };
    enum Mode : int { GridMode = 0, CircleMode = 1 };

    VirudiCloneNode();

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluate(NodeCache* cache, const EvaluationContext& context) const override;
    // `upstream` is the graphic on the first input.
    void initDefaultConnection(void* upstream, NodeCache* cache) override;
    NodeGizmoLayer* createGizmoLayer(SceneNodeCache* cache) override;
};

// The position crosshair with the width, height and radius handles as its
// children, placed in the crosshair's frame: the grid handles at half the
// grid's width and height, the radius handle at the radius.
class VirudiCloneLayer : public CentreHandlesLayer
{
    Q_OBJECT
public:
    explicit VirudiCloneLayer(SceneNodeCache* cache);

    PointGizmo* width = nullptr;
    PointGizmo* height = nullptr;
    PointGizmo* radius = nullptr;

protected:
    void layoutHandles(SceneNodeCache& values) override;
    void handleDragged(SceneNodeCache& values, ToolGizmo* handle, GizmoMouseEvent& event) override;
};

} // namespace krel::shapes
