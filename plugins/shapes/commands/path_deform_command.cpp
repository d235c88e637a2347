/*
 * The two helpers build a one-element step list, and the command hands it to its base class
 * together with the deformer's type, so the base can append the node and link the pick to
 * PathPort.
 */
#include "plugins/shapes/commands/path_deform_command.h"

#include "plugins/shapes/deformers/path_deformer.h"

#include "studio/parameters/data_type.h"

namespace krel::shapes {

const QByteArray PathDeformCommand::IdType = QByteArrayLiteral("krel.plugin.command.path_deform");

QVector<PickingSession::SelectionStep> pickVectorStep(unsigned int port, const QString& text, int flags)
{
    // Fields not set here keep the step's own defaults.
    PickingSession::SelectionStep step;
    step.dataType = DataGraphic;
    step.text = text;
    step.portIndex = port;
    step.flags = flags;
    return {step};
}

QVector<PickingSession::SelectionStep> pickSecondVectorStep(unsigned int port)
{
    return pickVectorStep(port, QStringLiteral("Pick second Vector object."));
}

PathDeformCommand::PathDeformCommand(CommandContainer* container)
    : PickAndAppendNodeCommand(pickSecondVectorStep(PathDeformer::PathPort), container, IdType,
                               PathDeformer::IdType, VirudiSelection, 0)
{
}

} // namespace krel::shapes
