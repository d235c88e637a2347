#pragma once
// A ruler along one edge of a viewport canvas, marked in scene units as the
// canvas shows them: it follows the controller's zoom, pan and shown scene,
// and a press dragged off it pulls a new guide into the canvas (from the
// top ruler a horizontal one, from the left ruler a vertical one) through a
// guide drag that the controller's drop handling places.
//
// Threading: GUI thread only.

#include <QPoint>
#include <QPointer>
#include <QVector>
#include <QWidget>

class QMimeData;

namespace krel {
namespace viewport {

class ViewportCanvas;

// The drag data of a new guide: one 32-bit orientation in a data stream,
// non-zero for a vertical guide, zero for a horizontal one. The caller owns
// it.
QMimeData* makeGuideDragData(bool vertical);

class ViewportRuler : public QWidget
{
    Q_OBJECT
public:
    // Across the ruler, in pixels.
    static constexpr int Thickness = 18;

    struct Tick
    {
        // The scene coordinate the tick marks.
        double value = 0.0;
        // Where it lies along the ruler, in the ruler's pixels.
        double position = 0.0;
        // Major ticks are long and labelled.
        bool major = false;
    };

    // Horizontal: along the canvas's top edge, marking scene x; vertical:
    // along its left edge, marking scene y.
    ViewportRuler(Qt::Orientation orientation, ViewportCanvas* canvas, QWidget* parent = nullptr);
    ~ViewportRuler() override;

    Qt::Orientation orientation() const;
    // The guides this ruler pulls are vertical (the left ruler's).
    bool pullsVerticalGuides() const;

    // The scene units between two labelled ticks at the canvas's present
    // scale: a 1, 2 or 5 times a power of ten, the smallest whose labels
    // keep clear of each other. 0 while the view has no usable scale.
    double majorStep() const;
    // The ticks that fall on the ruler now, in increasing scene order.
    QVector<Tick> ticks() const;
    // The label a major tick at `value` shows.
    QString label(double value) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Scene coordinate -> ruler pixel along the ruler, as the canvas maps
    // it: false while there is no usable mapping.
    bool mapping(double* scale, double* shift) const;
    double majorStepFor(double scale, double first, double last) const;
    void startGuideDrag();

    Qt::Orientation m_orientation;
    QPointer<ViewportCanvas> m_canvas;
    // The canvas whose moves and resizes are watched, never dereferenced.
    const QObject* m_watched = nullptr;
    QPoint m_pressAt;
    bool m_pressed = false;
};

} // namespace viewport
} // namespace krel
