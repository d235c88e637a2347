#pragma once
// A kind's parameters described as a table: one row per parameter giving
// its name, the units it may be shown in, its flags and its view flags.
// A kind answers `parameterData` from its rows and leaves every role a row
// says nothing about to its base, so the table holds only what differs.

#include "studio/parameters/parameter.h"

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <cstddef>
#include <utility>

namespace krel {

// How a parameter is named: a text shown as it stands, a key of the
// language file, a key below the kind's id (".radius1" of
// "krel.plugin.node.star"), or an entry of the program's common word list.
struct ParameterName
{
    enum Kind { Plain, Key, KindKey, Common };
    Kind kind;
    const char* text;
    int common;

    // The name as the kind `kindId` shows it.
    QString translated(const QByteArray& kindId = QByteArray()) const;
};

// The words a row table is written in, kept in their own namespace for
// the files that write tables to bring in.
namespace rows {

constexpr ParameterName plain(const char* text) { return {ParameterName::Plain, text, 0}; }
constexpr ParameterName key(const char* languageKey) { return {ParameterName::Key, languageKey, 0}; }
constexpr ParameterName kindKey(const char* suffix) { return {ParameterName::KindKey, suffix, 0}; }
constexpr ParameterName common(int index) { return {ParameterName::Common, nullptr, index}; }

// What a row says about its parameter besides the name, units and view.
enum Flag : unsigned int {
    // Read-only: the kind computes the value.
    ReadOnly = 1,
    // Not read-only, even while its input port is connected.
    Writable = 2,
    // Animatable whatever its channels.
    Animatable = 4,
};

} // namespace rows

// One parameter of a kind: its id, name, unit dimensions (0: none of its
// own), flags, view flags (0: the base's), a tooltip of its own (null: the
// base's, which is the name) and an icon id (null: none of its own).
// Without ReadOnly or Writable the base answers whether it is read-only.
struct ParameterRow
{
    unsigned int id;
    ParameterName name;
    int units = 0;
    unsigned int flags = 0;
    int view = 0;
    const char* tooltip = nullptr;
    const char* icon = nullptr;
};

// The row's answer for `id` in `role`, names below `kindId` read under it;
// an invalid variant where the rows say nothing, for the kind's base to
// answer.
QVariant rowData(const ParameterRow* rows, std::size_t count, unsigned int id, Parameter::ParameterRole role,
                 const QByteArray& kindId = QByteArray());

template <std::size_t N>
QVariant rowData(const ParameterRow (&rows)[N], unsigned int id, Parameter::ParameterRole role,
                 const QByteArray& kindId = QByteArray())
{
    return rowData(rows, N, id, role, kindId);
}

// How the names of a table are read: as they are written, or with kind
// keys below the owner's kind id (its `nodeType`).
enum class RowNames { AsWritten, BelowKind };

// A parameter owner whose own parameters are described by one row table:
// it answers `parameterData` from the rows and leaves every role they say
// nothing about to `Base`. The table is the owner kind's constant array,
// given to the constructor before the base's own arguments.
template <typename Base, RowNames Names = RowNames::AsWritten>
class WithParameterRows : public Base
{
public:
    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override
    {
        QVariant own;
        if constexpr (Names == RowNames::BelowKind)
            own = rowData(m_rows, m_count, id, role, this->nodeType());
        else
            own = rowData(m_rows, m_count, id, role);
        return own.isValid() ? own : Base::parameterData(id, role);
    }

protected:
    // A table given by its first row and its length.
    struct Table
    {
        const ParameterRow* rows;
        std::size_t count;
    };

    template <std::size_t N, typename... BaseArguments>
    explicit WithParameterRows(const ParameterRow (&rows)[N], BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), m_rows(rows), m_count(N)
    {
    }

    template <typename... BaseArguments>
    explicit WithParameterRows(Table table, BaseArguments&&... arguments)
        : Base(std::forward<BaseArguments>(arguments)...), m_rows(table.rows), m_count(table.count)
    {
    }

    const ParameterRow* rowsBegin() const { return m_rows; }
    const ParameterRow* rowsEnd() const { return m_rows + m_count; }

private:
    const ParameterRow* m_rows;
    std::size_t m_count;
};

} // namespace krel
