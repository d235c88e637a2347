#pragma once
// The command of a bolt kind: attaches a bolt of the kind to every
// selected layer, selects the new bolts and records one undo step.

#include "studio/commands/command.h"

namespace krel {

class AttachBoltCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    AttachBoltCommand(CommandContainer* container, const QByteArray& id, const QByteArray& boltType);

    QByteArray boltType() const { return m_boltType; }
    Result execute(const CommandContext& context) const override;

private:
    QByteArray m_boltType;
};

} // namespace krel
