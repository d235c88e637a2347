#pragma once
// Undo and redo of one step of the active graph's undo stack. The command
// manager leaves their enabled state to them: they follow the stack.
//
// GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class DoUndo : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DoUndo(CommandContainer* container);
    static Command* create(CommandContainer* container);
    int execute(const CommandContext& context) const override;

public slots:
    void undoUpdated();
};

class DoRedo : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DoRedo(CommandContainer* container);
    static Command* create(CommandContainer* container);
    int execute(const CommandContext& context) const override;

public slots:
    void undoUpdated();
};

} // namespace krel::standard
