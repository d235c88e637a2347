#pragma once
// The hue ring and saturation/lightness triangle of the colour selector.
//
// The wheel keeps its own hue, saturation and lightness and reports every
// change made by the mouse as a whole HSL colour through `colorChange`;
// a gesture is bracketed by `beginEditing` and `endEditing`. It writes
// into nothing: its owner applies the colour.
//
// Painting computes no colours. The ring is a pixmap rebuilt per size; the
// triangle is an image rasterised with AGG, rebuilt only when the hue
// changes, on `setValue` and on resize. The AGG pipeline lives as long as
// the wheel so that its cell and span buffers are reused between renders.

#include "kernel/raster/color.h"

#include <QPixmap>
#include <QPolygonF>
#include <QWidget>

#include <memory>

class QImage;

namespace krel {

class ColorWheel : public QWidget
{
    Q_OBJECT
public:
    explicit ColorWheel(QWidget* parent = nullptr);
    ~ColorWheel() override;

    // HSL, each channel clamped to 0..1, alpha always 1.
    Color value() const;
    // Emits nothing; the colour's alpha is not kept.
    void setValue(const Color& color);

    // `p` is relative to the wheel's centre.
    void wheelPress(const QPointF& p);
    void trianglePress(const QPointF& p);

    void renderWheel();
    void renderTriangle();

    // The state as held, for owners and checks: the hue in degrees (a
    // press straight right of the centre gives 360), the ring's radii.
    double hue() const { return m_hue; }
    double saturation() const { return m_saturation; }
    double lightness() const { return m_lightness; }
    double outerRadius() const { return m_outerRadius; }
    double innerRadius() const { return m_innerRadius; }
    const QImage& triangleImage() const;

signals:
    void colorChange(krel::Color color);
    void beginEditing();
    void endEditing();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void attachBuffer();
    void hueFromPoint(const QPointF& p);
    void saturationLightnessFromPoint(const QPointF& p);
    QPointF centre() const { return QPointF(m_centreX, m_centreY); }

    struct Pipeline;

    QPixmap m_ring;
    std::unique_ptr<QImage> m_triangle;
    double m_centreX = 0.0;
    double m_centreY = 0.0;
    QPolygonF m_outline;
    std::unique_ptr<Pipeline> m_pipeline;
    int m_dragMode = 0;
    double m_outerRadius = 0.0;
    double m_innerRadius = 0.0;
    double m_hue = 0.0;
    double m_saturation = 1.0;
    double m_lightness = 1.0;
    double m_xL = 0.0;
    double m_yB = 0.0;
};

} // namespace krel
