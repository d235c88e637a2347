#pragma once
// A guide line of a scene: an infinite straight line through a point at an
// angle (0 horizontal, 90 vertical), kept in its scene's guide list and
// saved with it. Setting a field notifies nobody: callers tell the scene
// (`Scene::updateGuide`).

#include "kernel/geometry/primitives.h"

#include <QDataStream>
#include <QList>
#include <QString>

#include <vector>

namespace krel {

class ViewportGuide
{
public:
    static const QString GuideDragMime;

    ViewportGuide(const point_d& position = point_d(0, 0), double angle = 0.0);

    point_d position() const { return m_position; }
    void setPosition(const point_d& position) { m_position = position; }
    double angle() const { return m_angle; }
    void setAngle(double angle) { m_angle = angle; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible) { m_visible = visible; }
    bool snappable() const { return m_snappable; }
    void setSnappable(bool snappable) { m_snappable = snappable; }
    int memoryUsage() const { return 32; }

private:
    point_d m_position;
    double m_angle = 0.0;
    bool m_visible = true;
    bool m_snappable = false;
};

// 26 bytes: angle, position x and y (doubles), visible and snappable. The
// reader makes a new guide (the caller owns it), or null on a short stream.
QDataStream& operator<<(QDataStream& stream, ViewportGuide* guide);
QDataStream& operator>>(QDataStream& stream, ViewportGuide*& guide);

// A guide list as a scene record holds it: a 32-bit count, then that many
// guide records. Reading stops at the first record that fails; a count
// the bytes left cannot hold (26 each) marks the stream corrupt before
// anything is made. The guides read whole are appended to `guides` (the
// caller owns them); true when all were read.
bool readGuideList(QDataStream& stream, std::vector<ViewportGuide*>& guides);
void writeGuideList(QDataStream& stream, const QList<ViewportGuide*>& guides);

} // namespace krel
