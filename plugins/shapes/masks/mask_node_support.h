#pragma once
// What the mask kinds share: their registration record (in the mask menus
// as well as the node menus) and the component kind an option index names.

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/parameters/data_type.h"
#include "studio/plugins/node_information.h"

#include "kernel/geometry/component.h"

#include <utility>

namespace krel::shapes {

// Entries of the program's common texts that the mask and extrude labels use.
enum MaskText : int {
    KindText = 14,      // "Mode"
    DirectionText = 34, // "Distance"
    ThresholdText = 37, // "Angle"
};

inline NodeInformation maskNodeInfo(const QByteArray& id, std::function<Node*()> factory)
{
    NodeInformation info = shapesNodeInfo(id, std::move(factory), NodeInformation::NodeCategoryIds::Mask, DataGraphic);
    info.attributes = NodeInformation::CreateNodeMenus | NodeInformation::MaskMenu;
    return info;
}

// The record of a mask kind made by its default constructor, as the node
// table names it.
template <class Kind>
NodeInformation maskKindInfo()
{
    return maskNodeInfo(Kind::IdType, nodeFactory<Kind>());
}

// Points, spans, segments, paths and graphics for the options 0 to 4;
// `otherwise` for any other index.
inline Component componentOfOption(int option, Component otherwise)
{
    switch (option) {
    case 0: return PointComponent;
    case 1: return SpanComponent;
    case 2: return SegmentComponent;
    case 3: return PathComponent;
    case 4: return GraphicComponent;
    default: return otherwise;
    }
}

} // namespace krel::shapes
