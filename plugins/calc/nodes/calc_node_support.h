#pragma once
// What every node kind of the parameter-node plug-in shares: the shape of
// its registration record, the rows that describe its parameters and its
// one parameter group.

#include "studio/parameters/parameter.h"
#include "studio/plugins/node_information.h"

#include "kernel/raster/color.h"

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVector>

#include <cstddef>
#include <functional>
#include <initializer_list>

namespace krel {

class Node;
class NodeCache;
class ParameterLayout;

namespace calc {

// Every parameter of these kinds re-evaluates its node when it changes.
constexpr unsigned int kDirty = 0x82;

// Unit dimensions (the units a value may be shown in).
constexpr int kLengthUnits = 255;
constexpr int kAngleUnits = 768;
constexpr int kPercentUnits = 3072;

// The default of every colour parameter of these kinds.
Color opaqueRed();

// How a parameter is named: a text shown as it stands, a key of the
// language file, or an entry of the program's common word list.
struct ParameterName
{
    enum Kind { Plain, Key, Common };
    Kind kind;
    const char* text;
    int common;

    QString translated() const;
};

constexpr ParameterName plain(const char* text) { return {ParameterName::Plain, text, 0}; }
constexpr ParameterName key(const char* languageKey) { return {ParameterName::Key, languageKey, 0}; }
constexpr ParameterName common(int index) { return {ParameterName::Common, nullptr, index}; }

// What a row says about its parameter besides the name and units.
enum RowFlag : unsigned int {
    // Read-only: the kind computes the value.
    ReadOnly = 1,
    // Not read-only, even while its input port is connected.
    Writable = 2,
    // Animatable whatever its channels.
    Animatable = 4,
};

// One parameter of a kind: its id, name, unit dimensions (0: none of its
// own) and flags. Without ReadOnly or Writable, and without units, the
// kind's base answers.
struct ParameterRow
{
    unsigned int id;
    ParameterName name;
    int units;
    unsigned int flags;
};

// The row's answer for `id` in `role`: the name (also the tooltip's source),
// the units, read-only and animatable as its flags say; an invalid variant
// where the rows say nothing, for the kind's base to answer.
QVariant rowData(const ParameterRow* rows, std::size_t count, unsigned int id, Parameter::ParameterRole role);

template <std::size_t N>
QVariant rowData(const ParameterRow (&rows)[N], unsigned int id, Parameter::ParameterRole role)
{
    return rowData(rows, N, id, role);
}

// A record for a kind whose input and output carry `dataType` (0: the kind
// works on no content).
NodeInformation nodeInfo(const QByteArray& id, std::function<Node*()> factory,
                         const QVector<QByteArray>& categories, qint32 menuBits, qint32 dataType = 0);

// One group titled with the kind's translated id, showing `ids` in order
// from the cache's values, added to the layout before the node's own rows.
void addParameterGroup(const Node* node, NodeCache* cache, ParameterLayout* layout,
                       std::initializer_list<unsigned int> ids);

} // namespace calc
} // namespace krel
