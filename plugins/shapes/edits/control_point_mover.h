#pragma once
// Moves one Bezier handle of a span by an offset from where it stood when
// the mover was set up, optionally turning the handle on the other side of
// the same point so that the pair keeps the angle between them and the
// other handle its length. Where no single other span meets at the point,
// the other handle is the graphic's pending handle of its active point.

#include "kernel/geometry/primitives.h"

#include <cstdint>

namespace krel {
class Graphic;
} // namespace krel

namespace krel::shapes {

class ControlPointMover
{
public:
    enum HandleType : int { OutputHandle = 0, InputHandle = 1, TemporaryHandle = 2 };

    explicit ControlPointMover(Graphic& graphic);

    void initialize(std::uint32_t spanIndex, HandleType type);
    void move(const point_d& offset, bool link);

    std::uint32_t partnerSpan() const { return m_partnerSpan; }

private:
    Graphic& m_graphic;
    std::uint32_t m_spanIndex = 0;
    std::uint32_t m_partnerSpan = 0xffffffffu;
    HandleType m_type = OutputHandle;
    point_d m_initialHandle {0.0, 0.0};
    double m_angleOffset = 0.0;
    double m_partnerLength = 0.0;
};

} // namespace krel::shapes
