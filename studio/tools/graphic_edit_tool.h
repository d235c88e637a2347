#pragma once
// The base of tools that edit vector graphics through tool modifiers: the
// derived tool adds the modifiers a gesture needs on each press, and this
// class passes the mouse, key and snap requests to all of them in order.
// When the mouse comes up each modifier ends (committed and deleted) or
// asks to stay for the next click. The cache controller stays in preview
// mode from the press to the release, so edited caches evaluate at draft
// quality while the gesture runs.
//
// Ownership: the tool owns its modifiers. Modifiers still listed when the
// tool goes are deleted without being committed: a gesture cut short by a
// tool change leaves nothing half-made behind.
//
// Threading: GUI thread only.

#include "studio/tools/tool.h"

#include <QList>
#include <QString>
#include <QVector>

#include <memory>

namespace krel {

class Node;
class ToolModifier;

class GraphicEditTool : public Tool
{
    Q_OBJECT
public:
    explicit GraphicEditTool(const QByteArray& id);
    ~GraphicEditTool() override;

    // Takes the modifier over; while a press is stored (between a press and
    // its release) the new modifier at once receives that press.
    void addModifier(ToolModifier* modifier);
    QVector<ToolModifier*> temporaryModifiers() const;
    // Stores the press and sends it to every modifier.
    void mouseDownModifiers(const ToolContext& context);
    bool hasModifiers() const;
    // Commits, then deletes, each modifier in order.
    void commitModifiers();
    // Deletes the modifiers without committing them.
    void clearModifiers();
    // One pass-through record of the nodes; nothing without nodes.
    void createUndo(const QString& name, QList<Node*> nodes);

    bool keyDown(const ToolContext& context) override;
    bool keyUp(const ToolContext& context) override;
    int mouseDown(const ToolContext& context) override;
    int mouseUp(const ToolContext& context) override;
    int mouseMove(const ToolContext& context) override;
    void snap(const point_d point, QVector<SnapResult>& results, ViewportController* controller) override;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace krel
