#pragma once
// The command that attaches a layout constraint to the selected layers.
// Scaffolding: the command carries its constraint type; adding the
// constraint to the scene comes with graph editing.

#include "studio/commands/command.h"

namespace krel {

class AttachBoltCommand : public Command
{
    Q_OBJECT
public:
    AttachBoltCommand(CommandContainer* container, const QByteArray& id, const QByteArray& boltType)
        : Command(container, id, Always, nullptr), m_boltType(boltType)
    {
    }

    QByteArray boltType() const { return m_boltType; }

private:
    QByteArray m_boltType;
};

} // namespace krel
