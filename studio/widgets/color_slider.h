#pragma once
// A slider over one channel of a colour: its track shows the channel's
// range as a gradient over a checkerboard, a two-pixel line marks the
// value (0..1). Clicking or dragging sets the value and reports it through
// `valueChange`; a gesture is bracketed by `beginEditing`/`endEditing`.

#include "kernel/raster/color.h"

#include <QBrush>
#include <QRect>
#include <QWidget>

namespace krel {

class ColorSlider : public QWidget
{
    Q_OBJECT
public:
    // The channel and the colour form the slider works in.
    enum ColorMode : int {
        RgbRed = 0,
        RgbBlue = 1,
        RgbGreen = 2,
        RgbAlpha = 3,
        HsvHue = 4,
        HsvSaturation = 5,
        HsvValue = 6,
        HsvAlpha = 7,
        HslHue = 8,
        HslSaturation = 9,
        HslLightness = 10,
        HslAlpha = 11,
    };

    ColorSlider(const Color& color, ColorMode mode, double value, QWidget* parent = nullptr);
    // Only the mode, the value and the orientation: no checker texture,
    // no size limits, default colours.
    ColorSlider(ColorMode mode, double value, QWidget* parent = nullptr);

    // Takes the track colours and the value from `color`; emits nothing.
    void setColor(const Color& color);
    void setColors(const Color& start, const Color& second);

    double value() const { return m_value; }
    // Clamped to 0..1; a value equal to the current one changes nothing.
    void setValue(const double& value);

    // Negative: half the track's thickness (fully rounded ends).
    void setTrackRadius(int radius);
    int trackRadius() const { return m_trackRadius; }

    void setOrientation(Qt::Orientation orientation);
    Qt::Orientation orientation() const { return m_orientation; }

    // Maps a widget point to the value as a press does.
    void handleMouse(const QPoint& pos);

    ColorMode colorMode() const { return m_mode; }
    QRect trackRect() const { return m_track; }
    // The radius the track is painted with.
    int trackRadiusInUse() const { return m_radiusInUse; }

signals:
    void valueChange(double value);
    void beginEditing();
    void endEditing();
    // Declared for owners that connect it; the slider does not emit it.
    void colorChange(krel::Color color);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    Color::ColorFormat modeFormat() const;
    int automaticRadius() const;

    int m_marginX = 3;
    int m_marginY = 3;
    QRect m_track;
    int m_trackRadius = -1;
    int m_radiusInUse = 0;
    QBrush m_checker;
    Color m_start;
    Color m_second;
    Color m_third;
    double m_value = 0.0;
    ColorMode m_mode = RgbRed;
    Qt::Orientation m_orientation = Qt::Horizontal;
};

} // namespace krel
