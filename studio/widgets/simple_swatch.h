#pragma once
// A plain rectangle of one colour, over a checkerboard where the colour is
// translucent. Its owner sets the colour; it writes into nothing.

#include "kernel/raster/color.h"

#include <QWidget>

#include <memory>

namespace krel {

class SimpleSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit SimpleSwatch(const Color& color = Color(), QWidget* parent = nullptr);
    ~SimpleSwatch() override;

    Color color() const;

public slots:
    // An equal colour (channels and alpha, not the form) changes nothing.
    void setColor(krel::Color color);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
