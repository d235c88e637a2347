#pragma once
// The stroke paths of a graphic as vertex lists whose vertices carry a
// half-width: one closed list per path of the graphic, in path order, each
// walking the path's segments and returning to the contour's start. Widths
// come from a per-point factor variable when one is given, else every
// vertex has the base half-width.
//
// The owner selects a list with `pathIndex` (below `strokePaths.size()`)
// and reads it through AGG's vertex-source protocol: `vertex` with four
// outputs maps points by the matrix, the two-output form does not.

#include "kernel/geometry/trans_affine.h"
#include "kernel/paint/variable.h"
#include "kernel/render/adv_vertex_dist.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace krel {

class Graphic;

class adv_compound_shape_stroke {
public:
    adv_compound_shape_stroke(Graphic* graphic, const DoubleVariable* widths, double thickness,
                              const trans_affine& matrix, double widthScale);

    void createStrokePaths();

    void setThickness(double t) { m_thickness = t; }
    double thickness() const { return m_thickness; }
    void setBias(double b) { m_bias = b; }
    double bias() const { return m_bias; }

    void rewind(unsigned pathId);
    unsigned vertex(double* x, double* y, float* width, float* second);
    unsigned vertex(double* x, double* y);

    double widthScale = 1.0;
    std::vector<std::unique_ptr<AdvVertexList>> strokePaths;
    unsigned pathIndex = 0;

private:
    float widthAt(std::uint32_t pointIndex) const;
    void addCoincident(const adv_vertex_dist& v);
    void plainAdd(const adv_vertex_dist& v);

    Graphic* m_graphic = nullptr;
    const DoubleVariable* m_widths = nullptr;
    bool m_hasWidths = false;
    trans_affine m_matrix;
    double m_thickness = 0.0;
    double m_bias = 0.0;
    unsigned m_readIndex = 0;
    // The list of the path being built.
    std::unique_ptr<AdvVertexList> m_working;
};

} // namespace krel
