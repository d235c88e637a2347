#pragma once
// Lines the layers selected in the active viewport up on a common edge or
// centre line: several layers with each other, one layer with the scene.
// Layers are measured through their layer caches and moved through their
// position parameter, inside one parameter capture.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

#include <QList>

namespace krel {
class Layer;
} // namespace krel

namespace krel::standard {

class AlignLayerCommand : public Command
{
    Q_OBJECT
public:
    AlignLayerCommand(const QByteArray& id, CommandContainer* container);

    // "mode" is a Qt alignment flag: 1 left, 2 right, 4 horizontal centre,
    // 32 top, 64 bottom, 128 vertical centre.
    Result execute(const CommandContext& context) const override;
    // True when a reference rectangle existed and the capture ran.
    bool align(QList<Layer*> layers, QFlags<Qt::AlignmentFlag> mode) const;
};

} // namespace krel::standard
