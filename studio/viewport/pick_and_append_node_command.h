#pragma once
// Combines vector scene nodes through one new node: the selection gives
// the first input, a picking session asks the user for the rest, then a
// node of a fixed kind is appended behind the first input and the other
// inputs are linked into its data ports, their layers merged into the first
// input's layer (with a transform node where the layers' placements
// differ). The whole change is one undo group "Boolean Vector". Plug-ins
// derive the boolean and path-deform commands from it and use it as it is
// for cloning and merging.

#include "studio/commands/command.h"
#include "studio/viewport/picking_session.h"

#include <QVector>

namespace krel {

class Node;

class PickAndAppendNodeCommand : public Command
{
    Q_OBJECT
public:
    PickAndAppendNodeCommand(const QVector<PickingSession::SelectionStep>& steps, CommandContainer* container,
                             const QByteArray& id, const QByteArray& nodeType, EnableMode mode, int component);

    Result execute(const CommandContext& context) const override;
    // Runs when the picking completes.
    void build(QVector<PickingSession::SelectionStep> steps) const;
    // Sets up the new node right after it was made.
    virtual void nodeCreated(Node* node) const;

    QByteArray nodeType() const { return m_nodeType; }
    QVector<PickingSession::SelectionStep> steps() const { return m_steps; }

private:
    QByteArray m_nodeType;
    QVector<PickingSession::SelectionStep> m_steps;
};

} // namespace krel
