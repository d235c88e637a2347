#pragma once
// Pastes the clipboard's serialized nodes into the active graph and
// selects the layers of what it pasted. The action is enabled only while a
// graph is active and the main clipboard holds serialized nodes.
//
// GUI thread only.

#include "studio/commands/command.h"

#include <QClipboard>

namespace krel::standard {

class PasteNodes : public Command
{
    Q_OBJECT
public:
    static const QByteArray IdType;
    explicit PasteNodes(CommandContainer* container);
    Result execute(const CommandContext& context) const override;
    // Called by the command manager when the active-graph state changes:
    // on, the clipboard decides.
    void changeEnabledState(bool enabled) override;

public slots:
    // The selection clipboard and the find buffer change with every text
    // selection on X11; only the main clipboard says whether nodes can be
    // pasted, so any change re-tests it.
    void changed(QClipboard::Mode mode);

private:
    static bool clipboardHasNodes();
};

} // namespace krel::standard
