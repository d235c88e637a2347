#include "plugins/shapes/commands/path_deform_command.h"

#include "plugins/shapes/deformers/path_deformer.h"

namespace krel::shapes {

const QByteArray PathDeformCommand::IdType = QByteArrayLiteral("krel.plugin.command.path_deform");

QVector<PickingSession::SelectionStep> pickSecondVectorStep(unsigned int port)
{
    PickingSession::SelectionStep step;
    step.dataType = DataType(2);
    step.text = QStringLiteral("Pick second Vector object.");
    step.portIndex = port;
    step.flags = 0;
    return {step};
}

PathDeformCommand::PathDeformCommand(CommandContainer* container)
    : PickAndAppendNodeCommand(pickSecondVectorStep(PathDeformer::PathPort), container, IdType,
                               PathDeformer::IdType, VirudiSelection, 0)
{
}

} // namespace krel::shapes
