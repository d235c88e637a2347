#pragma once
// What the vector plug-in's kinds share: their dirty flags, the unit sets
// their parameter data offers, the common texts their labels use, and the
// way their registration records are filled.

#include "studio/parameters/data_type.h"
#include "studio/plugins/node_information.h"

#include <functional>

namespace krel {
class Node;
} // namespace krel

namespace krel::shapes {

// Ordinary parameters, and those whose value changes which rows the
// parameter sheet shows.
constexpr unsigned int ValueDirtyFlags = 0x82;
constexpr unsigned int LayoutDirtyFlags = 0x40082;

// Unit sets offered through the unit-mask role.
constexpr int LengthUnits = 255;
constexpr int AngleUnits = 768;
constexpr int RatioUnits = 3072;

// Entries of the language file's common list that the labels use.
enum CommonText : int {
    CommonMask = 2,
    CommonPosition = 3,
    CommonSpacing = 4,
    CommonAngle = 5,
    CommonRotation = 9,
    CommonMode = 14,
    CommonWidth = 20,
    CommonHeight = 21,
    CommonRadius = 28,
    CommonCentre = 29,
    CommonRoundness = 30,
    CommonSubdivisions = 33,
    CommonDistance = 34,
    CommonAxis = 35,
};

// A record of a vector node: vector output, the vector category first and
// then `group` (none when empty), the given input type and components.
NodeInformation shapesNodeInfo(const QByteArray& id, std::function<Node*()> factory, const QByteArray& group,
                               int inputType, int components = 0);
// A generator's record: no input, in the generator group.
NodeInformation generatorInfo(const QByteArray& id, std::function<Node*()> factory);
// A variable kind's record: vector input, in the variable group, offered in
// the variable menu as well as the create-node menus.
NodeInformation variableInfo(const QByteArray& id, std::function<Node*()> factory);

// The records the node table names for kinds made by their default
// constructor: a kind in `Group` taking a graphic and selecting
// `Components`, a generator, a variable kind.
template <class Kind, const QByteArray& Group, int Components = 0>
NodeInformation graphicKindInfo()
{
    return shapesNodeInfo(Kind::IdType, nodeFactory<Kind>(), Group, DataGraphic, Components);
}

template <class Kind>
NodeInformation generatorKindInfo()
{
    return generatorInfo(Kind::IdType, nodeFactory<Kind>());
}

template <class Kind>
NodeInformation variableKindInfo()
{
    return variableInfo(Kind::IdType, nodeFactory<Kind>());
}

} // namespace krel::shapes
