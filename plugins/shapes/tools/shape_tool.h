#pragma once
// The base of the tools that draw one generator node into a new layer. It
// does the set-up they share (continuous snapping, the gizmo layer shown),
// names their tool-bar parameters and feeds each into the drawn node from
// one table, and keeps the node the current drawing made and where it
// started.
//
// Threading: GUI thread only.

#include "plugins/shapes/plugin/parameter_sheet.h"

#include "studio/tools/node_tool.h"

#include "kernel/geometry/primitives.h"

#include <vector>

namespace krel::shapes {

class ShapeTool : public NodeTool
{
    Q_OBJECT
public:
    // A tool-bar parameter, its name (a common text or a key below the
    // tool's id) and the parameter of the drawn node it feeds.
    struct ToolLink {
        unsigned int tool;
        ParameterName name;
        unsigned int node;
    };

    QVariant parameterData(const unsigned int& id, Parameter::ParameterRole role) const override;
    void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node) override;

protected:
    // `keyTriggersMove`: a modifier key redraws as a move would.
    ShapeTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount,
              std::vector<ToolLink> links, bool keyTriggersMove = false);

    // Makes the drawing's node from `values` and selects it.
    void draw(const Values& values);
    // Whether the drawing's node is still one of the tool's nodes.
    bool drawing() const;

    point_d m_anchor {0.0, 0.0};
    Node* m_node = nullptr;

private:
    std::vector<ToolLink> m_links;
};

// The gear and the star: the first drag sets both radii, the next move the
// second radius alone, feedback "Radius" either way.
class TwoRadiusTool : public ShapeTool
{
    Q_OBJECT
public:
    // The drawn node's parameters and the few ways the two tools differ.
    struct TwoRadiusIds {
        unsigned int centre, corners, radius1, radius2, count;
        // The press of the closing click completes the shape (otherwise its
        // release does).
        bool pressCompletes;
        // The radius is the pointer's distance from the press (otherwise
        // from the centre the press placed).
        bool fromPress;
    };

    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;

protected:
    // `corners` and `count` are the tool's own parameters 0 and 1 (8 corners
    // and 1 subdivision to start with, at least 3 and 1); the centre carries
    // over to the next shape. The hints name the first drag `radiusHint` and
    // the second `cornersHint`.
    TwoRadiusTool(const QByteArray& toolId, const QByteArray& nodeType, const TwoRadiusIds& shape,
                  const char* cornersKey, const QString& radiusHint, const QString& cornersHint);

private:
    TwoRadiusIds m_shape;
};

} // namespace krel::shapes
