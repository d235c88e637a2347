#pragma once
// The base of the tools that draw one generator node into a new layer. It
// does the set-up they share (continuous snapping, the gizmo layer shown),
// names their tool-bar parameters and feeds each into the drawn node from
// one table, and keeps the node the current drawing made and where it
// started. A first press anchors the drawing, starts the tool and draws the
// node from the tool's start values and its linked parameters; a move while
// that node lives is the tool's drag.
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
    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;

protected:
    // `keyTriggersMove`: a modifier key redraws as a move would.
    ShapeTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount,
              std::vector<ToolLink> links, bool keyTriggersMove = false);

    // The links of a tool whose parameters 0 and 1 are the drawn node's mode
    // and subdivisions, then `more`.
    static std::vector<ToolLink> modeAndCount(unsigned int nodeMode, unsigned int nodeCount,
                                              std::vector<ToolLink> more = {});
    // Adds those two parameters: the mode an option list translated from
    // `modesKey`, the first chosen; the subdivisions `leastCount` at first
    // and at least.
    void addModeAndCount(const QByteArray& modesKey, int leastCount);

    // A press in a later step of a shape drawn in several completes that
    // step (otherwise the release does).
    void setPressCompletesStep(bool completes) { m_pressCompletesStep = completes; }
    // Where a press anchors the drawing: the pointer, snapped.
    virtual point_d pressAnchor(const ToolContext& context) const;
    // The parameters a first press gives the new node besides the linked
    // tool parameters, read once m_anchor is set.
    virtual Values startValues() const { return {}; }
    // A move while the drawing's node lives.
    virtual void drag(const ToolContext&) {}
    // (A tool whose press and moves are its own, the line, overrides the
    // mouse handlers and needs neither.)

    // Makes the drawing's node from `values` and the current values of the
    // linked tool parameters, and selects it.
    void draw(const Values& values);
    // Whether the drawing's node is still one of the tool's nodes.
    bool drawing() const;

    point_d m_anchor {0.0, 0.0};
    Node* m_node = nullptr;

private:
    std::vector<ToolLink> m_links;
    bool m_pressCompletesStep = false;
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

protected:
    // `corners` and `count` are the tool's own parameters 0 and 1 (8 corners
    // and 1 subdivision to start with, at least 3 and 1); the centre carries
    // over to the next shape. The hints name the first drag `radiusHint` and
    // the second `cornersHint`.
    TwoRadiusTool(const QByteArray& toolId, const QByteArray& nodeType, const TwoRadiusIds& shape,
                  const char* cornersKey, const QString& radiusHint, const QString& cornersHint);

    point_d pressAnchor(const ToolContext& context) const override;
    Values startValues() const override;
    void drag(const ToolContext& context) override;

private:
    TwoRadiusIds m_shape;
};

} // namespace krel::shapes
