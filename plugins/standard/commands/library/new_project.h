#pragma once
// The project commands: new, open, save, save as and close, each a thin
// layer over the application core's project operations, which own the
// questions about unsaved changes and the file format. Open and save as
// ask for the file; save asks only for a project never saved (through save
// as). Each answers Acted when it acted, Stopped when the user cancelled
// or no project is open, and Failed when a save failed (which is also
// reported to the user). The five live together since each is one call.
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
    Result execute(const CommandContext& context) const override;
};

class LoadProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit LoadProject(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class SaveProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SaveProject(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class SaveProjectAs : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SaveProjectAs(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class CloseProject : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CloseProject(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
