#pragma once
// The raster selection tool's viewport layer: while a shape is dragged it
// outlines the rectangle, lasso or ellipse with marching ants. It draws
// nothing for a click, in paint mode (the painted selection shows itself)
// and while the selection or its pixels are moved.
//
// Threading: GUI thread only.

#include "studio/viewport/viewport_layer.h"

#include <QPointer>

namespace krel::pixels {

class RasterSelectTool;

class RasterSelectLayer : public ViewportLayer
{
    Q_OBJECT
public:
    static const QByteArray LayerId;

    explicit RasterSelectLayer(RasterSelectTool* tool);
    ~RasterSelectLayer() override;

    bool contains(const point_i& point) const override;
    bool isInteractive() const override;
    int hoverEnterEvent(ViewportMouseEvent* event) override;
    int hoverMoveEvent(ViewportMouseEvent* event) override;
    int hoverLeaveEvent(ViewportMouseEvent* event) override;
    void paint(QPainter* painter, row_accessor<unsigned char> rows, const trans_affine& transform,
               const bounds_d& rect) override;

    RasterSelectTool* tool() const;

public slots:
    void toolChanged();

private:
    QPointer<RasterSelectTool> m_tool;
};

} // namespace krel::pixels
