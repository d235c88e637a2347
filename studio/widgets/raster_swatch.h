#pragma once
// A thumbnail of one raster over the transparency checkerboard. A press
// opens the raster input dialog; a raster it creates becomes the swatch's
// and is reported through `rasterChanged`. The scaled thumbnail is kept
// until the raster or the swatch's size changes.
//
// Threading: GUI thread only.

#include "kernel/raster/raster.h"

#include <QWidget>

#include <memory>

namespace krel {

class RasterSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit RasterSwatch(const Raster& raster = Raster(), QWidget* parent = nullptr);
    ~RasterSwatch() override;

    Raster raster() const;

public slots:
    void setRaster(const krel::Raster& raster);

signals:
    void swatchClicked();
    void rasterChanged(const krel::Raster& raster);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
