#pragma once
// Saves the arrangement of all windows and panels as the layout restored
// at the next start ("startup.layout" in the application data folder).
//
// Stateless; GUI thread only.

#include "studio/commands/command.h"

namespace krel::standard {

class SaveStartupLayout : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit SaveStartupLayout(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
    // The file the layout goes to.
    static QString layoutPath();
};

} // namespace krel::standard
