#pragma once
// Lines the layers selected in the active viewport up on a common edge or
// centre line: several layers with each other, one layer with the scene.
// Layers are measured through their layer caches and moved through their
// position parameter, inside one parameter capture.
//
// Stateless; GUI thread only.

#include "plugins/standard/commands/layers/layer_placement.h"

#include <QList>

namespace krel {
class Layer;
} // namespace krel

namespace krel::standard {

class AlignLayerCommand : public LayerArrangementCommand
{
    Q_OBJECT
public:
    using LayerArrangementCommand::LayerArrangementCommand;

    // True when a reference rectangle existed and the capture ran.
    bool align(QList<Layer*> layers, QFlags<Qt::AlignmentFlag> mode) const;

protected:
    // "mode" is a Qt alignment flag: 1 left, 2 right, 4 horizontal centre,
    // 32 top, 64 bottom, 128 vertical centre.
    Result arrange(UberSelectionLayer& selection, int mode, const CommandContext& context) const override;
};

} // namespace krel::standard
