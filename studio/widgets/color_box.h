#pragma once
// A two-dimensional colour field: for the hue of its colour, saturation
// from left to right and value from top to bottom. Clicking or dragging
// sets saturation and value and reports the colour through `colorChange`.
// The image depends only on the hue, so it is rendered only when the hue
// can have changed (`setValue`, resize), never while dragging.

#include "kernel/raster/color.h"

#include <QImage>
#include <QWidget>

namespace krel {

class ColorBox : public QWidget
{
    Q_OBJECT
public:
    explicit ColorBox(QWidget* parent = nullptr);

    Color value() const { return m_color; }
    // Kept in HSV; re-renders the image; emits nothing.
    void setValue(const Color& color);
    void renderBox();

    const QImage& image() const { return m_image; }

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
    void pickAt(const QPoint& pos);

    QImage m_image;
    Color m_color;
};

} // namespace krel
