#pragma once
// A canvas that shows and edits one or several key curves on a labelled
// grid. Each curve lives in a record keyed by a unique id and is drawn in
// its own colour; every change the editor makes to a curve is announced
// with splineUpdated, and the embedder reads the curve back through
// splineAtIndex.
//
// Economy: each record keeps its drawing path in curve coordinates and
// rebuilds it only when its curve changes; painting maps it through the
// view transform. Markers are blitted from six pixmaps made once, and a
// hover change repaints only the marker squares concerned.
//
// A key drag keeps, per record, the curve and selection as they were at
// the press; every move derives the curves again from that reference, so
// keys merged away while dragging come back when the dragged keys move
// apart before the release.
//
// Threading: GUI thread only.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/spline.h"

#include <QColor>
#include <QHash>
#include <QPainterPath>
#include <QPixmap>
#include <QTransform>
#include <QUuid>
#include <QWidget>

#include <vector>

class QKeyEvent;
class QMenu;

namespace krel {

using UniqueId = QUuid;

struct SplineData {
    SplineData() = default;
    SplineData(const Spline& curve, const UniqueId& id, const QColor& colour);

    void rebuildPath();
    void resizeSelection();
    void clearSelection();

    Spline spline;
    Spline dragOrigin;
    QPainterPath path;
    QColor color = Qt::red;
    UniqueId id;
    std::vector<bool> selection;
    std::vector<bool> dragOriginSelection;
};

class CurveEditor : public QWidget
{
    Q_OBJECT
public:
    // Interaction states.
    enum State : int { Idle = 0, RubberBand = 1, KeyDrag = 2, HandleDrag = 3, FrameDrag = 4, CurvePress = 5 };

    explicit CurveEditor(QWidget* parent = nullptr);
    ~CurveEditor() override;

    // Curve management.
    void setSpline(const Spline& curve, const QColor& colour);
    UniqueId addSpline(const Spline& curve, const QColor& colour);
    void updateSpline(const UniqueId& id, const Spline& curve, const QColor& colour);
    // An id without a record first gets an empty red record.
    Spline& splineAtIndex(const UniqueId& id);
    void removeSpline(const UniqueId& id);
    void removeAllSplines();
    void setHoverSpline(const UniqueId& id);

    // View.
    void setBounds(const QRectF& bounds);
    void fitCurve();
    void fitSelection();
    void fitBounds();
    bounds_d splineBounds() const;
    bounds_d selectionBounds() const;
    void rebuildTransform();
    void setSnapX(bool snap);
    void setSnapY(bool snap);
    bool snapX() const;
    bool snapY() const;
    void setShowCurrentFrame(bool show);
    bool showCurrentFrame() const;

    // Interaction helpers.
    UniqueId splineAtPoint(const QPointF& point) const;
    bool hitPoint(const QPointF& center, int radius, const QPointF& point) const;
    virtual point_d moveToPosition(const point_d& position);
    virtual void pointSelected(const QUuid& id, int index);
    virtual void pointDeselected(const QUuid& id, int index);
    // Plain operations for an embedder that forwards its key events.
    bool keyPress(QKeyEvent* event);
    bool keyRelease(QKeyEvent* event);
    // The context menu as it would open now (without parent; the caller
    // owns it). Closing the opened menu returns the editor to state 0.
    QMenu* createContextMenu();

    // Read access for embedders and tests.
    const QHash<UniqueId, SplineData>& splines() const;
    const QTransform& viewTransform() const;
    QPointF scale() const;
    QPointF offset() const;
    QRectF bounds() const;
    QRectF marquee() const;
    int state() const;
    bool fitToBounds() const;
    double currentFrame() const;
    int hoverKey() const;
    int hoverHandle() const;
    UniqueId hoverCurve() const;
    bool isSelected(const UniqueId& id, int index) const;
    // The grid spacing for a scale, or 0 when no grid line is drawn.
    static double gridSpacing(double scale);
    // What a pinch gesture does; `event` hands each pinch here.
    void pinch(Qt::GestureState state, double totalScaleFactor, const QPointF& center);

public slots:
    void moveScene(QPointF delta, Qt::KeyboardModifiers modifiers);
    void scaleScene(QPointF delta, Qt::KeyboardModifiers modifiers);
    void scaleScene(QPointF t_scale, QPointF t_center);
    void setCurrentFrame(double frame);

    void selectPoint(const UniqueId& t_id, int t_index);
    void deselectPoint(const UniqueId& t_id, int t_index);
    void selectAll();
    void deselectAll();
    void invertSelection();
    void clearSelection();
    void selectSpline(const UniqueId& id, Qt::KeyboardModifiers modifiers);
    void selectByMarquee();
    void deletePoints();
    void setInType(SplinePoint::SplineType type);
    void setOutType(SplinePoint::SplineType type);
    void lockX(bool value);
    void lockY(bool value);

    void setInLine();
    void setInCurve();
    void setInStep();
    void setOutLine();
    void setOutCurve();
    void setOutStep();
    void setLine();
    void setCurve();
    void setStep();

signals:
    void splineUpdated(UniqueId id);
    void hoverSpline(UniqueId id);
    void unhoverSpline(UniqueId id);
    void timeChanged(double time);
    void selectionChanged();

protected:
    bool event(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Sets one lock flag of every selected key, and tells of each curve changed.
    void setLock(bool SplinePoint::*lock, bool value);
    void fitRect(const bounds_d& r, bool guardEmpty);
    void anchorAt(const point_d& anchor, const QPointF& pixel);
    void trackHover(const QPointF& m);
    void dragKeys(const QPointF& m);
    QRect markerRect(const QPointF& pixel) const;
    void repaintHoverMarkers();

    QHash<UniqueId, SplineData> m_splines;
    QTransform m_transform;
    int m_pointSize = 8;
    int m_hitRadius = 4;
    int m_margin = 15;
    QPixmap m_plainPixmap;
    QPixmap m_selectedPixmap;
    QPixmap m_hoverPixmap;
    QPixmap m_hoverSelectedPixmap;
    QPixmap m_handlePixmap;
    QPixmap m_hoverHandlePixmap;
    QPointF m_pressPosition {0.0, 0.0};
    QPoint m_markerOffset {-4, -4};
    double m_offsetX = 0.0;
    double m_offsetY = 0.0;
    double m_scaleX = 1.0;
    double m_scaleY = 1.0;
    QRectF m_marquee;
    QRectF m_bounds {0.0, 0.0, 1.0, 1.0};
    int m_hoverKey = -1;
    int m_hoverHandle = -1;
    UniqueId m_hoverSpline;
    double m_pinchStartScaleX = 0.0;
    double m_pinchStartScaleY = 0.0;
    double m_currentFrame = 0.0;
    int m_frameGrabOffset = 0;
    bool m_snapX = false;
    bool m_snapY = false;
    bool m_showCurrentFrame = false;
    int m_state = Idle;
    bool m_fitToBounds = false;
};

} // namespace krel
