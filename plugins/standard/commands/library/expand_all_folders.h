#pragma once
// Expand and collapse every row of the library panel named by the
// context. The folders' folded flags follow only through the rows the
// tree reports as expanded or collapsed.
//
// GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class ExpandAllFolders : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ExpandAllFolders(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

class CollapseAllFolders : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit CollapseAllFolders(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
};

} // namespace krel::standard
