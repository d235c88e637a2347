#pragma once
// The framework's ready-made gizmos. Sizes are screen pixels: each shape
// paints after combining the painter with its layer's inverted transform,
// so one drawing unit is one screen pixel at any zoom, and draws a soft
// drop shadow 2 device pixels down and right before the shape itself.
// None of the setters redraws (except the icon's pixmap and check state):
// owners call update or the layer's updateAllGizmos after changing a shape.
//
// Threading: GUI thread only.

#include "studio/viewport/tool_gizmo.h"

#include <QPixmap>
#include <QPolygonF>
#include <QVector>

#include <array>

namespace krel {

class RectangleGizmo : public ToolGizmo
{
public:
    RectangleGizmo();

    void setRect(const bounds_d& rect);
    bounds_d rect() const;
    // Below 1 the whole rectangle is the shape; from 1 a band of this
    // width along the edges.
    void setThickness(int thickness);
    int thickness() const;
    void setIsSolid(bool solid);
    bool isSolid() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;

private:
    void rebuild();

    int m_thickness = 0;
    bool m_solid = true;
    bounds_d m_rect;
    bounds_d m_outer;
    bounds_d m_inner;
};

class RingGizmo : public ToolGizmo
{
public:
    RingGizmo();

    void setRadius(int radius);
    int radius() const;
    void setThickness(int thickness);
    int thickness() const;
    // Degrees.
    void setArc(double arc);
    double arc() const;
    void setOffset(double offset);
    double offset() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;

private:
    int m_radius = 26;
    int m_thickness = 2;
    double m_arc = 360.0;
    double m_offset = 0.0;
};

class CrosshairGizmo : public ToolGizmo
{
public:
    CrosshairGizmo();

    void setRadius(int radius);
    int radius() const;
    void setVerticalHandleSize(const size_i& size);
    size_i verticalHandleSize() const;
    void setHorizontalHandleSize(const size_i& size);
    size_i horizontalHandleSize() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;

private:
    void rebuild();

    int m_radius = 6;
    size_i m_verticalSize {2, 20};
    bounds_d m_verticalRect {-1, -10, 1, 10};
    size_i m_horizontalSize {20, 2};
    bounds_d m_horizontalRect {-10, -1, 10, 1};
    bounds_d m_bounds;
};

class PointGizmo : public ToolGizmo
{
public:
    explicit PointGizmo(const point_i& position);

    void setRadius(int radius);
    int radius() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;

private:
    int m_radius = 4;
};

class IconGizmo : public ToolGizmo
{
public:
    enum IconState : int { Normal = 0, Hover = 1, Pressed = 2, Checked = 3 };

    explicit IconGizmo(const QPixmap& pixmap);

    void setPixmap(const QPixmap& pixmap, IconState state);
    QPixmap pixmap(IconState state) const;
    void setIsCheckable(bool checkable);
    bool isCheckable() const;
    void setIsChecked(bool checked);
    bool isChecked() const;
    int state() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;
    bool mousePressEvent(GizmoMouseEvent* event) override;
    bool mouseReleaseEvent(GizmoMouseEvent* event) override;
    void hoverEnterEvent(GizmoMouseEvent* event) override;
    void hoverLeaveEvent() override;

private:
    trans_affine iconTransform() const;

    std::array<QPixmap, 4> m_pixmaps;
    QPixmap m_shadow;
    int m_state = Normal;
    bounds_d m_rect;
    bool m_checkable = false;
    bool m_checked = false;
};

class LineGizmo : public ToolGizmo
{
public:
    LineGizmo(const point_d& a, const point_d& b);

    void setPointA(const point_d& a);
    point_d pointA() const;
    void setPointB(const point_d& b);
    point_d pointB() const;
    void setThickness(int thickness);
    int thickness() const;
    void setIsDashed(bool dashed);
    bool isDashed() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;

private:
    point_d m_a;
    point_d m_b;
    int m_thickness = 2;
    bool m_dashed = false;
};

class PolygonGizmo : public ToolGizmo
{
public:
    PolygonGizmo();

    void setPoints(const QVector<point_d>& points);
    QVector<point_d> points() const;
    void setThickness(int thickness);
    int thickness() const;
    void setIsSolid(bool solid);
    bool isSolid() const;
    void setIsPolyLine(bool polyLine);
    bool isPolyLine() const;

    bounds_d boundingRect() const override;
    bool contains(const point_d& point) const override;
    void paint(QPainter* painter) override;

private:
    QPolygonF m_points;
    int m_thickness = 0;
    bool m_solid = false;
    bool m_polyLine = false;
};

// Move, rotate and scale handles around a pivot. It paints and hit-tests
// nothing itself: it builds its parts, every one but the pivot with the
// pivot as parent gizmo, and its owner adds them to a layer (which then
// owns them). Parts never added belong to the owner.
class TransformGizmo : public ToolGizmo
{
public:
    enum Part : int {
        PivotPart = 0,
        RotationPart,
        XAxisPart,
        YAxisPart,
        XHandlePart,
        YHandlePart,
        ScaleSide1Part,
        ScaleSide2Part,
        XScalePart,
        YScalePart,
        UniformScalePart,
        PartCount,
    };

    TransformGizmo();

    ToolGizmo* part(Part which) const;
    // In the order of Part.
    QVector<ToolGizmo*> parts() const;

private:
    std::array<ToolGizmo*, PartCount> m_parts {};
};

} // namespace krel
