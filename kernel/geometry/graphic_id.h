#pragma once
// The identity of a graphic inside a hierarchy: the graphic's own QUuid and
// the child indices from the root down to it.

#include <QDataStream>
#include <QMetaType>
#include <QUuid>

#include <cstdint>
#include <vector>

namespace krel {

struct GraphicId {
    QUuid uuid;
    std::vector<std::uint32_t> path;

    GraphicId() = default;
    explicit GraphicId(const QUuid& u) : uuid(u) {}
    GraphicId(const QUuid& u, std::vector<std::uint32_t> p) : uuid(u), path(std::move(p)) {}

    // The null id: null QUuid and an empty path.
    bool isNull() const { return uuid.isNull() && path.empty(); }

    friend bool operator==(const GraphicId& a, const GraphicId& b) { return a.uuid == b.uuid && a.path == b.path; }
    friend bool operator!=(const GraphicId& a, const GraphicId& b) { return !(a == b); }
};

// Record: QUuid, int32 element count, int32 elements. The reader replaces
// the QUuid and appends the elements; a negative count or a stream that ends
// early marks the stream corrupt or past its end and appends nothing more.
QDataStream& operator<<(QDataStream& s, const GraphicId& id);
QDataStream& operator>>(QDataStream& s, GraphicId& id);

} // namespace krel

Q_DECLARE_METATYPE(krel::GraphicId)
