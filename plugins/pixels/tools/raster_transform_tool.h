#pragma once
// A tool that moves the selected pixels of the selected raster nodes by
// dragging: it drives the "Position" of the selected transform-pixels
// nodes, or of new ones appended to the selected nodes, and moves the
// scene's pixel selection along. The plug-in keeps it unregistered; only
// its factory makes it.
//
// Threading: GUI thread only.

#include "plugins/pixels/tools/pixel_move.h"

#include "studio/tools/tool.h"

#include <QList>

namespace krel::pixels {

class RasterTransformTool : public Tool
{
    Q_OBJECT
public:
    static const QByteArray TypeName;

    RasterTransformTool();
    // The caller owns the tool.
    static Tool* createTool();

    QCursor cursor(CursorStyle style) const override;
    int mouseDown(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;

    const QList<PixelMoveTarget>& targets() const { return m_targets; }

private:
    QList<PixelMoveTarget> m_targets;
};

} // namespace krel::pixels
