#pragma once
// Commands that move or re-pivot the layers selected in the active
// viewport: aligning them on a common edge or centre line, spacing three or
// more evenly along one axis, and putting each pivot at the centre of its
// content. They measure layers through their layer caches and write only
// layer parameters, so the scene's evaluation follows by itself.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

#include <QList>

namespace krel {

class Layer;

class AlignLayerCommand : public Command
{
    Q_OBJECT
public:
    AlignLayerCommand(const QByteArray& id, CommandContainer* container);

    // "mode" is a Qt alignment flag: 1 left, 2 right, 4 horizontal centre,
    // 32 top, 64 bottom, 128 vertical centre.
    int execute(const CommandContext& context) const override;
    // True when a reference rectangle existed and the capture ran.
    bool align(QList<Layer*> layers, QFlags<Qt::AlignmentFlag> mode) const;
};

class DistributeLayerCommand : public Command
{
    Q_OBJECT
public:
    DistributeLayerCommand(const QByteArray& id, CommandContainer* container);

    // "mode" 4 spaces along x, 128 along y; "equal" true makes the gaps
    // between neighbours equal instead of the steps between centres.
    int execute(const CommandContext& context) const override;
};

class CenterLayerPivotCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit CenterLayerPivotCommand(CommandContainer* container);

    int execute(const CommandContext& context) const override;
};

} // namespace krel
