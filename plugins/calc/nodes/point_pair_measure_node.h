#pragma once
// The kinds that measure one number between two points: the points are
// exposed inputs at the origin, the number is an output.

#include "plugins/calc/nodes/calc_node_support.h"

#include "kernel/geometry/primitives.h"

#include <cstddef>

namespace krel {
namespace calc {

class PointPairMeasureNode : public RowsGroupParameterNode
{
public:
    enum : unsigned int { FirstPointParameter = 2, SecondPointParameter = 3, MeasureParameter = 4 };

    void addOwnParameters() override;
    void evaluateValues(NodeCache* cache) const override;

protected:
    template <std::size_t N>
    PointPairMeasureNode(const ParameterRow (&rows)[N], const QByteArray& type) : RowsGroupParameterNode(rows, type, 0)
    {
    }

    // The number from `first` to `second`.
    virtual double measure(const point_d& first, const point_d& second) const = 0;
};

} // namespace calc
} // namespace krel
