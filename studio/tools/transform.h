#pragma once
// Translation, rotation, scale and pivot composed into one affine matrix:
// a point is taken to the pivot's frame, scaled, rotated, and put back at
// the pivot plus the translation. Gizmos place themselves with it; tools
// use it on its own. Skew is kept as a value only; the matrix never uses
// it. The pivot alone does not rebuild the matrix, so that a caller can
// move the pivot and the next setter applies it with the other fields.
//
// Threading: plain value, no sharing.

#include "kernel/geometry/primitives.h"
#include "kernel/geometry/trans_affine.h"

namespace krel {

class Transform
{
public:
    Transform();

    void setTranslation(point_d translation);
    point_d translation() const;
    void setScale(point_d scale);
    point_d scale() const;
    void setSkew(point_d skew);
    point_d skew() const;
    // Degrees.
    void setRotation(double degrees);
    double rotation() const;
    void setRotationRadians(double radians);
    double rotationRadians() const;
    void rotate(double degrees);
    void rotateRadians(double radians);
    // Stored only; the next rebuild takes it up.
    void setPivot(const point_d& pivot);
    point_d pivot() const;

    void rebuildTransform();
    // Back to no pivot, scale or rotation; translation and skew stay.
    void reset();

    point_d mapped(const point_d& point) const;
    trans_affine xform() const;

private:
    point_d m_pivot {0.0, 0.0};
    point_d m_translation {0.0, 0.0};
    point_d m_scale {1.0, 1.0};
    point_d m_skew {0.0, 0.0};
    double m_rotation = 0.0;
    double m_rotationRadians = 0.0;
    trans_affine m_matrix;
};

} // namespace krel
