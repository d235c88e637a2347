#pragma once
// The remove span node deletes the selected spans each time it is
// evaluated, and by default the points no span uses any more. Its output
// selection is empty: what the spans were is gone.

#include "plugins/shapes/plugin/sheet_nodes.h"

#include "studio/nodes/vector_node_bases.h"

namespace krel {
class Graphic;
class GraphicMask;
} // namespace krel

namespace krel::shapes {

class RemoveSpanNode : public SheetModifierNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int { RemovePointsParameter = 4 };

    RemoveSpanNode();

    void addOwnParameters() override;
    void evaluateGraphic(Graphic* graphic, SceneNodeCache* cache, GraphicMask& input, GraphicMask& output,
                         const EvaluationContext& context) const override;
};

// Removes the spans a span selection names from the graphics of the
// hierarchy of `root`, entry by entry; entries naming a graphic that is not
// there are skipped. With `unusedPoints` the points no span uses any more
// go too. Each changed graphic is tidied and recalculated.
void removeSelectedSpans(Graphic& root, const GraphicMask& spans, bool unusedPoints);

} // namespace krel::shapes
