/*
 * Converts window layouts to and from a QDataStream byte form: a window count, then for each
 * window its dock count, its docks and its state. read and write must keep the same field order
 * and integer widths. Reading fills a local record and copies it out only at the very end.
 */
#include "studio/gui/layout_file.h"

#include <QDataStream>

namespace krel {

namespace {

// The least bytes a record can take: a window is its dock count and the
// length of its state; a dock is the length of its id and its area.
constexpr qint64 kWindowBytes = 8;
constexpr qint64 kDockBytes = 8;

qint64 bytesLeft(const QDataStream& stream, const QByteArray& bytes)
{
    return qint64(bytes.size()) - stream.device()->pos();
}

// Exactly one side is allowed, so a combination such as 3 (left and right) is refused.
bool isDockArea(qint32 area)
{
    return area == 1 || area == 2 || area == 4 || area == 8;
}

} // namespace

bool LayoutFile::read(const QByteArray& bytes, LayoutFile* out)
{
    if (!out || bytes.size() > MaximumSize)
        return false;
    QDataStream in(bytes);
    qint32 windowCount = 0;
    in >> windowCount;
    // In a 24-byte file, 20 bytes remain after this count, room for at most 2 windows; a count of
    // 3 fails before the loop.
    if (in.status() != QDataStream::Ok || windowCount <= 0 || windowCount > bytesLeft(in, bytes) / kWindowBytes)
        return false;
    LayoutFile file;
    for (qint32 i = 0; i < windowCount; ++i) {
        qint32 dockCount = 0;
        in >> dockCount;
        if (in.status() != QDataStream::Ok || dockCount < 0 || dockCount > bytesLeft(in, bytes) / kDockBytes)
            return false;
        LayoutWindow window;
        for (qint32 j = 0; j < dockCount; ++j) {
            LayoutDock dock;
            in >> dock.panelId >> dock.area;
            if (in.status() != QDataStream::Ok || !isDockArea(dock.area))
                return false;
            window.docks.append(dock);
        }
        in >> window.state;
        if (in.status() != QDataStream::Ok)
            return false;
        file.windows.append(window);
    }
    if (!in.atEnd())
        return false;
    *out = file;
    return true;
}

// A layout without windows is written as a zero count, which read refuses.
QByteArray LayoutFile::write() const
{
    QByteArray bytes;
    QDataStream out(&bytes, QIODevice::WriteOnly);
    out << qint32(windows.size());
    for (const LayoutWindow& window : windows) {
        out << qint32(window.docks.size());
        for (const LayoutDock& dock : window.docks)
            out << dock.panelId << dock.area;
        out << window.state;
    }
    return bytes;
}

} // namespace krel
