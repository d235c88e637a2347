#pragma once
// A colour rectangle with a small hue ring in its lower-left corner. A press
// opens the colour selector dialog for its colour and follows the dialog:
// every edit arrives as `colorChanged`, a cancel brings the starting colour
// back the same way, and `finishedEditing` ends the edit. It writes into no
// model; its owner listens to its signals.
//
// Threading: GUI thread only.

#include "kernel/raster/color.h"

#include <QPixmap>
#include <QWidget>

#include <memory>

namespace krel {

class ColorWheelSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit ColorWheelSwatch(const Color& color = Color(), QWidget* parent = nullptr);
    ~ColorWheelSwatch() override;

    Color color() const;
    // The 18 x 18 hue ring drawn at construction.
    QPixmap wheelIcon() const;

public slots:
    // An equal colour (channels and alpha, not the form) changes nothing.
    void setColor(krel::Color color);

signals:
    void swatchClicked();
    void beganEditing();
    void finishedEditing();
    void colorChanged(krel::Color color);
    // Declared for owners that connect it; the swatch does not emit it.
    void wheelClicked();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
