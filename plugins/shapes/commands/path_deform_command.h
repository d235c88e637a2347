#pragma once
// Lays the selected vector layer along a second vector object picked on
// the canvas: a new path deformer whose path input is the picked object.

#include "studio/viewport/pick_and_append_node_command.h"

namespace krel::shapes {

// The picking step of the vector plug-in's picking commands: vector
// objects asked for with `text`, linked into data port `port`; `flags` as
// the picking session reads them.
QVector<PickingSession::SelectionStep> pickVectorStep(unsigned int port, const QString& text, int flags = 0);
// The step of the boolean and path-deform commands: one second vector
// object, linked into data port `port`.
QVector<PickingSession::SelectionStep> pickSecondVectorStep(unsigned int port);

class PathDeformCommand : public PickAndAppendNodeCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit PathDeformCommand(CommandContainer* container);
};

} // namespace krel::shapes
