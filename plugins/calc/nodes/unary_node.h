#pragma once
// A parameter node with one input (2) and one output (3) computed from it
// alone. The kinds differ only in the value kind and the operation.

#include "plugins/calc/nodes/calc_node_support.h"
#include "studio/graph/parameter_node.h"
#include "studio/parameters/parameter_rows.h"

namespace krel {
namespace calc {

class UnaryNode : public CacheComputedNode<WithParameterRows<ParameterNode>>
{
public:
    enum : unsigned int { InputParameter = 2, OutputParameter = 3 };

    void addOwnParameters() override;
    void layoutParameters(NodeCache* cache, ParameterLayout* layout) override;
    void evaluateValues(NodeCache* cache) const override;

protected:
    enum class Operand { Number, TruthValue };

    UnaryNode(const QByteArray& type, Operand operand);

    // The output for the input as `cache` holds it.
    virtual QVariant operation(NodeCache* cache) const = 0;

private:
    Operand m_operand;
};

} // namespace calc
} // namespace krel
