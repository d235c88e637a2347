#pragma once
// The histogram parameter's view: the counted histogram with the black,
// mid and white points as markers under it, dragged to set the levels.
// One drag is one gesture of the view base, so one undo step.

#include "plugins/pixels/nodes/histogram_data.h"
#include "studio/parameter_views/parameter_view.h"

#include <QPainterPath>
#include <QRect>

namespace krel::pixels {

class HistogramParameterView : public ParameterView
{
    Q_OBJECT
public:
    enum Marker : int { NoMarker = 0, BlackPoint = 1, MidPoint = 2, WhitePoint = 3 };

    HistogramParameterView(AbstractParameterModel* model, Parameter* parameter, int flags);

    // The marker under a point in widget pixels, or NoMarker.
    int hitTestComponent(const QPointF& point) const;

    const HistogramData& data() const { return m_data; }
    int hoveredMarker() const { return m_hovered; }
    int draggedMarker() const { return m_dragged; }
    QRect plotRect() const { return m_plot; }

    void valueDidUpdate(const QVariant& value) override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void takeValue(const QVariant& value);
    double plotWidth() const;
    double midX() const;

    HistogramData m_data;
    QPainterPath m_marker;
    QRect m_plot;
    double m_largest = 0.0;
    int m_dragged = NoMarker;
    int m_hovered = NoMarker;
};

} // namespace krel::pixels
