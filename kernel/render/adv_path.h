#pragma once
// Vertex lists whose vertices carry two float attributes and the index of
// the span they come from, for the attribute-carrying generators. The
// converters write the first attribute as 1 and the second as 0.

#include <agg_basics.h>

#include <cstdint>
#include <vector>

namespace krel {

template <class T>
struct adv_vertex_base {
    T x = 0;
    T y = 0;
    float first = 1.0f;
    float second = 0.0f;
    std::uint32_t spanIndex = 0;
    std::uint32_t cmd = agg::path_cmd_stop;

    adv_vertex_base() = default;
    adv_vertex_base(T x_, T y_, std::uint32_t spanIndex_, std::uint32_t cmd_)
        : x(x_), y(y_), spanIndex(spanIndex_), cmd(cmd_)
    {
    }
};

template <class T>
class adv_vertex_stl_storage {
public:
    using vertex_type = adv_vertex_base<T>;

    void remove_all() { m_vertices.clear(); }
    void add(const vertex_type& v) { m_vertices.push_back(v); }
    std::size_t size() const { return m_vertices.size(); }
    const vertex_type& operator[](std::size_t i) const { return m_vertices[i]; }
    std::uint32_t last_command() const { return m_vertices.empty() ? 0u : m_vertices.back().cmd; }
    const std::vector<vertex_type>& vertices() const { return m_vertices; }

private:
    std::vector<vertex_type> m_vertices;
};

template <class Storage>
class adv_path_base {
public:
    using vertex_type = typename Storage::vertex_type;

    void remove_all() { m_storage.remove_all(); m_iterator = 0; }
    void add(const vertex_type& v) { m_storage.add(v); }
    std::size_t total_vertices() const { return m_storage.size(); }
    const vertex_type& at(std::size_t i) const { return m_storage[i]; }
    std::uint32_t last_command() const { return m_storage.last_command(); }

    void rewind(unsigned pathId) { m_iterator = pathId; }
    // AGG's vertex-source protocol over the positions and commands.
    unsigned vertex(double* x, double* y)
    {
        if (m_iterator >= m_storage.size())
            return agg::path_cmd_stop;
        const vertex_type& v = m_storage[m_iterator++];
        *x = double(v.x);
        *y = double(v.y);
        return v.cmd;
    }

private:
    Storage m_storage;
    std::size_t m_iterator = 0;
};

using AdvPath = adv_path_base<adv_vertex_stl_storage<double>>;

} // namespace krel
