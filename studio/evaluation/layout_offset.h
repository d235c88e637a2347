#pragma once
// The space kept around a layer's content, set by its layout constraints.

#include <QDataStream>

namespace krel {

struct LayoutOffset
{
    LayoutOffset() = default;
    explicit LayoutOffset(double all) : top(all), bottom(all), left(all), right(all) {}
    LayoutOffset(double t, double b, double l, double r) : top(t), bottom(b), left(l), right(r) {}

    double top = 0.0;
    double bottom = 0.0;
    double left = 0.0;
    double right = 0.0;

    friend bool operator==(const LayoutOffset& a, const LayoutOffset& b)
    {
        return a.top == b.top && a.bottom == b.bottom && a.left == b.left && a.right == b.right;
    }
    friend bool operator!=(const LayoutOffset& a, const LayoutOffset& b) { return !(a == b); }
};

// Version (qint16, 1), then top, bottom, left, right as doubles. The reader
// skips the version.
QDataStream& operator<<(QDataStream& stream, const LayoutOffset& offset);
QDataStream& operator>>(QDataStream& stream, LayoutOffset& offset);

} // namespace krel
