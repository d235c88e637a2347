#pragma once
// The length and span count of one segment of the graphic on the input,
// which is handed on unchanged.

#include "plugins/calc/nodes/calc_node_support.h"

#include "studio/plugins/node_information.h"

namespace krel {
namespace calc {

class QuerySegmentNode : public RowsGroupParameterNode
{
public:
    static const QByteArray IdType;
    enum : unsigned int {
        LengthParameter = 2,
        PointCountParameter = 3,
        SelectedSegmentParameter = 5,
    };
    enum : unsigned int { InputPort = 0, OutputPort = 1 };

    QuerySegmentNode();
    static NodeInformation info();

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;
};

} // namespace calc
} // namespace krel
