#pragma once
// The window layout file "startup.layout" as a plain record: per window the
// panels of its docks with their dock areas, and the window's saved state.
// The reader takes the whole file and checks every count against the bytes
// left before anything is built from it, so a cut, damaged or hostile file
// is refused as a whole.

#include <QByteArray>
#include <QVector>

namespace krel {

struct LayoutDock {
    QByteArray panelId;
    // Qt's dock widget area: 1 left, 2 right, 4 top, 8 bottom.
    qint32 area = 0;

    bool operator==(const LayoutDock& other) const { return panelId == other.panelId && area == other.area; }
};

struct LayoutWindow {
    QVector<LayoutDock> docks;
    // `QMainWindow::saveState` with version 0.
    QByteArray state;

    bool operator==(const LayoutWindow& other) const { return docks == other.docks && state == other.state; }
};

struct LayoutFile {
    // The reader refuses files larger than this: a layout is a few kilobytes.
    static constexpr qint64 MaximumSize = 16 * 1024 * 1024;

    QVector<LayoutWindow> windows;

    // True when the bytes hold at least one window, every dock area is one
    // of the four and nothing follows the last window; `out` is written
    // only then.
    static bool read(const QByteArray& bytes, LayoutFile* out);
    QByteArray write() const;

    bool operator==(const LayoutFile& other) const { return windows == other.windows; }
};

} // namespace krel
