#pragma once
// Selects components of a vector graphic by index from a typed pattern of
// indices and index ranges ("0 2 5-9"), the same indices in every graphic
// of the hierarchy.

#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/parameter_rows.h"
#include "studio/plugins/node_information.h"

#include <QString>

#include <cstdint>

namespace krel {
namespace calc {

class MaskPatternNode : public WithParameterRows<VirudiMaskGeneratorNode>
{
public:
    static const QByteArray IdType;
    enum : unsigned int { PatternParameter = 5, ComponentTypeParameter = 6 };

    MaskPatternNode();
    static NodeInformation info();

    void init() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateGraphic(Graphic* graphic, NodeCache* cache, GraphicMask& mask,
                         const EvaluationContext& context) const override;

    // Selects in `mask` what `pattern` names: tokens separated by single
    // spaces, each an index or two indices joined by "-" (a range, either
    // way round). Unreadable tokens are skipped. Indices are not bounded
    // by `count`, which is not used.
    void fillMask(ComponentMask& mask, std::uint32_t count, const QString& pattern) const;

    // The component kind of an option index; none for an unknown index.
    static Component componentForIndex(int index);
};

} // namespace calc
} // namespace krel
