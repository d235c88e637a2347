#pragma once
// A strip showing one gradient's colours left to right over the transparency
// checkerboard, whatever the gradient's type, spread or rotation. A press
// opens a gradient dialog on it; every value the dialog reports becomes the
// swatch's gradient and is passed on through `gradientChanged`, and
// `finishedEditing` ends the edit. It writes into no model.
//
// Threading: GUI thread only.

#include "kernel/paint/gradient.h"

#include <QImage>
#include <QWidget>

#include <memory>

namespace krel {

class GradientSwatch : public QWidget
{
    Q_OBJECT
public:
    // The widest and tallest strip the swatch renders.
    static constexpr int MaxDimension = 16384;

    explicit GradientSwatch(const Gradient& gradient = Gradient(), QWidget* parent = nullptr);
    ~GradientSwatch() override;

    Gradient gradient() const;
    // The strip as last rendered.
    QImage strip() const;

public slots:
    // An equal gradient changes nothing; equal means the same stops and
    // steps and also the same interpolation, dither, type, spread, rotation
    // and factor, so that no setting edited in the dialog is dropped.
    void setGradient(const krel::Gradient& gradient);

signals:
    void swatchClicked();
    void gradientChanged(const krel::Gradient& gradient);
    void beganEditing();
    void finishedEditing();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
