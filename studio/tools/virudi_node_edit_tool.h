#pragma once
// The node tool for edits of existing vector content: a press on a path
// appends a modifier node after the graphic's node (createNode with the
// node to append to), and a NodeToolModifier made for that node turns the
// drag that follows into its parameter changes. The tool forwards pointer
// and key events to its active modifiers in order; on release each one
// stays (answer 1) or is committed and deleted. A modifier added between a
// press and its release receives that press at once.
//
// Ownership: the tool owns its modifiers. A release that ends the drawing,
// clearModifiers and the tool's own end delete those still listed without
// committing them.
//
// Threading: GUI thread only.

#include "studio/tools/node_tool.h"

#include <QString>
#include <QVector>

namespace krel {

class NodeToolModifier;

class VirudiNodeEditTool : public NodeTool
{
    Q_OBJECT
public:
    VirudiNodeEditTool(const QByteArray& toolId, const QByteArray& nodeType, unsigned int stepCount);
    ~VirudiNodeEditTool() override;

    void addModifier(NodeToolModifier* modifier);
    QVector<NodeToolModifier*> temporaryModifiers() const;
    void mouseDownModifiers(const ToolContext& context);
    void commitModifiers();
    void clearModifiers();
    void createUndo(const QString& name, QList<Node*> nodes);

    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
