#pragma once
// Combines the selected vector layer with a second vector object picked on
// the canvas through a new boolean node, in one of the five boolean modes:
// the picked object feeds the node's second input and the mode is written
// into the node before anything is connected.

#include "studio/viewport/pick_and_append_node_command.h"

#include "kernel/boolean/graphic_booleaner.h"

namespace krel::shapes {

class BooleanVirudiCommand : public PickAndAppendNodeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdTypeSubtractAMinusB;
    static const QByteArray IdTypeSubtractBMinusA;
    static const QByteArray IdTypeUnion;
    static const QByteArray IdTypeIntersection;
    static const QByteArray IdTypeIntersectionRemove;

    // The mode is kept as the dynamic property "mode".
    BooleanVirudiCommand(const QByteArray& id, GraphicBooleaner::BooleanMode mode, CommandContainer* container);

    static Command* createAMinusB(CommandContainer* container);
    static Command* createBMinusA(CommandContainer* container);
    static Command* createUnion(CommandContainer* container);
    static Command* createIntersection(CommandContainer* container);
    static Command* createIntersectRemove(CommandContainer* container);

    // Writes the mode into the boolean node's mode parameter.
    void nodeCreated(Node* node) const override;
};

} // namespace krel::shapes
