#pragma once
// The insert point node cuts every selected span at a stored percentage of
// its curve parameter, one new point per span. Its modifier keeps the
// percentage on the point of the pressed span nearest the pointer,
// measured on a copy of the graphic taken at the press, so the edit the
// node makes upstream of the live graphic never moves the span under the
// pointer.

#include "plugins/shapes/edits/drawing_support.h"

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

#include "kernel/geometry/trans_affine.h"

#include <memory>

namespace krel::shapes {

class InsertPointNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { PercentageParameter = 4 };

    InsertPointNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

class InsertPointModifier : public DrawingModifier
{
public:
    explicit InsertPointModifier(Node* node);
    ~InsertPointModifier() override;

    int mousePressEvent(const ToolContext& context) override;
    void mouseMoveEvent(const ToolContext& context) override;
    int mouseReleaseEvent(const ToolContext& context) override;

private:
    // The curve parameter of the copied span's point nearest the pointer.
    double parameterAt(const ToolContext& context) const;

    trans_affine m_toLocal;
    std::uint32_t m_spanIndex = NoIndex;
    std::unique_ptr<Graphic> m_graphicCopy;
};

} // namespace krel::shapes
