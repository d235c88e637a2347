#pragma once
// The base of tools that draw nodes of one kind onto the canvas (shape,
// generator and text tools, and the vector node edit tools). A derived
// tool drives a drawing from its own mouse hooks: startTool on the first
// press, createNode for each node, parameter changes while the pointer
// moves, and NodeTool::mouseUp on each release, which advances the steps,
// finishes the drawing, records its creation as one undo group "Edit" and
// selects the result. Between drawings the tool follows the node
// selection: selected nodes of its type are adopted, so that changing a
// tool parameter edits them. A plain click at the first step turns the
// new node into a copy of the last one drawn, except for the carried-over
// parameters (typically its position).
//
// The order of the hooks is what derived tools (in plug-ins too) rely on.
//
// Ownership: the nodes belong to their graphs; the tool only listens to
// them and forgets a node when it is destroyed.
//
// Threading: GUI thread only.

#include "studio/tools/tool.h"

#include <QHash>
#include <QList>
#include <QVariant>
#include <QVector>

#include <functional>
#include <memory>

namespace krel {

class Node;

class NodeTool : public Tool
{
    Q_OBJECT
public:
    enum SelectionMode : int {
        // The first created node clears the node selection; nothing is
        // selected at the end.
        ClearSelection = 0,
        // The selection is left alone; the drawn nodes (their layers) are
        // selected at the end.
        SelectCreated = 1,
    };
    using Values = QHash<unsigned int, QVariant>;
    // (values the new node is about to receive, the new node's own values)
    using CloneFunction = std::function<void(Values&, const Values&)>;
    // Shows or hides a viewport's gizmo layer, which a node tool hides while
    // it draws; the viewport installs it when the library loads.
    using GizmoLayerShower = std::function<void(ViewportController*, bool)>;
    static void installGizmoLayerShower(GizmoLayerShower shower);

    NodeTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount);
    ~NodeTool() override;

    // Turns a tool parameter into the node's parameters; nothing in the
    // base.
    virtual void updateParameterValue(const unsigned int& id, const QVariant& value, Node* node);
    // Adjusts what a click-created node receives; nothing in the base.
    virtual void cloneFromLast(Values& values, const Values& nodeValues);

    void startTool();
    Node* createNode(const Values& values);
    Node* createNode(Node* appendTo, const Values& values);
    void addNode(Node* node);
    QList<Node*> nodes() const;
    void selectNodes();
    void setNodeType(const QByteArray& type);
    QByteArray nodeType() const;
    void clearSelection();
    void setSelectionMode(SelectionMode mode);
    SelectionMode selectionMode() const;
    void setCarryoverParameters(unsigned int id);
    void setCarryoverParameters(QVector<unsigned int> ids);
    void setHints(const QVector<HelpHint>& hints);
    QVector<HelpHint> hints() const;
    unsigned int stepCount() const;
    int currentStep() const;
    void stepComplete();
    void resetStep();
    bool isComplete();
    void forceComplete();
    void copyFromLast(const CloneFunction& clone);
    Values lastValues() const;

    bool keyDown(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    void leave() override;
    bool setParameterValue(const unsigned int& id, const QVariant& value) override;
    void receiveEvent(int code, void* sender, void* a, void* b) override;
    void destroy() override;

public slots:
    void selectionChanged();

private:
    void finishBeforeStep();
    void complete();
    void clearNodes();
    void followSelection(bool follow);
    // Through what the viewport installed; nothing for a null viewport.
    static void showGizmoLayer(ViewportController* viewport, bool visible);

    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
