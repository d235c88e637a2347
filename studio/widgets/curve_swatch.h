#pragma once
// A small painted preview of a falloff curve: the key curve over its input
// range, extended flat to both edges, on an opaque grey background. A press
// with any button is reported as swatchClicked.
//
// Threading: GUI thread only.

#include "studio/parameters/falloff_curve.h"

#include <QColor>
#include <QWidget>

namespace krel {

class CurveSwatch : public QWidget
{
    Q_OBJECT
public:
    explicit CurveSwatch(const FalloffCurve& curve, QWidget* parent = nullptr);

    const FalloffCurve& curve() const { return m_curve; }
    // A point of the unit square in widget pixels (y not flipped).
    QPointF localPt(const QPointF& point) const;

public slots:
    // Drawn at the next paint; requests no repaint itself.
    void setCurve(const FalloffCurve& curve);

signals:
    void swatchClicked();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    FalloffCurve m_curve;
    QColor m_background {90, 90, 90};
};

} // namespace krel
