#pragma once
// Imports files chosen in a multi-file dialog into the library: into the
// selected folder (or the folder of the selected item) of the library
// panel named by the context, else into the root. The accepted suffixes
// are those of the registered raster, graphic and library readers; the
// dialog starts in the folder the last import came from.
//
// GUI thread only.

#include "studio/commands/command.h"

#include <QStringList>

namespace krel::standard {

class ImportAsset : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit ImportAsset(CommandContainer* container);
    Result execute(const CommandContext& context) const override;

    // "Files (" then "*.<suffix> " for each suffix, then ")".
    static QString fileFilter(const QStringList& suffixes);
};

} // namespace krel::standard
