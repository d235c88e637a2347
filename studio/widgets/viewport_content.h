#pragma once
// Draws one image through a scale-and-offset transform and owns the zoom
// and pan rules of the raster viewport: the scale stays within 0.01 and 32
// and snaps to 1:1 near it; the offset (in image pixels, (0, 0) centring
// the image) is kept so that the image's edge never leaves the view by more
// than 10 screen pixels. The first resize fits the image.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

#include <QImage>
#include <QWidget>

namespace krel {

class ViewportContent : public QWidget
{
    Q_OBJECT
public:
    explicit ViewportContent(QWidget* parent = nullptr);
    ~ViewportContent() override;

    void setImage(const QImage& image);
    QImage image() const { return m_image; }
    // Fits the image with a margin into the view, never zooming in beyond
    // 1:1, and centres it. Nothing happens before an image is set.
    void zoomToFit();
    void setScale(double scale);
    // Clamped into the allowed range; `offsetWasSet` carries the value
    // asked for. Ignored while there is no image (the range is empty).
    void setOffset(const point_base<double>& offset);
    // Zooms to `linear` squared, keeping the image point `anchor` under the
    // same screen point as far as the offset range allows.
    void setLinearScale(double linear, const point_base<double>& anchor);
    void updateTransform();

    double scale() const { return m_scale; }
    double linearScale() const;
    point_d offset() const { return m_offset; }
    // Maps image pixels to widget pixels.
    trans_affine transform() const { return m_transform; }
    // The image bounds as doubles; the empty bounds without an image.
    bounds_d bounds() const;

signals:
    void offsetWasSet(const krel::point_d& offset);
    void scaleWasSet(double scale);
    void boundsChanged(const krel::bounds_d& bounds);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QImage m_image;
    trans_affine m_transform;
    double m_scale = 1.0;
    bounds_i m_imageBounds;
    bounds_i m_viewBounds;
    point_d m_offset;
    int m_centerX = 0;
    int m_centerY = 0;
    bool m_fitPending = true;
};

} // namespace krel
