#pragma once
// Duplicates the selection. In the graph editor the selected nodes are
// copied into the layer of the last one and the first copy becomes the
// selection; from anywhere else the selected nodes' layers are copied
// whole and the copies' root layers become the selection. Either way the
// copies are one undo step.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class DuplicateNodes : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DuplicateNodes(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
