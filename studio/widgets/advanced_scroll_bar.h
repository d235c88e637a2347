#pragma once
// A thin, flat scroll bar whose handle carries a round knob at each end.
// Dragging the handle scrolls as usual; dragging a knob does not scroll but
// reports, pixel by pixel, how far the knob moved (`scaleScrollbar`), so the
// owner can zoom what it scrolls. The knobs show only while scaling is
// allowed.
//
// Threading: GUI thread only.

#include <QScrollBar>

#include <memory>

namespace krel {

class AdvancedScrollBar : public QScrollBar
{
    Q_OBJECT
public:
    explicit AdvancedScrollBar(QWidget* parent = nullptr);
    AdvancedScrollBar(Qt::Orientation orientation, QWidget* parent = nullptr);
    ~AdvancedScrollBar() override;

    void setAllowScaling(bool allow);
    bool allowScaling() const;
    QSize sizeHint() const override;

    // The painted handle and knobs and the knobs' grab areas, in widget
    // coordinates.
    QRect handleRect() const;
    QRect startKnobRect() const;
    QRect endKnobRect() const;
    QRect startKnobHitRect() const;
    QRect endKnobHitRect() const;

    struct Impl;

signals:
    // A knob moved this many pixels: positive when the start knob moves
    // towards the end or the end knob towards the start.
    void scaleScrollbar(int value);

protected:
    void sliderChange(QAbstractSlider::SliderChange change) override;
    void hideEvent(QHideEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    std::unique_ptr<Impl> d;
};

} // namespace krel
