#pragma once
// The project commands: new, open, save, save as and close, each a thin
// layer over the application core's project operations, which own the
// questions about unsaved changes and the file format. Open and save as
// ask for the file; save asks only for a project never saved (through save
// as). Each answers 2 when it acted and 0 when the user cancelled or the
// operation failed (a failed save is also reported to the user). The five
// live together since each is one call.
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class NewProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit NewProject(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class LoadProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit LoadProject(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class SaveProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SaveProject(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class SaveProjectAs : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SaveProjectAs(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

class CloseProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CloseProject(CommandContainer* container);
    int execute(const CommandContext& context) const override;
};

} // namespace krel::standard
