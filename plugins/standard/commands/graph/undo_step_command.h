#pragma once
// Undo and redo of one step of the active graph's undo stack. The command
// manager leaves their enabled state to them: they follow the stack.
//
// GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

// One step back or forward through the stack; enabled while the stack has
// a step that way.
class UndoStepCommand : public Command
{
    Q_OBJECT
public:
    enum class Direction { Back, Forward };

    int execute(const CommandContext& context) const override;

public slots:
    void undoUpdated();

protected:
    UndoStepCommand(CommandContainer* container, const QByteArray& id, Direction direction);

private:
    Direction m_direction;
};

class DoUndo : public UndoStepCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DoUndo(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

class DoRedo : public UndoStepCommand
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit DoRedo(CommandContainer* container);
    static Command* create(CommandContainer* container);
};

} // namespace krel::standard
