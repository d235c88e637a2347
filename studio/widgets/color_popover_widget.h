#pragma once
// The floating panel a tool bar swatch opens: for the fill swatch a
// material fill widget of the interior fill with "Fill Open Paths", for the
// stroke swatch a fill widget of the stroke's paint and a stroke editor.
// Every change goes at once into the default material and onto the
// selected nodes, inside one undo capture that lasts while the pop-over is
// open. It opens over its swatch and stays inside the screen. It closes
// itself shortly after the mouse leaves it, but not while one of its menus
// or drop-down lists is open, and at once on Escape; closing deletes it.
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"
#include "kernel/paint/material.h"
#include "kernel/paint/pattern.h"
#include "kernel/paint/stroke.h"
#include "kernel/raster/color.h"

#include <QWidget>

#include <memory>

class QTimer;

namespace krel {

class ToolbarSwatch;

class ColorPopoverWidget : public QWidget
{
    Q_OBJECT
public:
    ColorPopoverWidget(ToolbarSwatch* swatch, QWidget* parent = nullptr);
    ~ColorPopoverWidget() override;

    // The material as edited so far.
    Material material() const;
    QSize sizeHint() const override;
    // The timer that closes the pop-over once the mouse has left it or one
    // of its lists has closed; active while that close is pending.
    const QTimer* closeTimer() const;
    // Opened leftwards from its swatch, which stands too near the screen's
    // right edge for it to open rightwards.
    bool isMirrored() const;
    bool eventFilter(QObject* watched, QEvent* event) override;

public slots:
    void fillColorUpdated(krel::Color color);
    void fillGradientUpdated(krel::Gradient gradient);
    void fillTypeUpdated(krel::FillType type);
    void fillPatternUpdated(krel::Pattern pattern);
    void strokeColorUpdated(krel::Color color);
    void strokeGradientUpdated(krel::Gradient gradient);
    void strokeTypeUpdated(krel::FillType type);
    void strokePatternUpdated(krel::Pattern pattern);
    void strokeUpdated(krel::Stroke stroke);
    void autoCloseUpdated(bool on);
    void menuOpened();
    void menuClosed();
    void resizedSlot();

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void apply();
    void placeOnScreen();
    bool closesOnEscape(QObject* watched, QEvent* event) const;
    bool isOwnWidget(QObject* watched) const;
    bool handsKeyToField(QObject* watched, QEvent* event);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
