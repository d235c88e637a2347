/*
 * Keeps separate transform values and one cached matrix built from them. The setters other than
 * setPivot store their value and finish in rebuildTransform, while mapped and xform read the
 * cached result without checking it. Code that writes a member directly must therefore rebuild as
 * well, or mapped goes on using the old matrix.
 */
#include "studio/tools/transform.h"

namespace krel {

namespace {
constexpr double kTransformDegreesToRadians = 0.017453292519943295;
constexpr double kTransformRadiansToDegrees = 57.29577951308232;
} // namespace

Transform::Transform() = default;

void Transform::setTranslation(point_d translation)
{
    m_translation = translation;
    rebuildTransform();
}

point_d Transform::translation() const { return m_translation; }

void Transform::setScale(point_d scale)
{
    m_scale = scale;
    rebuildTransform();
}

point_d Transform::scale() const { return m_scale; }

void Transform::setSkew(point_d skew)
{
    m_skew = skew;
    rebuildTransform();
}

point_d Transform::skew() const { return m_skew; }

void Transform::setRotation(double degrees)
{
    // Both units are written together, so either getter is right whichever setter was used; 90
    // degrees is also stored as about 1.5708 radians.
    m_rotation = degrees;
    m_rotationRadians = degrees * kTransformDegreesToRadians;
    rebuildTransform();
}

double Transform::rotation() const { return m_rotation; }

void Transform::setRotationRadians(double radians)
{
    m_rotationRadians = radians;
    m_rotation = radians * kTransformRadiansToDegrees;
    rebuildTransform();
}

double Transform::rotationRadians() const { return m_rotationRadians; }

// The angle is not wrapped: 350 plus 20 is kept as 370.
void Transform::rotate(double degrees) { setRotation(m_rotation + degrees); }
void Transform::rotateRadians(double radians) { setRotationRadians(m_rotationRadians + radians); }

void Transform::setPivot(const point_d& pivot) { m_pivot = pivot; }
point_d Transform::pivot() const { return m_pivot; }

void Transform::rebuildTransform()
{
    // Each multiply adds a step that acts after the earlier ones, so the order matters. With pivot
    // (10, 0), scale 2, no rotation and translation (5, 0), the point (12, 0) becomes (2, 0), then
    // (4, 0), then (19, 0).
    trans_affine m = trans_affine::translation(-m_pivot.x, -m_pivot.y);
    m.multiply(trans_affine::scaling(m_scale.x, m_scale.y));
    m.multiply(trans_affine::rotation(m_rotationRadians));
    m.multiply(trans_affine::translation(m_pivot.x + m_translation.x, m_pivot.y + m_translation.y));
    m_matrix = m;
}

void Transform::reset()
{
    m_pivot = point_d(0.0, 0.0);
    m_scale = point_d(1.0, 1.0);
    m_rotation = 0.0;
    m_rotationRadians = 0.0;
    // With a zero pivot, unit scale and no angle, the full product comes down to this one
    // translation, so no rebuild is needed.
    m_matrix = trans_affine::translation(m_translation.x, m_translation.y);
}

point_d Transform::mapped(const point_d& point) const { return m_matrix.map(point); }
trans_affine Transform::xform() const { return m_matrix; }

} // namespace krel
