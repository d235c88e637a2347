#pragma once
// The scroll area around a viewport content: its scroll bars mirror the
// content's pan offset (a bar's value is minus the offset on its axis) and
// their end knobs zoom. A middle-button or space-bar drag pans, the wheel
// pans by image pixels, Alt with the wheel and a pinch zoom about the
// pointer.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"

#include <QAbstractScrollArea>
#include <QPoint>

class QPinchGesture;

namespace krel {

class AdvancedScrollBar;
class ViewportContent;

class ViewportScrollArea : public QAbstractScrollArea
{
    Q_OBJECT
public:
    // Takes the content into its viewport widget.
    ViewportScrollArea(ViewportContent* content, QWidget* parent = nullptr);
    ~ViewportScrollArea() override;

    void updateScrollbars();
    void centerViewport();
    void setZoom(double zoom);
    ViewportContent* content() const;
    AdvancedScrollBar* horizontalBar() const { return m_horizontal; }
    AdvancedScrollBar* verticalBar() const { return m_vertical; }
    bool isDragging() const { return m_dragging; }

    // One step of a pinch: `centre` in viewport pixels. A pinch cannot be
    // synthesised on every platform, so the gesture event hands its data
    // here.
    void pinchUpdated(Qt::GestureState state, double totalScaleFactor, const QPointF& centre);

public slots:
    void contentChanged();
    void offsetWasSet(const krel::point_d& offset);
    void scaleWasSet(double scale);
    void scrollbarScaled(int delta);

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    // Zooms to `linear` squared keeping the image point `anchor` at the
    // screen point `screen`.
    void zoomAbout(double linear, const point_d& anchor, const point_d& screen);
    static bool spaceIsDown();

    ViewportContent* m_content = nullptr;
    AdvancedScrollBar* m_horizontal = nullptr;
    AdvancedScrollBar* m_vertical = nullptr;
    bool m_dragging = false;
    QPoint m_pressPosition;
    point_d m_pressOffset;
    double m_pinchStartZoom = 1.0;
};

} // namespace krel
