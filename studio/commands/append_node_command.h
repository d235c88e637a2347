#pragma once
// The command of a node kind: adds a node of the kind to the active graph,
// one behind each node the selection gives, or one on its own (in a scene,
// in a new layer) when the selection gives none; one undo step, and the
// added nodes end up selected.

#include "studio/commands/command.h"

namespace krel {

class AppendNodeCommand : public Command
{
    Q_OBJECT
public:
    AppendNodeCommand(CommandContainer* container, const QByteArray& id, const QByteArray& nodeType,
                      EnableMode mode, int component);

    QByteArray nodeType() const { return m_nodeType; }
    Result execute(const CommandContext& context) const override;

private:
    QByteArray m_nodeType;
};

} // namespace krel
