#pragma once
// The tool bar's fill or stroke swatch: the current default material drawn
// on a rectangle (the fill, or the stroke as a frame). A press opens the
// colour pop-over, which edits that material for new shapes and for the
// selection. The swatch writes no model, only the default material.
//
// Threading: GUI thread only.

#include "kernel/paint/material.h"
#include "kernel/raster/color.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <memory>

namespace krel {

class ToolbarSwatch : public QWidget
{
    Q_OBJECT
public:
    enum SwatchMode { Fill = 0, Stroke = 1 };

    // Shows a pop-over and closes any other; the GUI shell installs it
    // (its pop-over slot). Without it the pop-over is shown on its own.
    using PopoverShower = std::function<void(QWidget* popover)>;
    static void installPopoverShower(PopoverShower shower);

    explicit ToolbarSwatch(SwatchMode mode, QWidget* parent = nullptr);
    ~ToolbarSwatch() override;

    SwatchMode mode() const;
    Material material() const;
    // The rendered picture, drawn 4 pixels in from the widget's corner.
    QImage swatchImage() const;
    void renderSwatch();

public slots:
    void setColor(krel::Color color);
    void materialUpdated(const krel::Material& material);

signals:
    // Declared for owners that connect to it; the swatch opens its
    // pop-over itself.
    void clicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
