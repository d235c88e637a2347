/*
 * Drags a Bezier handle and, if linked, swings the handle opposite it round their common point.
 * initialize has to run before move: it records the starting handle, the partner's length and the
 * angle between the two, and move derives both handles from these records. The graphic is held by
 * reference and must outlive the mover.
 */
#include "plugins/shapes/edits/control_point_mover.h"

#include "kernel/graphic/graphic.h"

#include <cmath>
#include <vector>

namespace krel::shapes {

ControlPointMover::ControlPointMover(Graphic& graphic) : m_graphic(graphic) {}

void ControlPointMover::initialize(std::uint32_t spanIndex, HandleType type)
{
    m_spanIndex = spanIndex;
    m_partnerSpan = NoIndex;
    m_type = type;
    if (type != OutputHandle && type != InputHandle)
        return;
    if (spanIndex >= m_graphic.spanCount)
        return;
    const Span span = m_graphic.spanAtIndex(spanIndex);
    const std::uint32_t point = type == OutputHandle ? span.startPoint : span.endPoint;
    const std::vector<Span> meeting = static_cast<const Graphic&>(m_graphic).spansWithPoint(point);
    // Only with exactly two spans at the point is the partner unambiguous. At an open end or a
    // branch it stays NoIndex, and the graphic's temporary handle takes its place.
    if (meeting.size() == 2)
        m_partnerSpan = meeting[0].globalIndex != spanIndex ? meeting[0].globalIndex : meeting[1].globalIndex;

    const bool partnered = m_partnerSpan < m_graphic.spanCount;
    vector_d handle;
    vector_d partner;
    if (type == OutputHandle) {
        handle = span.controlOut;
        partner = partnered ? m_graphic.spanAtIndex(m_partnerSpan).controlIn : vector_d(m_graphic.temporaryHandle());
    } else {
        handle = span.controlIn;
        partner = partnered ? m_graphic.spanAtIndex(m_partnerSpan).controlOut : vector_d(m_graphic.temporaryHandle());
    }
    // With the handle at 0 degrees and the partner at 180, the offset is -180. Turning the handle
    // to 90 then puts the partner at 90 + 180 = 270, still opposite.
    m_angleOffset = std::atan2(handle.y, handle.x) - std::atan2(partner.y, partner.x);
    m_partnerLength = partner.length();
    m_initialHandle = point_d(handle.x, handle.y);
}

void ControlPointMover::move(const point_d& offset, bool link)
{
    if (m_spanIndex >= m_graphic.spanCount)
        return;
    if (m_type == OutputHandle || m_type == InputHandle) {
        Span& span = m_graphic.spanAtIndex(m_spanIndex);
        // The offset is added to the handle's starting value, so callers pass the whole drag
        // distance each time, not the step since the last call.
        const vector_d moved(m_initialHandle.x + offset.x, m_initialHandle.y + offset.y);
        if (m_type == OutputHandle)
            span.controlOut = moved;
        else
            span.controlIn = moved;
        if (link) {
            const double a = std::atan2(moved.y, moved.x) - m_angleOffset;
            const vector_d partner(m_partnerLength * std::cos(a), m_partnerLength * std::sin(a));
            if (m_partnerSpan < m_graphic.spanCount) {
                Span& other = m_graphic.spanAtIndex(m_partnerSpan);
                if (m_type == OutputHandle)
                    other.controlIn = partner;
                else
                    other.controlOut = partner;
            } else {
                m_graphic.setTemporaryHandle(point_d(partner.x, partner.y));
            }
        }
    }
    m_graphic.recalculate();
}

} // namespace krel::shapes
