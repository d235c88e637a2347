#pragma once
// Small helpers the shape and node-edit tools share: snapping through the
// viewport, feedback that is only shown where there is a window to show it
// in, the numbers written as the feedback box writes them, hints, and the
// selection mode a tool starts in.
//
// Threading: GUI thread only.

#include "studio/gui/application.h"
#include "studio/core/core.h"
#include "studio/core/help_manager.h"
#include "studio/document/selection_manager.h"
#include "studio/gui/krel_core.h"
#include "studio/plugins/tool_information.h"
#include "studio/tools/tool_context.h"
#include "studio/viewport/snap_manager.h"
#include "studio/viewport/viewport_controller.h"

#include "kernel/geometry/primitives.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <cmath>
#include <initializer_list>

namespace krel::shapes {
namespace shape_tool_support {

// Shift rounds the lengths a drag sets to this step.
constexpr double LengthStep = 10.0;
// Shift rounds drag coordinates to this step.
constexpr double CoordinateStep = 5.0;

inline point_d snapped(const ToolContext& context, const point_d& p)
{
    return context.viewport ? context.viewport->snap(p) : p;
}

inline double length(const point_d& v) { return std::hypot(v.x, v.y); }

// The program's selection; null where there is no program (a tool made on
// its own changes no selection).
inline SelectionManager* programSelection() { return KrelCore::instance() ? core::selection() : nullptr; }

// Puts the program's selection in `mode`, where there is a program.
inline void useSelectionMode(Component mode)
{
    if (SelectionManager* selection = programSelection())
        selection->setSelectionMode(mode);
}

inline QString number(double value) { return QString::number(value, 'g', 6); }

// A length in the viewport's display unit with its suffix.
inline QString label(const ToolContext& context, double value)
{
    return context.viewport ? context.viewport->convertAndLabel(value) : number(value);
}

inline bool hasFeedbackWindow()
{
    KrelCore* core = KrelCore::instance();
    return core && core->gui();
}

inline void showFeedback(const QString& title, const QString& text)
{
    if (hasFeedbackWindow())
        CreateToolFeedback(title, text);
}

inline void showFeedback(const QStringList& titles, const QStringList& texts)
{
    if (hasFeedbackWindow())
        CreateToolFeedback(titles, texts);
}

inline bool shift(const ToolContext& context) { return context.modifiers & Qt::ShiftModifier; }
inline bool option(const ToolContext& context) { return context.modifiers & Qt::AltModifier; }
inline bool control(const ToolContext& context) { return context.modifiers & Qt::ControlModifier; }

// With Shift, a length brought to the nearest multiple of the length step.
inline double constrained(const ToolContext& context, double value)
{
    return shift(context) ? SnapManager::constrain(value, LengthStep) : value;
}

// The mode a circle-or-ellipse option gives, Option swapping circle and
// ellipse.
inline int toggledMode(const ToolContext& context, int mode)
{
    if (!option(context))
        return mode;
    return mode != 1 ? 1 : 0;
}

using HintList = QList<QPair<QString, HintOption::ActionCode>>;

inline HelpHint makeHint(const HintList& options)
{
    HelpHint made;
    for (const auto& option : options)
        made.options << HintOption(option.first, QList<HintOption::ActionCode> {option.second});
    return made;
}

// The hint of a drag that Shift constrains.
inline HelpHint constrainedDragHint(const QString& drag)
{
    return makeHint({{drag, HintOption::Drag}, {QStringLiteral("Constrain"), HintOption::Shift}});
}

// The registration record of a tool kind made by its default constructor.
template <typename ToolType>
ToolInformation toolInformation(const QByteArray& id)
{
    ToolInformation info;
    info.id = id;
    info.factory = [] { return new ToolType(); };
    return info;
}

// The same record as the tool table names it, under the id `Id`.
template <typename ToolType, const QByteArray& Id>
ToolInformation toolKindInfo()
{
    return toolInformation<ToolType>(Id);
}

// A tool parameter and the parameter of the created node it feeds.
struct ParameterLink {
    unsigned int tool;
    unsigned int node;
};

// Pushes a changed tool parameter into the node it feeds; an id no link
// names, or no node, changes nothing. A template so this header needs no
// node header; `links` is any list of entries with a `tool` and a `node`.
template <typename NodeType, typename Links = std::initializer_list<ParameterLink>>
void forwardParameter(NodeType* node, unsigned int id, const QVariant& value, const Links& links)
{
    if (!node)
        return;
    for (const auto& link : links) {
        if (link.tool == id) {
            node->setParameterValue(link.node, value);
            return;
        }
    }
}

} // namespace shape_tool_support
} // namespace krel::shapes
