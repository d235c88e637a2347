#pragma once
// The working storage of addConstantWidthOffsetStrokes
// (constant_width_offset_stroke.h), which a renderer keeps between renders.

#include "kernel/render/adv_curves.h"
#include "kernel/render/adv_vertex_dist.h"

#include <vector>

namespace krel {

namespace constant_width_detail {

// agg::vertex_sequence's rules (a vertex within 1e-14 of the one before
// is merged when the next one comes, and closing drops the ends that
// coincide) over a flat list that keeps its capacity.
class FlatVertexSequence {
public:
    void remove_all() { m_size = 0; }
    unsigned size() const { return m_size; }
    adv_vertex_dist& operator[](unsigned i) { return m_items[i]; }
    const adv_vertex_dist& operator[](unsigned i) const { return m_items[i]; }

    void plainAdd(const adv_vertex_dist& v)
    {
        if (m_size == m_items.size())
            m_items.resize(m_items.empty() ? 64 : m_items.size() * 2);
        m_items[m_size++] = v;
    }
    void removeLast()
    {
        if (m_size)
            --m_size;
    }
    void add(const adv_vertex_dist& v)
    {
        if (m_size > 1 && !m_items[m_size - 2](m_items[m_size - 1]))
            removeLast();
        plainAdd(v);
    }
    void modifyLast(const adv_vertex_dist& v)
    {
        removeLast();
        add(v);
    }
    void close(bool closed)
    {
        while (m_size > 1) {
            if (m_items[m_size - 2](m_items[m_size - 1]))
                break;
            const adv_vertex_dist t = m_items[m_size - 1];
            removeLast();
            modifyLast(t);
        }
        if (closed) {
            while (m_size > 1) {
                if (m_items[m_size - 1](m_items[0]))
                    break;
                removeLast();
            }
        }
    }

private:
    std::vector<adv_vertex_dist> m_items;
    unsigned m_size = 0;
};

} // namespace constant_width_detail

// Working storage of addConstantWidthOffsetStrokes, kept between calls.
struct ConstantWidthStrokeScratch {
    constant_width_detail::FlatVertexSequence path;   // one stroke path, untransformed
    constant_width_detail::FlatVertexSequence source; // one contour, flattened and transformed
    AdvPointList out;
    adv_curve4_div curve;
};

} // namespace krel
