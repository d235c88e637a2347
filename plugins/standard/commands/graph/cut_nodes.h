#pragma once
// Cuts the layers that hold the selected nodes: they go to the clipboard
// as a node stream and are deleted with one undoable deletion. Cutting a
// node always cuts its whole layer.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class CutNodes : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CutNodes(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
