#pragma once
// The parameter sheet of a vector kind: its row table (the framework's
// `ParameterRow`: name, unit set, view flags), in the order the kind's group
// lays the parameters out. The kinds answer their parameters' roles and
// build their group from the table instead of spelling each out again.

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/parameters/parameter.h"
#include "studio/parameters/parameter_rows.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <initializer_list>

namespace krel {
class NodeCache;
class ParameterLayout;
class ParameterViewGroup;
} // namespace krel

namespace krel::shapes {

// The kinds write their tables in the framework's row words.
using namespace krel::rows;

// View flags: a parameter's options show as icon buttons without texts.
constexpr int IconButtons = 4;

// A view of a kind's table, usually a constant array beside the kind.
class Sheet
{
public:
    template <std::size_t N>
    constexpr Sheet(const ParameterRow (&rows)[N]) : m_rows(rows), m_size(N)
    {
    }
    constexpr Sheet(const ParameterRow* begin, const ParameterRow* end)
        : m_rows(begin), m_size(std::size_t(end - begin))
    {
    }

    const ParameterRow* begin() const { return m_rows; }
    const ParameterRow* end() const { return m_rows + m_size; }
    std::size_t size() const { return m_size; }

    // The name, the unit set or the view flags the sheet gives `id` in
    // `role`; an invalid variant where it gives none, so the caller asks
    // its base.
    QVariant data(const QByteArray& kind, unsigned int id, Parameter::ParameterRole role) const;
    // A group titled by the kind's name with the sheet's parameters in
    // order.
    ParameterViewGroup* group(NodeCache* cache, const QByteArray& kind) const;
    // Adds that group to `layout`; nothing without a cache or a layout.
    void layOut(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind) const;

private:
    const ParameterRow* m_rows;
    std::size_t m_size;
};

} // namespace krel::shapes
