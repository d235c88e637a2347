/*
 * Stores guide lines as fixed-size records and reads them back as heap objects that the caller
 * owns. The list functions put a count in front and use the single-guide operators for each entry.
 * Field order must stay the same in both operators.
 */
#include "studio/document/viewport_guide.h"

#include <QIODevice>

namespace krel {

const QString ViewportGuide::GuideDragMime = QStringLiteral("application/x-guide");

ViewportGuide::ViewportGuide(const point_d& position, double angle) : m_position(position), m_angle(angle) {}

QDataStream& operator<<(QDataStream& stream, ViewportGuide* guide)
{
    // A null guide is written as a default one, so the record keeps its size and the list count
    // stays true.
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

namespace {

// Three doubles of 8 bytes and two one-byte flags; adjust it together with the operators.
const qint64 kGuideRecordBytes = 26;

} // namespace

bool readGuideList(QDataStream& stream, std::vector<ViewportGuide*>& guides)
{
    quint32 count = 0;
    stream >> count;
    if (stream.status() != QDataStream::Ok)
        return false;
    QIODevice* device = stream.device();
    // Widened to 64 bits because a large count times 26 overflows 32. Sequential devices skip this
    // test.
    if (device && !device->isSequential() && qint64(count) * kGuideRecordBytes > device->bytesAvailable()) {
        stream.setStatus(QDataStream::ReadCorruptData);
        return false;
    }
    for (quint32 i = 0; i < count; ++i) {
        ViewportGuide* guide = nullptr;
        stream >> guide;
        // Guides appended before the failure stay in the list for the caller to free.
        if (!guide)
            return false;
        guides.push_back(guide);
    }
    return true;
}

void writeGuideList(QDataStream& stream, const QList<ViewportGuide*>& guides)
{
    stream << quint32(guides.size());
    for (ViewportGuide* g : guides)
        stream << g;
}

} // namespace krel
