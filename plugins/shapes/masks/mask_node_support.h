#pragma once
// What the mask kinds share: their registration record (in the mask menus
// as well as the node menus), the component kind an option index names and
// the option parameter that offers those kinds.

#include "plugins/shapes/plugin/shapes_support.h"

#include "studio/parameters/data_type.h"
#include "studio/nodes/vector_node_bases.h"
#include "studio/parameters/option_parameter.h"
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

// The option parameter `id` that picks one of the components
// componentOfOption names: the list under `kind`.types, else the five
// names (`plural` or singular); the first is chosen.
inline OptionParameter* componentOption(unsigned int id, const QByteArray& kind, bool plural)
{
    const QStringList fallback =
        plural ? QStringList {QStringLiteral("Points"), QStringLiteral("Spans"), QStringLiteral("Segments"),
                              QStringLiteral("Paths"), QStringLiteral("Graphics")}
               : QStringList {QStringLiteral("Point"), QStringLiteral("Span"), QStringLiteral("Segment"),
                              QStringLiteral("Path"), QStringLiteral("Graphic")};
    return new OptionParameter(id, translatedOptions(kind + ".types", fallback), 0, ValueDirtyFlags);
}

} // namespace krel::shapes
