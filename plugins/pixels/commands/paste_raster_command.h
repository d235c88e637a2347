#pragma once
// Pastes the clipboard's raster (its checked record, else its image) as a
// new static raster layer named "Pasted Raster"; 0 and nothing inserted
// when the clipboard offers no sound raster. Enabled while the main
// clipboard offers one.
//
// Threading: GUI thread only.

#include "studio/commands/command.h"

#include <QClipboard>

namespace krel::pixels {

class PasteRasterCommand : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;

    explicit PasteRasterCommand(CommandContainer* container);

    void changeEnabledState(bool enabled) override;
    Result execute(const CommandContext& context) const override;

public slots:
    void changed(QClipboard::Mode mode);
};

} // namespace krel::pixels
