#pragma once
// The parameter sheet of a vector kind as a table: for each of its own
// parameters the name it shows and the unit set it offers, in the order the
// kind's group lays them out. The kinds answer the name and unit roles and
// build their group from the table instead of spelling each out again.

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/parameters/parameter.h"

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

// A parameter's name: an entry of the common list, a language key below the
// kind's id (".radius1" of "krel.plugin.node.star"), a whole language key
// (a name another kind's texts already hold), or a text shown as it is.
class SheetName
{
public:
    constexpr SheetName(CommonText common) : m_common(common) {}
    // An entry of the common list by its index.
    static constexpr SheetName common(int index) { return SheetName(CommonText(index)); }
    static constexpr SheetName key(const char* suffix) { return SheetName(suffix, KindKey); }
    static constexpr SheetName wholeKey(const char* key) { return SheetName(key, WholeKey); }
    static constexpr SheetName text(const char* text) { return SheetName(text, Text); }

    // The name as the kind `kind` shows it.
    QString resolve(const QByteArray& kind) const;

private:
    enum Source { Common, KindKey, WholeKey, Text };

    constexpr SheetName(const char* text, Source source) : m_text(text), m_source(source) {}

    int m_common = -1;
    const char* m_text = nullptr;
    Source m_source = Common;
};

// View flags: a parameter's options show as icon buttons without texts.
constexpr int IconButtons = 4;

// One row of a sheet; `units` 0 offers no unit set, `view` 0 no view flags.
struct SheetRow {
    unsigned int id;
    SheetName name;
    int units = 0;
    int view = 0;
};

// A view of a kind's table, usually a constant array beside the kind.
class Sheet
{
public:
    template <std::size_t N>
    constexpr Sheet(const SheetRow (&rows)[N]) : m_rows(rows), m_size(N)
    {
    }

    const SheetRow* begin() const { return m_rows; }
    const SheetRow* end() const { return m_rows + m_size; }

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
    const SheetRow* m_rows;
    std::size_t m_size;
};

// One group titled by the kind's name holding `ids` in order; nothing
// without a cache or a layout.
void layOutGroup(NodeCache* cache, ParameterLayout* layout, const QByteArray& kind,
                 std::initializer_list<unsigned int> ids);

} // namespace krel::shapes
