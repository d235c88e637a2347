#include "studio/document/viewport_guide.h"

namespace krel {

const QString ViewportGuide::GuideDragMime = QStringLiteral("application/x-guide");

ViewportGuide::ViewportGuide(const point_d& position, double angle) : m_position(position), m_angle(angle) {}

QDataStream& operator<<(QDataStream& stream, ViewportGuide* guide)
{
    const ViewportGuide none;
    const ViewportGuide& g = guide ? *guide : none;
    return stream << g.angle() << g.position().x << g.position().y << g.visible() << g.snappable();
}

QDataStream& operator>>(QDataStream& stream, ViewportGuide*& guide)
{
    guide = nullptr;
    double angle = 0;
    double x = 0;
    double y = 0;
    bool visible = true;
    bool snappable = false;
    stream >> angle >> x >> y >> visible >> snappable;
    if (stream.status() != QDataStream::Ok)
        return stream;
    guide = new ViewportGuide(point_d(x, y), angle);
    guide->setVisible(visible);
    guide->setSnappable(snappable);
    return stream;
}

} // namespace krel
