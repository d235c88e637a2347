/*
 * Five factories build one command class that differs only in its id and mode number. The
 * constructor keeps the number on the command object, and nodeCreated copies it into the new
 * boolean node, so one const command can serve repeated runs. The selected layer is the node's
 * main operand, while the picked object is linked to InputBPort, which decides what A and B mean
 * in the two subtractions.
 */
#include "plugins/shapes/commands/boolean_virudi_command.h"

#include "plugins/shapes/commands/path_deform_command.h"
#include "plugins/shapes/modifiers/boolean_virudi_node.h"

#include "studio/graph/node.h"

#include <QVariant>

namespace krel::shapes {

const QByteArray BooleanVirudiCommand::IdTypeSubtractAMinusB =
    QByteArrayLiteral("krel.plugin.command.graphic_boolean_subtract_a_minus_b");
const QByteArray BooleanVirudiCommand::IdTypeSubtractBMinusA =
    QByteArrayLiteral("krel.plugin.command.graphic_boolean_subtract_b_minus_a");
const QByteArray BooleanVirudiCommand::IdTypeUnion = QByteArrayLiteral("krel.plugin.command.graphic_boolean_union");
const QByteArray BooleanVirudiCommand::IdTypeIntersection =
    QByteArrayLiteral("krel.plugin.command.graphic_boolean_intersection");
const QByteArray BooleanVirudiCommand::IdTypeIntersectionRemove =
    QByteArrayLiteral("krel.plugin.command.graphic_boolean_intersection_remove");

BooleanVirudiCommand::BooleanVirudiCommand(const QByteArray& id, GraphicBooleaner::BooleanMode mode,
                                           CommandContainer* container)
    : PickAndAppendNodeCommand(pickSecondVectorStep(BooleanVirudiNode::InputBPort), container, id,
                               BooleanVirudiNode::IdType, VirudiSelection, 0)
{
    // Kept as a plain int so that toInt() in nodeCreated reads it back. If the property were
    // missing, toInt() would give 0, which is the union mode.
    setProperty("mode", int(mode));
}

Command* BooleanVirudiCommand::createAMinusB(CommandContainer* container)
{
    // The numbers passed by the factories must agree with both the kernel's enum and the values of
    // the node's ModeParameter: union 0, A minus B 1, B minus A 2, intersection 3, intersection
    // remove 4.
    return new BooleanVirudiCommand(IdTypeSubtractAMinusB, GraphicBooleaner::BooleanMode(1), container);
}

Command* BooleanVirudiCommand::createBMinusA(CommandContainer* container)
{
    return new BooleanVirudiCommand(IdTypeSubtractBMinusA, GraphicBooleaner::BooleanMode(2), container);
}

Command* BooleanVirudiCommand::createUnion(CommandContainer* container)
{
    return new BooleanVirudiCommand(IdTypeUnion, GraphicBooleaner::BooleanMode(0), container);
}

Command* BooleanVirudiCommand::createIntersection(CommandContainer* container)
{
    return new BooleanVirudiCommand(IdTypeIntersection, GraphicBooleaner::BooleanMode(3), container);
}

Command* BooleanVirudiCommand::createIntersectRemove(CommandContainer* container)
{
    return new BooleanVirudiCommand(IdTypeIntersectionRemove, GraphicBooleaner::BooleanMode(4), container);
}

void BooleanVirudiCommand::nodeCreated(Node* node) const
{
    // With no node there is nothing to set up, and the call does nothing.
    if (node)
        node->setParameterValue(BooleanVirudiNode::ModeParameter, property("mode").toInt());
}

} // namespace krel::shapes
