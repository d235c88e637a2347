#pragma once
// The polar mapping of the polar deform: x turns into an angle, y into a
// distance from a centre, with an optional spiral that lets the distance
// grow along x. Used as an AGG transformer (output to source).

#include <cmath>

namespace krel::pixels {

class trans_polar
{
public:
    void base_angle(double a) { m_baseAngle = a; }
    void base_scale(double s) { m_baseScale = s; }
    void base_offset(double x, double y)
    {
        m_baseX = x;
        m_baseY = y;
    }
    void translation(double x, double y)
    {
        m_translationX = x;
        m_translationY = y;
    }
    void spiral(double s) { m_spiral = s; }

    void transform(double* x, double* y) const
    {
        const double angle = (*x + m_baseX) * m_baseAngle;
        const double radius = (*y + m_baseY) * m_baseScale + *x * m_spiral;
        *x = std::cos(angle) * radius + m_translationX;
        *y = std::sin(angle) * radius + m_translationY;
    }

private:
    double m_baseAngle = 1.0;
    double m_baseScale = 1.0;
    double m_baseX = 0.0;
    double m_baseY = 0.0;
    double m_translationX = 0.0;
    double m_translationY = 0.0;
    double m_spiral = 0.0;
};

} // namespace krel::pixels
