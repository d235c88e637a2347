#pragma once
// Turns the selected vector layers into one: a merge node follows the
// render node of the first vector layer, the nodes of every other selected
// vector layer move into the first listed layer, their render nodes feed
// the merge node (through a transform-points node where the layers are
// placed differently) and their emptied layers are deleted; one undo step.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

#include <QList>

namespace krel {
class Node;
} // namespace krel

namespace krel::shapes {

class MergeVirudiCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit MergeVirudiCommand(CommandContainer* container);

    // Merges the node selection when it holds two nodes or more; 2 always.
    Result execute(const CommandContext& context) const override;
    void performMerge(const QList<Node*>& nodes) const;
};

} // namespace krel::shapes
