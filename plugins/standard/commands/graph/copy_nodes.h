#pragma once
// Puts the layers of the selected nodes on the clipboard as serialized
// nodes.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class CopyNodes : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CopyNodes(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
