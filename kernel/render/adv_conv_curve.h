#pragma once
// Flattens the cubic curves of a width-carrying vertex source and
// interpolates the width along each curve by the flattener's curve
// position: start width + t * (end width - start width). The source gives
// a cubic as three vertices with the curve command (two control points and
// the end); everything else passes unchanged, quadratic commands included.

#include "kernel/render/adv_curves.h"

namespace krel {

template <class VertexSource>
class adv_conv_curve {
public:
    explicit adv_conv_curve(VertexSource& source) : m_source(&source) {}

    // 0 flattens incrementally, anything else by subdivision (the default).
    void approximation_method(int method) { m_method = method; }
    int approximation_method() const { return m_method; }
    void approximation_scale(double s)
    {
        m_curve3Inc.approximation_scale(s);
        m_curve3Div.approximation_scale(s);
        m_curve4Inc.approximation_scale(s);
        m_curve4Div.approximation_scale(s);
    }

    void rewind(unsigned pathId)
    {
        m_source->rewind(pathId);
        m_lastX = 0.0;
        m_lastY = 0.0;
        m_lastWidth = 0.0f;
        m_lastSecond = 0.0f;
        m_startWidth = 0.0f;
        m_widthDelta = 0.0f;
        m_inCurve = false;
        m_curve3Inc.reset();
        m_curve3Div.reset();
        m_curve4Inc.reset();
        m_curve4Div.reset();
    }

    unsigned vertex(double* x, double* y, float* width, float* second)
    {
        if (m_inCurve) {
            float t = 0.0f;
            if (!agg::is_stop(curveVertex(x, y, &t)))
                return curvePoint(x, y, t, width, second);
            m_inCurve = false;
        }
        const unsigned cmd = m_source->vertex(x, y, width, second);
        if (cmd != agg::path_cmd_curve4) {
            keep(*x, *y, *width, *second);
            return cmd;
        }
        m_startWidth = m_lastWidth;
        double x2 = 0.0;
        double y2 = 0.0;
        double x3 = 0.0;
        double y3 = 0.0;
        float w = 0.0f;
        float s = 0.0f;
        const double x1 = *x;
        const double y1 = *y;
        if (agg::is_stop(m_source->vertex(&x2, &y2, &w, &s)) || agg::is_stop(m_source->vertex(&x3, &y3, &w, &s)))
            return agg::path_cmd_stop;
        m_widthDelta = w - m_startWidth;
        m_lastSecond = s;
        if (m_method == 0)
            m_curve4Inc.init(m_lastX, m_lastY, x1, y1, x2, y2, x3, y3);
        else
            m_curve4Div.init(m_lastX, m_lastY, x1, y1, x2, y2, x3, y3);
        m_inCurve = true;
        float t = 0.0f;
        curveVertex(x, y, &t); // the curve's start, already given
        if (agg::is_stop(curveVertex(x, y, &t))) {
            m_inCurve = false;
            *x = x3;
            *y = y3;
            t = 1.0f;
        }
        return curvePoint(x, y, t, width, second);
    }

private:
    unsigned curveVertex(double* x, double* y, float* t)
    {
        return m_method == 0 ? m_curve4Inc.vertex(x, y, t) : m_curve4Div.vertex(x, y, t);
    }

    unsigned curvePoint(double* x, double* y, float t, float* width, float* second)
    {
        *width = m_startWidth + t * m_widthDelta;
        *second = m_lastSecond;
        keep(*x, *y, *width, *second);
        return agg::path_cmd_line_to;
    }

    void keep(double x, double y, float width, float second)
    {
        m_lastX = x;
        m_lastY = y;
        m_lastWidth = width;
        m_lastSecond = second;
    }

    VertexSource* m_source;
    double m_lastX = 0.0;
    double m_lastY = 0.0;
    float m_lastWidth = 0.0f;
    float m_lastSecond = 0.0f;
    float m_startWidth = 0.0f;
    float m_widthDelta = 0.0f;
    bool m_inCurve = false;
    int m_method = 1;
    adv_curve3_inc m_curve3Inc;
    adv_curve3_div m_curve3Div;
    adv_curve4_inc m_curve4Inc;
    adv_curve4_div m_curve4Div;
};

} // namespace krel
